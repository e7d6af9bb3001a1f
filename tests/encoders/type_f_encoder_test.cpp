#include "encoders/type_f_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encoders/expand.h"
#include "encoders/least_cost.h"
#include "platform/processors.h"
#include "support/formats.h"

namespace varnex::test {
namespace {

constexpr size_t kWindow = 4096;
constexpr size_t kLongest = 255;
constexpr size_t kNone = SIZE_MAX / 4;

// The threads pack gives the encoder.
const unsigned kThreads = usable_processors();

// The encoder's stream of data, which the program must expand back to data.
Bytes encode_checked(const Bytes& data, const std::string& name) {
    Bytes stream = varnex::encode_type_f(data, kThreads);
    const std::optional<Bytes> back = expand_type_f_stream(stream);
    EXPECT_TRUE(back.has_value()) << name << ": the expander refuses the stream";
    if (back) {
        EXPECT_TRUE(*back == data) << name << ": the stream expands to other bytes";
    }
    return stream;
}

// The least size of any type F stream that expands to data, by trying every
// stream: at each position a literal, or a reference of every distance (1 to
// 4096, none before the first byte) and every length (1 to 255) whose
// byte-by-byte copy makes the right bytes, in the short form (lengths up to
// 15) and in the long form; then the end marker. What the rest of a stream
// can cost depends on nothing but the position and the items in the open
// group, so each such pair is worked out once. stream() writes one of the
// least streams with the test format writer, which ties the count to the
// format's real layout.
class EveryStream {
public:
    explicit EveryStream(const Bytes& data)
        : data_(data), least_(16 * (data.size() + 1), kNone), best_(16 * (data.size() + 1)) {}

    size_t least() { return rest(0, 0); }

    Bytes stream() {
        rest(0, 0);
        TypeFWriter w;
        for (size_t i = 0, k = 0; i < data_.size(); k = (k + 1) % 16) {
            const Item& item = best_[16 * i + k];
            if (item.length == 0) {
                w.literal(data_[i]);
                ++i;
            } else {
                w.reference(static_cast<int>(item.distance), static_cast<int>(item.length), item.long_form);
                i += item.length;
            }
        }
        return w.finish();
    }

private:
    struct Item {
        size_t distance = 0;
        size_t length = 0;  // 0: a literal
        bool long_form = false;
    };

    // The least size of the stream from position i on, with k items in the
    // open group (0: the next item opens a group and its flag word).
    size_t rest(size_t i, size_t k) {
        const size_t flag = k == 0 ? 2 : 0;
        const size_t next = (k + 1) % 16;
        if (i == data_.size()) return flag + 3;
        size_t& least = least_[16 * i + k];
        if (least != kNone) return least;
        least = flag + 1 + rest(i + 1, next);
        best_[16 * i + k] = {};
        for (size_t d = 1; d <= std::min(kWindow, i); ++d) {
            for (size_t len = 1; len <= std::min(kLongest, data_.size() - i); ++len) {
                if (data_[i + len - 1] != data_[i + len - 1 - d]) break;
                for (const bool long_form : {false, true}) {
                    if (!long_form && len > 15) continue;
                    const size_t cost = flag + (long_form ? 3 : 2) + rest(i + len, next);
                    if (cost < least) {
                        least = cost;
                        best_[16 * i + k] = {d, len, long_form};
                    }
                }
            }
        }
        return least;
    }

    const Bytes& data_;
    std::vector<size_t> least_;
    std::vector<Item> best_;
};

// The least size for inputs too long to try every stream: the longest match
// at each position by comparing at every distance, then a parse that tries
// every length up to it in both forms.
size_t least_by_brute_force(const Bytes& data) {
    const size_t n = data.size();
    std::vector<size_t> longest(n, 0);
    for (size_t d = 1; d <= std::min(kWindow, n); ++d) {
        size_t run = 0;  // bytes equal to those d back, from i on
        for (size_t i = n; i-- > d;) {
            run = data[i] == data[i - d] ? run + 1 : 0;
            longest[i] = std::max(longest[i], std::min({run, kLongest, n - i}));
        }
    }
    std::vector<std::vector<size_t>> rest(n + 1, std::vector<size_t>(16));
    for (size_t k = 0; k < 16; ++k) rest[n][k] = (k == 0 ? 2 : 0) + 3;
    for (size_t i = n; i-- > 0;) {
        for (size_t k = 0; k < 16; ++k) {
            const size_t next = (k + 1) % 16;
            size_t least = 1 + rest[i + 1][next];
            for (size_t len = 1; len <= longest[i]; ++len)
                least = std::min(least, (len <= 15 ? 2 : 3) + rest[i + len][next]);
            rest[i][k] = (k == 0 ? 2 : 0) + least;
        }
    }
    return rest[0][0];
}

Bytes random_bytes(std::mt19937& rng, size_t size, unsigned letters) {
    Bytes out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>('a' + rng() % letters);
    return out;
}

TEST(TypeFStreamEncoder, EveryShortInputOfFewLettersIsAsSmallAsAnyStream) {
    // Every input of up to 10 bytes of a and b, and of up to 6 of a, b and c.
    for (const auto& [letters, longest] : {std::pair{2u, 10u}, std::pair{3u, 6u}}) {
        for (unsigned size = 0; size <= longest; ++size) {
            unsigned count = 1;
            for (unsigned k = 0; k < size; ++k) count *= letters;
            for (unsigned code = 0; code < count; ++code) {
                Bytes data(size);
                for (unsigned k = 0, c = code; k < size; ++k, c /= letters)
                    data[k] = static_cast<uint8_t>('a' + c % letters);
                const std::string name(data.begin(), data.end());
                EXPECT_EQ(encode_checked(data, name).size(), EveryStream(data).least()) << '"' << name << '"';
            }
        }
    }
}

TEST(TypeFStreamEncoder, SmallRandomInputsAreAsSmallAsAnyStream) {
    // Longer inputs fill flag groups; many letters leave mostly literals,
    // where a short reference pays off only by saving a flag word.
    std::mt19937 rng(20240601);
    for (int round = 0; round < 240; ++round) {
        const unsigned letters = std::vector<unsigned>{2, 3, 4, 12, 200}[round % 5];
        const Bytes data = random_bytes(rng, 12 + rng() % 37, letters);
        const std::string name = std::to_string(letters) + " letters, " + std::to_string(data.size()) + " bytes";
        EveryStream every(data);
        const size_t least = every.least();
        EXPECT_EQ(encode_checked(data, name).size(), least) << name;
        // The search's own count is that of a stream the program reads back.
        const Bytes stream = every.stream();
        EXPECT_EQ(stream.size(), least) << name;
        EXPECT_EQ(expand_type_f_stream(stream), std::optional<Bytes>(data)) << name;
    }
}

TEST(TypeFStreamEncoder, EdgesOfTheFormatTakeTheSizesTheyMust) {
    const Bytes letters = bytes_of("abcdefghijklmnop");
    const struct {
        const char* name;
        Bytes data;
        size_t size;
    } cases[] = {
        // Flag word, then the end marker alone.
        {"empty", {}, 5},
        // 15 literals and the end marker fill one group exactly; a 16th
        // literal pushes the end marker into a group of its own.
        {"15 literals", Bytes(letters.begin(), letters.begin() + 15), 2 + 15 + 3},
        {"16 literals", letters, 2 + 16 + 2 + 3},
        // Two bytes as one reference cost what two literals cost, but save
        // an item, and here the flag word of a second group.
        {"14 literals and a pair", bytes_of("abcdefghijklmnab"), 2 + 14 + 2 + 3},
        // A literal, then one reference: short up to 15 bytes, long from 16.
        {"run of 16", Bytes(16, 'x'), 2 + 1 + 2 + 3},
        {"run of 17", Bytes(17, 'x'), 2 + 1 + 3 + 3},
        // Up to 255 bytes a reference; one more is a literal.
        {"run of 256", Bytes(256, 'x'), 2 + 1 + 3 + 3},
        {"run of 257", Bytes(257, 'x'), 2 + 1 + 3 + 1 + 3},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_checked(c.data, c.name).size(), c.size) << c.name;
    EXPECT_TRUE(varnex::encode_type_f({}, kThreads) == (Bytes{0x00, 0x80, 0x00, 0x00, 0x00}));
}

TEST(TypeFStreamEncoder, LongerInputsAreAsSmallAsTheBruteForceParse) {
    std::mt19937 rng(77);
    const Bytes far = plain_data(4096, 5);
    const Bytes farther = plain_data(4097, 5);
    const Bytes head(far.begin(), far.begin() + 40);
    Bytes words;
    const char* const vocabulary[] = {"sprite ", "palette ", "plane ", "frame ", "spr", "ite", "\r\n", "  "};
    while (words.size() < 4500) words = words + bytes_of(vocabulary[rng() % 8]);
    Bytes runs;
    for (const size_t len : {300, 255, 256, 16, 15, 511, 2})
        runs = runs + Bytes(len, static_cast<uint8_t>(rng())) + random_bytes(rng, 3, 2);

    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"4 letters", random_bytes(rng, 4500, 4)},
        {"2 letters", random_bytes(rng, 4500, 2)},
        {"words", words},
        {"runs", runs},
        {"copy from distance 4096", far + head},
        {"copy from distance 4097", farther + Bytes(farther.begin(), farther.begin() + 40)},
        {"blocks repeated beyond the window", far + random_bytes(rng, 600, 3) + far},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encode_checked(c.data, c.name).size(), least_by_brute_force(c.data)) << c.name;

    // The copy at distance 4096 is one reference; at 4097 it is out of reach.
    EXPECT_LT(varnex::encode_type_f(far + head, kThreads).size() + 30, varnex::encode_type_f(farther + head, kThreads).size());
}

// The longest match at every position, by comparing it with every earlier
// position within the window that starts with the same three bytes, nearest
// first, and else with the nearest that starts with the same two or one.
std::vector<uint32_t> longest_by_search(const Bytes& data) {
    const size_t n = data.size();
    const auto key = [&](size_t i) { return (data[i] | data[i + 1] << 8 | data[i + 2] << 16) * 2654435761u >> 16; };
    std::vector<int64_t> head(1 << 16, -1);
    std::vector<int64_t> prev(n, -1);
    std::vector<int64_t> last_pair(1 << 16, -1);
    std::vector<int64_t> last_byte(256, -1);
    const auto near = [&](int64_t j, size_t i) { return j >= 0 && i - static_cast<size_t>(j) <= kWindow; };
    std::vector<uint32_t> longest(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t cap = std::min(kLongest, n - i);
        size_t best = 0;
        if (i + 3 <= n) {
            for (int64_t j = head[key(i)]; near(j, i) && best < cap; j = prev[static_cast<size_t>(j)]) {
                // Only a position that matches one byte further can be longer.
                const uint8_t* from = &data[static_cast<size_t>(j)];
                if (from[best] != data[i + best]) continue;
                size_t len = 0;
                while (len < cap && from[len] == data[i + len]) ++len;
                best = std::max(best, len);
            }
            prev[i] = head[key(i)];
            head[key(i)] = static_cast<int64_t>(i);
        }
        if (i + 2 <= n) {
            const size_t pair = data[i] | data[i + 1] << 8;
            if (best < 2 && near(last_pair[pair], i)) best = 2;
            last_pair[pair] = static_cast<int64_t>(i);
        }
        if (best < 1 && near(last_byte[data[i]], i)) best = 1;
        last_byte[data[i]] = static_cast<int64_t>(i);
        longest[i] = static_cast<uint32_t>(best);
    }
    return longest;
}

// Long enough to be searched and parsed in several pieces, and for the
// sizes to pass 2^16 many times over: runs, periods up to the window and
// just beyond it, few and many letters, in pieces that straddle any
// boundary a power of two might draw.
Bytes of_many_stretches() {
    std::mt19937 rng(4096);
    const Bytes noise = plain_data(4097, 9);
    Bytes data;
    const auto append = [&](const Bytes& part) { data.insert(data.end(), part.begin(), part.end()); };
    while (data.size() < 700000) {
        switch (rng() % 6) {
            case 0:
                append(Bytes(1 + rng() % 3000, static_cast<uint8_t>(rng())));
                break;
            case 1: {
                const size_t period = std::vector<size_t>{2, 3, 7, 16, 255, 256, 4095, 4096, 4097}[rng() % 9];
                const Bytes unit = random_bytes(rng, period, 200);
                for (size_t k = 0, count = 2 + rng() % 4000 / period; k < count; ++k) append(unit);
                break;
            }
            case 2:
                append(random_bytes(rng, 1 + rng() % 5000, 4));
                break;
            case 3:
                append(Bytes(noise.begin(), noise.begin() + static_cast<ptrdiff_t>(1 + rng() % noise.size())));
                break;
            default: {
                // A copy of something a little, or a long way, back.
                const size_t back = std::min(data.size(), size_t{1} + rng() % 9000);
                const size_t len = 1 + rng() % 600;
                for (size_t k = 0; k < len && back > 0; ++k) data.push_back(data[data.size() - back]);
                break;
            }
        }
    }
    return data;
}

TEST(TypeFStreamEncoder, InputsOfManyStretchesAreAsSmallAsTheLeastParse) {
    const Bytes data = of_many_stretches();
    constexpr parse::Costs kTypeF{1, 2, 3, 3, 2, 15, 255};
    EXPECT_EQ(encode_checked(data, "pieces").size(), least_cost(kTypeF, longest_by_search(data)));
}

TEST(TypeFStreamEncoder, AnyNumberOfThreadsWritesTheSameStream) {
    // Fewer threads than stretches, as many, and more; the caller's alone.
    const Bytes data = of_many_stretches();
    const Bytes stream = encode_checked(data, "pieces");
    for (const unsigned threads : {0u, 1u, 2u, 3u, 5u, 6u, 64u})
        EXPECT_TRUE(varnex::encode_type_f(data, threads) == stream) << threads << " threads";
}

TEST(TypeFStreamEncoder, InputsOfMegabytesKeepTheirLeastSize) {
    // A period of 4096 bytes in which no two neighbours repeat, its wrap
    // from the last byte to the first included: the first period can only
    // be literals, all after it only copies from 4096 back, 255 bytes each.
    // Long inputs are searched in stretches; a stretch that saw less than a
    // window before it would miss copies at its start.
    Bytes every_pair;  // each pair of bytes once as neighbours (Lyndon-word order)
    for (int a = 0; a < 256; ++a) {
        every_pair.push_back(static_cast<uint8_t>(a));
        for (int b = a + 1; b < 256; ++b) every_pair.insert(every_pair.end(), {uint8_t(a), uint8_t(b)});
    }
    Bytes period;
    for (size_t start = 0; period.empty(); ++start) {
        const Bytes candidate(every_pair.begin() + static_cast<ptrdiff_t>(start),
                              every_pair.begin() + static_cast<ptrdiff_t>(start + 4096));
        std::vector<bool> seen(1 << 16);
        bool distinct = true;
        for (size_t i = 0; i < 4096 && distinct; ++i) {
            const size_t pair = candidate[i] << 8 | candidate[(i + 1) % 4096];
            distinct = !seen[pair];
            seen[pair] = true;
        }
        if (distinct) period = candidate;
    }
    constexpr size_t kCopies = 12000;  // about 3 MiB in all
    Bytes data;
    while (data.size() < 4096 + 255 * kCopies) data.insert(data.end(), period.begin(), period.end());
    data.resize(4096 + 255 * kCopies);
    const size_t items = 4096 + kCopies + 1;
    EXPECT_EQ(encode_checked(data, "period").size(), 4096 + 3 * kCopies + 3 + 2 * ((items + 15) / 16));
}

}  // namespace
}  // namespace varnex::test
