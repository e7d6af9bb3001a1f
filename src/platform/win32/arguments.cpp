#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/win32/wide.h"

namespace varnex {

char** dos_arguments(int argc, char** argv) {
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return argv;
    // The C runtime and the shell split the same line the same way; should
    // they not, its own split stands.
    if (count != argc) {
        ::LocalFree(wide);
        return argv;
    }
    words.clear();
    for (int i = 0; i < count; ++i) words.push_back(win32::narrow(wide[i]));
    ::LocalFree(wide);
    pointers.clear();
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    return pointers.data();
}

}  // namespace varnex
