#include "encoders/type_f_encoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "encoders/match_tree.h"
#include "encoders/smallest_parse.h"

namespace varnex {
namespace {

constexpr uint32_t kWindow = 4096;
constexpr uint32_t kLongest = kTypeFCosts.longest_max;
static_assert(parse::fits<uint16_t>(kTypeFCosts));

// The input is searched in stretches of this many bytes (the last one
// shorter), each on its own: a match reaches back no further than the
// window, so a tree that starts a window before the stretch finds the same
// longest matches as one that has seen everything before. Short enough that
// the parse, which works from the end, soon has a stretch to start on, and
// long enough that the window searched twice is little.
constexpr size_t kStretch = size_t{1} << 17;

// Entries of the choices a page holds, for the smallest pages there are.
constexpr size_t kPageEntries = 4096 / sizeof(uint32_t);

// The longest match (2 bytes or more, else 0) and its distance at each
// position from begin to end. A reference of one byte is never worth its
// two, so a match counts from two bytes on. Three bytes key the trees, which
// keeps them small; a match of two is then known from the last position of
// each pair.
void find_matches(std::span<const uint8_t> data, size_t begin, size_t end, uint8_t* longest, uint16_t* distance) {
    const size_t n = data.size();
    // The last byte starts no match.
    if (end == n) {
        longest[n - 1] = 0;
        distance[n - 1] = 0;
    }
    if (n < 2) return;
    const unsigned key_bits = match::key_bits_for(n);
    match::Tree<uint8_t, kWindow, kLongest> tree(data.data(), n, key_bits);
    std::vector<uint32_t> last_pair(size_t{1} << 16, 0);  // position + 1; 0: none yet
    for (size_t i = begin > kWindow ? begin - kWindow : 0; i < end && i + 1 < n; ++i) {
        const uint32_t pair = data[i] | (uint32_t{data[i + 1]} << 8);
        match::Match m;
        if (i + 2 < n) m = tree.insert(i, match::key_of(pair | (uint32_t{data[i + 2]} << 16), key_bits));
        if (m.length < 3) {
            const uint32_t last = last_pair[pair];
            m = last != 0 && i + 1 - last <= kWindow ? match::Match{2, static_cast<uint32_t>(i + 1 - last)}
                                                      : match::Match{};
        }
        last_pair[pair] = static_cast<uint32_t>(i + 1);
        if (i >= begin) {
            longest[i] = static_cast<uint8_t>(m.length);
            distance[i] = static_cast<uint16_t>(m.distance);
        }
    }
}

}  // namespace

std::vector<uint8_t> encode_type_f(std::span<const uint8_t> data, unsigned threads) {
    const size_t n = data.size();
    if (n >= kMaxTypeFInput) throw std::length_error("type F input too large");

    // Written by the search before anything reads them, each stretch's part
    // first touched by the thread that searches it, so that the pages of
    // these large tables come in side by side rather than one by one.
    const std::unique_ptr<uint8_t[]> longest(new uint8_t[n]);
    const std::unique_ptr<uint16_t[]> distance(new uint16_t[n]);
    const std::unique_ptr<uint32_t[]> choices(new uint32_t[n]);
    parse::Parse<uint16_t, uint8_t> parse(kTypeFCosts, longest.get(), n, choices.get());

    // The search is the bulk of the work and the parse the part that cannot
    // be shared, so the parse goes on here, from the last stretch to the
    // first, while the other threads search the stretches in that order.
    // Waiting for a stretch, this thread searches one itself.
    const size_t stretches = std::max<size_t>(1, (n + kStretch - 1) / kStretch);
    std::unique_ptr<std::atomic<bool>[]> searched(new std::atomic<bool>[stretches]);
    for (size_t k = 0; k < stretches; ++k) searched[k].store(false, std::memory_order_relaxed);
    std::atomic<size_t> taken{0};
    std::mutex searched_lock;
    std::condition_variable searched_cv;
    const auto search_one = [&] {
        const size_t t = taken.fetch_add(1, std::memory_order_relaxed);
        if (t >= stretches) return false;
        const size_t k = stretches - 1 - t;
        const size_t begin = k * kStretch;
        const size_t end = std::min(n, begin + kStretch);
        if (begin < end) {
            // One store a page brings each page in; the parse writes every
            // entry before it reads any, so clearing them all would only
            // have cost a pass over the largest table.
            for (size_t i = begin; i < end; i += kPageEntries) choices[i] = 0;
            find_matches(data, begin, end, longest.get(), distance.get());
        }
        searched[k].store(true, std::memory_order_release);
        // Taken once between the store and the wake-up, so that a waiter
        // that found the flag unset is already waiting when it comes.
        { const std::lock_guard<std::mutex> hold(searched_lock); }
        searched_cv.notify_all();
        return true;
    };
    // Room for the largest stream, all literals, and for the two bytes
    // beyond an item that each item's store writes. Cleared by a thread the
    // search has no more work for, as its pages take a while to come in.
    std::vector<uint8_t> out;
    const size_t room = n + n / 8 + 16;
    std::atomic_flag room_taken;
    const auto make_room = [&] {
        if (!room_taken.test_and_set(std::memory_order_relaxed)) out.resize(room);
    };
    {
        std::vector<std::jthread> workers;
        for (size_t w = 1; w < std::min<size_t>(threads, stretches); ++w)
            workers.emplace_back([&] {
                while (search_one()) {
                }
                make_room();
            });
        for (size_t k = stretches; k-- > 0;) {
            while (!searched[k].load(std::memory_order_acquire)) {
                if (search_one()) continue;
                std::unique_lock<std::mutex> lock(searched_lock);
                searched_cv.wait(lock, [&] { return searched[k].load(std::memory_order_acquire); });
            }
            parse.back_to(k * kStretch);
        }
    }
    make_room();

    // Items go out without branches on their kind (see Parse::at): each
    // stores three bytes and keeps as many as it has. The flag word of the
    // open group (little-endian) is written when the group is complete.
    uint8_t* at = out.data();
    uint8_t* flag_at = at;
    at += 2;
    uint32_t flag_bits = 0;
    const auto close_group = [](uint8_t* word, uint32_t bits) {
        word[0] = static_cast<uint8_t>(bits);
        word[1] = static_cast<uint8_t>(bits >> 8);
    };
    // phase: the items in the group once this one is in, mod 16; the first
    // item of a group takes bit 15.
    for (size_t i = 0, phase = 1;; phase = (phase + 1) % 16) {
        const uint32_t bit = 1u << ((16 - phase) % 16);
        // The end marker: a long-form reference word with a length byte of 0.
        if (i == n) {
            flag_bits |= bit;
            at[0] = at[1] = at[2] = 0;
            at += 3;
            break;
        }
        const auto [choice, length] = parse.at(i, static_cast<uint32_t>(phase));
        const uint32_t kind = static_cast<uint32_t>(choice);  // 0 literal, 1 short, 2 long
        const uint32_t w = (kWindow - distance[i]) << 4;
        flag_bits |= kind != 0 ? bit : 0;
        at[0] = kind == 0 ? data[i] : static_cast<uint8_t>(w | (kind == 1 ? length : 0));
        at[1] = static_cast<uint8_t>(w >> 8);
        at[2] = static_cast<uint8_t>(length);
        at += 1 + kind;
        i += length;
        if (phase == 0) {
            close_group(flag_at, flag_bits);
            flag_at = at;
            at += 2;
            flag_bits = 0;
        }
    }
    close_group(flag_at, flag_bits);
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

}  // namespace varnex
