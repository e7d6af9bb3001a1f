// Windows: the DOS text is already a path of this system. The drive letter
// names a real drive, backslash and slash both separate, and the file system
// matches names without regard to case, so no component needs a mapping; the
// text becomes UTF-16 only where a wide call takes it.
#include "platform/host_path.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace varnex {

std::string spelled_as_given(std::string_view dos_path, TextMode) { return std::string(dos_path); }

std::string host_path(std::string_view dos_path, TextMode) { return std::string(dos_path); }

bool find_case_variant(const std::string& host_dir, std::string_view name, std::string& found, TextMode text) {
    std::string pattern = host_dir;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':') pattern += '\\';
    pattern += name;
    WIN32_FIND_DATAW data;
    const HANDLE h = ::FindFirstFileW(win32::widen(pattern, text).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::FindClose(h);
    found = win32::narrow(data.cFileName, text);
    return true;
}

}  // namespace varnex
