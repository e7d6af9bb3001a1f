// How the program's texts meet the user's terminal and file names: bytes
// mode writes every byte as the DOS tool did; UTF-8 mode converts the
// Shift-JIS (CP932) texts. The host's locale decides which (platform/text.h).
#pragma once

namespace varnex {

enum class TextMode { bytes, utf8 };

}  // namespace varnex
