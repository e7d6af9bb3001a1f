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

}  // namespace varnex
