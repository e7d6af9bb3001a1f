/*
 * Makes an existing path absolute through the wide calls, an empty one standing for the current
 * directory.
 */
#include "platform/absolute_path.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace varnex {

bool absolute_path(const std::string& host_path, std::string& absolute) {
    const std::wstring wide = win32::widen(host_path.empty() ? "." : host_path);
    // GetFullPathNameW works on the text alone, so a missing path must be caught here.
    if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return win32::fail_from_last_error() == 0;
    wchar_t full[32768];
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
    // Too small a buffer gives the size needed, not 0.
    if (n == 0 || n >= 32768) return win32::fail_from_last_error() == 0;
    absolute = win32::narrow(std::wstring_view(full, n));
    return true;
}

}  // namespace varnex
