#include "platform/free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/host_path.h"

namespace varnex {
namespace {

FreeSpaceQuery g_query = statvfs_free_space;

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory itself when it exists, else the nearest ancestor that does;
// for a relative text that runs out, the current directory.
std::string nearest_existing_dir(std::string path) {
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        if (path.empty()) return ".";
        if (is_directory(path)) return path;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return ".";
        if (slash == 0) return "/";
        path.resize(slash);
    }
}

}  // namespace

int64_t statvfs_free_space(const std::string& host_dir) {
    struct statvfs sv;
    if (::statvfs(host_dir.c_str(), &sv) != 0) return -1;
    return static_cast<int64_t>(static_cast<uint64_t>(sv.f_bavail) * static_cast<uint64_t>(sv.f_frsize));
}

int64_t output_free_space(std::string_view dos_dir) {
    return g_query(nearest_existing_dir(host_path(dos_dir)));
}

void set_free_space_query(FreeSpaceQuery query) { g_query = query ? query : statvfs_free_space; }

}  // namespace varnex
