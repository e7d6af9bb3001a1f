// The one way the encoder tests expand what the encoders write: through the
// program's own decoders, so that a stream counts as right only when the
// program reads it back to the input.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "base/byte_source.h"
#include "base/heap.h"
#include "decoders/capacity.h"
#include "decoders/sprite_set.h"
#include "decoders/type_f.h"
#include "support/formats.h"

namespace varnex::test {

namespace detail {

// Each expansion has a heap of its own whose budget makes the decoders' block
// 3 MiB (enough for every expansion of these tests) instead of nearly the
// whole default budget, which keeps thousands of decodes cheap.
inline constexpr uint32_t kSmallBlockBudget = kDecoderReserve + (3u << 20);

}  // namespace detail

// The bytes the type F expander makes of stream; nullopt when it fails or
// stops before the stream's last byte.
inline std::optional<Bytes> expand_type_f_stream(const Bytes& stream) {
    MemorySource input(stream);
    Heap heap(detail::kSmallBlockBudget);
    const Decoded d = expand_type_f(heap, input, 0);
    if (failed(d.status) || input.tell() != static_cast<int64_t>(stream.size())) return std::nullopt;
    return Bytes(d.block.data(), d.block.data() + d.size);
}

// A sprite set's frames: what its header part (header, palettes, records) is
// built from.
struct SpriteFrames {
    uint8_t kind;
    std::vector<Frame> frames;
};

namespace detail {

// The whole set the builder makes of the frames and a plane stream, with the
// palette block in place; nullopt when it fails or stops before the stream's
// last byte.
inline std::optional<Bytes> build_set(const SpriteFrames& set, const Bytes& stream) {
    static const Bytes palettes = palette_block(3);
    const Bytes entry = frame_list(set.kind, set.frames) + stream;
    MemorySource input(entry);
    Heap heap(kSmallBlockBudget);
    const Decoded d = build_sprite_set(heap, input, set.kind, 0, palettes.data());
    const bool whole = input.tell() == static_cast<int64_t>(entry.size());
    if (d.status != DecodeStatus::accepted || !whole) return std::nullopt;
    return Bytes(d.block.data(), d.block.data() + d.size);
}

}  // namespace detail

// The header part the builder writes before the planes of these frames: the
// window a plane stream of theirs may reach back into. Built once per set.
inline const Bytes& plane_window(const SpriteFrames& set) {
    static std::map<Bytes, Bytes> built;
    const Bytes key = Bytes{set.kind} + frame_list(set.kind, set.frames);
    auto it = built.find(key);
    if (it == built.end())
        it = built.emplace(key, detail::build_set(set, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}).value()).first;
    return it->second;
}

// The plane bytes the builder makes of stream after the frames' header part;
// nullopt when it fails, stops before the stream's last byte, or builds
// another header part.
inline std::optional<Bytes> expand_plane_stream(const SpriteFrames& set, const Bytes& stream) {
    const Bytes& window = plane_window(set);
    const std::optional<Bytes> whole = detail::build_set(set, stream);
    if (!whole || whole->size() < window.size() || !std::equal(window.begin(), window.end(), whole->begin()))
        return std::nullopt;
    return Bytes(whole->begin() + static_cast<ptrdiff_t>(window.size()), whole->end());
}

}  // namespace varnex::test
