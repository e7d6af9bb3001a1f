// What the items of a flag-group stream cost, the one thing in which the
// parse sees the type F and the plane formats differ.
#pragma once
#include <cstdint>

namespace varnex::parse {

// The costs of a format, in bytes. Lengths are in symbols (bytes, or the
// 4-byte units of plane streams).
struct Costs {
    int literal;
    int short_ref;
    int long_ref;
    int end_marker;
    int flag_word;
    uint32_t short_max;    // longest length of the short form
    uint32_t longest_max;  // longest length a reference may have at all
};

}  // namespace varnex::parse
