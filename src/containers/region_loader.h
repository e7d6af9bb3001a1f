// Bringing a file, a region of it, or the next bytes of an input into a
// block, in reads of at most 32768 bytes straight into the block.
#pragma once
#include <cstdint>
#include <string>

#include "base/block.h"
#include "base/byte_source.h"
#include "containers/entry_result.h"
#include "containers/entry_stream.h"

namespace varnex {

inline constexpr int32_t kMaxTransfer = 32768;

// Loads size bytes (0 or less: the whole file, by its recorded length) from
// offset (0 or less: the start, without positioning) of the file at path.
// Returns the block as stored data with its byte count, or a failure with
// one of these lines:
//   "%s: %m"                               the file's length cannot be read
//   "メモリの割り当てに失敗しました"        the block cannot be had (0 bytes included)
//   "ファイルのオープンに失敗しました(%s)"  the file cannot be opened
//   "ファイルに位置付けに失敗しました"      the file cannot be positioned
//   "ファイルの読み込みの失敗しました"      a piece comes back short
Load load_file_region(const Reading& io, const std::string& path, int32_t size, int32_t offset);

// As load_file_region from the start of the file (size 1 or more), through
// in, which opens the file and stays open at the byte after the region for
// the rest of the same load.
Load load_file_start(Heap& heap, EntryStream& in, const std::string& path, int32_t size);

// Reads the next size bytes of the input into a new block of the heap, as
// stored data, or returns a failure with one line: "メモリの割り当てに失敗しま
// した" (size 0 or less included) or "ファイルの読み込みに失敗しました" (a
// short piece). The input is neither positioned nor closed.
Load read_block(Heap& heap, ByteSource& input, int32_t size);

}  // namespace varnex
