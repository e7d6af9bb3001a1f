// Files by host path, for a front end that reads a directory of files as
// they are (names as the host spells them), reads whole files it must hold,
// and tells files apart by their identity, which no spelling of a path
// decides.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace varnex {

// The device and inode of a file (followed through links); on Windows the
// volume's serial number and the file's index.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What stands under a name of a directory.
enum class ListedType {
    regular,
    directory,
    link_inside,   // a symbolic link to a regular file of the same directory
    link_outside,  // a symbolic link to something that is not such a file
    dangling_link,
    other,         // a FIFO, a socket, a device
};

struct ListedFile {
    std::string name;  // as the host spells it
    ListedType type = ListedType::other;
    int64_t size = 0;          // regular files and links inside: the file's size
    FileIdentity identity{};   // regular files and links inside: the file's
    std::string path;          // regular files and links inside: the host path to read
};

// Every entry of the directory at host_dir but "." and "..", sorted by
// their names' bytes; false with errno when the directory cannot be read.
bool list_directory(const std::string& host_dir, std::vector<ListedFile>& files);

// The identity of the file or directory at host_path, followed through
// links; false with errno when there is none.
bool file_identity(const std::string& host_path, FileIdentity& identity);

// The directory at host_dir is dir itself or lies somewhere below it;
// false with errno when host_dir cannot be looked at.
bool directory_within(const std::string& host_dir, const FileIdentity& dir, bool& within);

// Whether the regular file at host_path holds exactly bytes; read in pieces,
// never held whole.
bool file_holds(const std::string& host_path, std::span<const uint8_t> bytes);

// Makes a directory; false with errno.
bool make_directory(const std::string& host_path);

// Removes a directory if it is empty; false with errno.
bool remove_empty_directory(const std::string& host_path);

enum class WholeFile { read, failed, too_large, cut_short };

// Told of the bytes of a file as they come in, for a reader that puts them
// to use before the file is whole: the first done bytes (at most the size
// the file had when opened) stand at data, which stays in place until the
// read ends.
using ArrivingBytes = std::function<void(const uint8_t* data, size_t done)>;

// Reads the regular file at host_path whole into bytes. too_large (nothing
// read) when it holds more than limit bytes; cut_short when it ends before
// the size it had when opened (another program is changing it); failed
// with errno otherwise: EISDIR for a directory, ESPIPE for anything else
// that is no regular file (a FIFO, a device), which is never waited on.
// arrived, when given, hears of the bytes piece by piece as they are read.
WholeFile read_whole_file(const std::string& host_path, size_t limit, std::vector<uint8_t>& bytes,
                          const ArrivingBytes& arrived = {});

}  // namespace varnex
