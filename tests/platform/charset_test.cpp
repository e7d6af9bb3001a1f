// The host's CP932 conversions from several threads at once (the type F
// encoder's threads and a front end's may convert names together).
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace varnex {
namespace {

TEST(Charset, ThreadsConvertAtOnce) {
    // Every hiragana (0x829F to 0x82F1) through UTF-8 and back, by four
    // threads at a time: each must see only its own conversions.
    std::atomic<int> wrong{0};
    auto work = [&wrong](int start) {
        for (int i = 0; i < 20000; ++i) {
            const std::string c = {'\x82', static_cast<char>(0x9f + (start + i) % 83)};
            const std::optional<std::string> utf8 = cp932_char_to_utf8(c);
            const std::optional<std::string> back = utf8 ? utf8_to_cp932(*utf8) : std::nullopt;
            if (!utf8 || utf8->size() != 3 || back != c) ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(work, 20 * t);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The single bytes below 0x80 are themselves in UTF-8 (backslash and tilde
// too), and the whole-text conversion, which always goes through the host's
// tables, takes each back to its byte.
TEST(Charset, SingleBytesBelow0x80AreAscii) {
    for (int b = 0; b < 0x80; ++b) {
        const std::string c(1, static_cast<char>(b));
        EXPECT_EQ(cp932_char_to_utf8(c), c) << b;
        EXPECT_EQ(utf8_to_cp932(c), c) << b;
    }
}

}  // namespace
}  // namespace varnex
