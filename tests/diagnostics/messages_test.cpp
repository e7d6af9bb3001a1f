#include "diagnostics/messages.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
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

size_t count_of(const std::string& text, const std::string& slot) {
    size_t n = 0;
    for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + 1)) ++n;
    return n;
}

// Every message has an English reading, ASCII text with the slots of the
// message, so that an English front end can tell any diagnostic.
TEST(Messages, EachHasAnEnglishReadingWithItsSlots) {
    for (const Message* m : msg::all) {
        SCOPED_TRACE(m->readable);
        ASSERT_NE(m->english, nullptr);
        const std::string english = m->english;
        EXPECT_FALSE(english.empty());
        for (char c : english) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
        // The subject's slot; short_write's second %s is a word of its own.
        EXPECT_EQ(count_of(english, "%s"), std::min<size_t>(count_of(m->readable, "%s"), 1));
        EXPECT_EQ(count_of(english, "%m"), count_of(m->readable, "%m"));
        EXPECT_EQ(count_of(english, "%ld"), count_of(m->readable, "%ld"));
    }
}

}  // namespace
}  // namespace varnex
