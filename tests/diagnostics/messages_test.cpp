#include "diagnostics/messages.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <string>

namespace varnex {
namespace {

#ifdef _WIN32
// The system's own CP932 table, which the Windows build converts with.
std::string cp932_to_utf8(const std::string& in) {
    const int size = static_cast<int>(in.size());
    std::wstring wide(in.size(), L'\0');
    const int n = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in.data(), size, wide.data(), size);
    EXPECT_GT(n, 0) << "not valid CP932: " << in;
    std::string out(in.size() * 4 + 16, '\0');
    const int m = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), static_cast<int>(out.size()), nullptr,
                                        nullptr);
    out.resize(m > 0 ? static_cast<size_t>(m) : 0);
    return out;
}
#else
std::string cp932_to_utf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    const size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    EXPECT_NE(r, static_cast<size_t>(-1)) << "not valid CP932: " << in;
    out.resize(out.size() - dst_left);
    return out;
}
#endif

TEST(Messages, ShiftJisBytesReadBackAsTheReadableText) {
    for (const Message* m : msg::all) EXPECT_EQ(cp932_to_utf8(m->sjis), m->readable);
}

}  // namespace
}  // namespace varnex
