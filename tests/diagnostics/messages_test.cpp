#include "diagnostics/messages.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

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

// The documents are the same on every host; the POSIX builds read them.
#ifndef _WIN32
std::vector<std::string> lines_of(const std::string& name) {
    std::ifstream in(std::string(VARNEX_SOURCE_DIR) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has_japanese(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// A message's text as the documents quote it: on one line, without the
// line ends and blanks around it, its %s standing for the name.
std::string quoted(const char* text, const std::string& name) {
    std::string t = text;
    while (!t.empty() && t.front() == '\n') t.erase(0, 1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.pop_back();
    return replaced(replaced(t, "\n", " "), "%s", name);
}

// The Japanese texts a document quotes in its lines for messages: the
// README's table rows between backticks, the manual's .JA definitions
// between double quotes.
std::vector<std::string> quoted_texts(const std::vector<std::string>& lines, const std::string& section,
                                      const std::string& starts, char quote) {
    std::vector<std::string> texts;
    bool inside = section.empty();
    for (const std::string& line : lines) {
        if (!section.empty() && line.rfind("#", 0) == 0) inside = line.rfind(section, 0) == 0;
        if (!inside || line.rfind(starts, 0) != 0) continue;
        for (size_t open = line.find(quote); open != std::string::npos; open = line.find(quote, open)) {
            const size_t close = line.find(quote, open + 1);
            if (close == std::string::npos) break;
            const std::string text = line.substr(open + 1, close - open - 1);
            if (has_japanese(text)) texts.push_back(text);
            open = close + 1;
            if (quote == '"') break;  // the first quoted argument is the Japanese
        }
    }
    return texts;
}

// Every message in Japanese is in the README's table and in the manual's
// list, with the English reading that varnex-tool gives it, and each
// Japanese text they quote for a message is one.
TEST(Messages, TheReadmeAndTheManualExplainEveryOne) {
    struct Document {
        const char* file;
        std::string section;  // the heading of the list; empty: the whole file
        std::string starts;   // of a line that quotes messages
        char quote;
        std::string name;     // what stands for %s
    };
    const Document documents[] = {{"README.md", "### Every message", "| ", '`', "NAME"},
                                  {"docs/varnex.1", "", ".JA ", '"', "\\fIname\\fP"}};
    for (const Document& doc : documents) {
        SCOPED_TRACE(doc.file);
        std::vector<std::string> lines = lines_of(doc.file);
        for (std::string& line : lines) line = replaced(line, "\\-", "-");
        const std::vector<std::string> texts = quoted_texts(lines, doc.section, doc.starts, doc.quote);
        std::vector<std::string> messages;
        for (const Message* m : msg::all) {
            if (!has_japanese(m->readable)) continue;
            const std::string text = quoted(m->readable, doc.name);
            messages.push_back(text);
            EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << "not explained: " << text;
            const std::string english = quoted(m->english, doc.name);
            const std::string q(1, doc.quote);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(q + text + q) != std::string::npos && line.find(english) != std::string::npos;
            })) << "not beside its English (" << english << "): " << text;
        }
        for (const std::string& t : texts)
            EXPECT_NE(std::find(messages.begin(), messages.end(), t), messages.end()) << "no such message: " << t;
    }
}
#endif

}  // namespace
}  // namespace varnex
