#pragma once

namespace varnex {

// What an entry loader hands out.
inline constexpr int kEntryFailed = -1;
inline constexpr int kEntryStored = 0;     // written unchanged
inline constexpr int kEntrySgImage = 1;    // written as .SGD
inline constexpr int kEntrySpriteSet = 2;  // written as .KT2

}  // namespace varnex
