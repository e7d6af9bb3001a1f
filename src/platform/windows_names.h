// The names that Windows refuses as file names: plain logic over the bytes
// of a DOS name, compiled on every host, which the Windows build applies to
// its output names (host_names.h).
#pragma once
#include <string_view>

namespace varnex {

// Whether Windows refuses name (a DOS name, Shift-JIS bytes) as a file
// name: control bytes, < > " | ? * (a '|' that is the second byte of a
// double-byte character excepted), a trailing space or full stop, and the
// device names CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, alone or
// with an extension.
bool windows_refuses_name(std::string_view name);

}  // namespace varnex
