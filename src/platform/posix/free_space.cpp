/*
 * Finds a directory whose file system can be asked, and its free bytes. For "/data/new/" with only
 * /data present, the slash is dropped, "/data/new" fails the test and "/data" is returned.
 */
#include "platform/free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace varnex {
namespace {

bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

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

int64_t statvfs_free_space(const std::string& host_dir) {
    struct statvfs sv;
    if (::statvfs(host_dir.c_str(), &sv) != 0) return -1;
    // Blocks open to unprivileged users, in units of f_frsize; both are widened first so that the
    // product is not cut to 32 bits.
    return static_cast<int64_t>(static_cast<uint64_t>(sv.f_bavail) * static_cast<uint64_t>(sv.f_frsize));
}

}  // namespace varnex
