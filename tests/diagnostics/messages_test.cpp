#include "diagnostics/messages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace varnex {
namespace {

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

TEST(Messages, ShiftJisBytesReadBackAsTheReadableText) {
    for (const Message* m : msg::all) EXPECT_EQ(cp932_to_utf8(m->sjis), m->readable);
}

}  // namespace
}  // namespace varnex
