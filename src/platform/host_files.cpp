#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace varnex {

bool list_regular_files(const std::string& host_dir, std::vector<std::string>& names) {
    names.clear();
    const int fd = ::open(host_dir.empty() ? "." : host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    while (const dirent* e = ::readdir(d)) {
        struct stat st;
        // The type from readdir is not given on every file system.
        if (::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

bool directory_identity(const std::string& host_dir, FileIdentity& identity) {
    struct stat st;
    if (::stat(host_dir.empty() ? "." : host_dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    identity = FileIdentity{st.st_dev, st.st_ino};
    return true;
}

}  // namespace varnex
