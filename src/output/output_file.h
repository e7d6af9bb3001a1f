// Writing one result file into the output directory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/reporter.h"
#include "platform/free_space.h"
#include "platform/output_directory.h"
#include "platform/text.h"

namespace varnex {

// A run's output directory: its DOS text (empty, or ending in "\" or ":"),
// the measure of its free space (null: the file system's), and the handle,
// opened at the first file and again after each wait at the prompt (another
// disk may have been put in).
// Names from container data become host names in the text mode of the run.
// room: the free bytes of the last measure on this handle less what the
// files since have taken (counted as whole 4 KiB blocks, and one more for
// each); -1 when there is none to go by.
struct OutputTarget {
    std::string dos_dir;
    FreeSpaceQuery free_space = nullptr;
    TextMode text = TextMode::bytes;
    std::optional<OutputDirectory> handle;
    int64_t room = -1;
};

// The room beyond a file that spares its measure: the count says the file
// fits with at least this much to spare.
inline constexpr int64_t kRoomToSpare = int64_t{64} << 20;

// Whether a file name would leave the output directory or name it: empty,
// ".", "..", or holding '/', ':' or a backslash that is not the second byte
// of a Shift-JIS character; or a name that the host cannot hold
// (platform_refuses_name: Windows' device names and reserved characters).
bool is_unsafe_output_name(std::string_view name);

enum class Space { enough, short_of_room, unknown };

// Whether the output directory's file system has at least size free bytes.
Space check_output_space(const OutputDirectory& dir, int32_t size);

// Writes size bytes of block as the file name in the output directory,
// after deleting any old file of that name and making sure there is room,
// with the disk-swap prompt while there is not. The room is measured for
// each file, unless the count of the target's room says that the file fits
// with kRoomToSpare to spare. The bytes go to a temporary
// file that takes the name only when all of them are written. Returns true
// when the file stands complete under its name, false after reporting why
// not: an unsafe name, a failed deletion, creation, write or close, free
// space that cannot be measured, or the user stopping at the prompt (N, n,
// Ctrl-C, or the end of standard input).
bool write_output_file(Reporter& reporter, OutputTarget& out, const std::string& name, const uint8_t* block,
                       int32_t size);

// A file may also be written ahead, on another thread, while earlier files
// still wait for their names; it is named at its turn, in order, with what
// write_output_file would have said and done at that turn.

// Whether the file name of size bytes may be written ahead: its name is
// safe, the target's directory is open and makes unnamed files, and the
// count of the room says the file fits with kRoomToSpare to spare (so that
// no measure and no prompt would come at its turn). When it may, its room
// is taken from the count, as write_output_file would take it.
bool reserve_room_ahead(OutputTarget& out, const std::string& name, int32_t size);

// Makes an unnamed file in dir and writes the size bytes of block into it;
// safe on several threads at once. True when every byte is written; false
// reports nothing (the file's turn writes it again, and reports).
bool write_ahead(const OutputDirectory& dir, const uint8_t* block, int32_t size, PendingFile& file);

// At the turn of a file written ahead (its room reserved by
// reserve_room_ahead): the old file's deletion and the naming of ahead.
// When write_ahead did not complete it (written false), it is dropped and
// the bytes written as write_output_file writes them, with its messages.
// Returns as write_output_file does.
bool name_written_file(Reporter& reporter, OutputTarget& out, const std::string& name, PendingFile& ahead,
                       bool written, const uint8_t* block, int32_t size);

}  // namespace varnex
