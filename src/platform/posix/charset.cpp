// The character sets on POSIX: the C library's iconv for CP932, and the
// locale's character set for text.
#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "platform/charset.h"

namespace varnex {
namespace {

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
        const char y = (b[i] >= 'a' && b[i] <= 'z') ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// A conversion descriptor of one thread: iconv keeps its shift state in the
// descriptor, so two threads that convert at once must not share one.
// Opened once per thread (an open for each call made a conversion about
// five times as slow), closed when the thread ends.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

// One character converted from CP932 (which keeps 0x5C and 0x7E as
// backslash and tilde, where SHIFT_JIS makes them a yen sign and an
// overline); none when it does not convert.
std::optional<std::string> cp932_char_to_utf8(std::string_view c) {
    // CP932's single bytes below 0x80 are ASCII, backslash and tilde
    // included: the names of most entries are nothing else, and two iconv
    // calls for each of their characters cost more than the rest of a tiny
    // entry's progress line and name.
    if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x80) return std::string(c);
    thread_local const Converter converter("UTF-8", "CP932");
    if (!converter.valid()) return std::nullopt;
    const iconv_t cd = converter.get();
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::memcpy(in, c.data(), c.size());
    char out[8];
    char* ip = in;
    char* op = out;
    size_t il = c.size();
    size_t ol = sizeof out;
    if (::iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return std::nullopt;
    return std::string(out, static_cast<size_t>(op - out));
}

// UTF-8 text converted to CP932 as a whole; none when a character has no
// CP932 form or the text is no UTF-8.
std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
    thread_local const Converter converter("CP932", "UTF-8");
    if (!converter.valid()) return std::nullopt;
    const iconv_t cd = converter.get();
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in(utf8);
    std::string out(2 * utf8.size() + 8, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size();
    size_t ol = out.size();
    if (::iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return std::nullopt;
    out.resize(out.size() - ol);
    return out;
}

TextMode text_mode_from_locale() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) return TextMode::bytes;
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset != nullptr && (equal_ascii_nocase(codeset, "UTF-8") || equal_ascii_nocase(codeset, "UTF8")))
        return TextMode::utf8;
    return TextMode::bytes;
}

}  // namespace varnex
