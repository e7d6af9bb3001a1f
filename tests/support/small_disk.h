// A small file system of its own for a test: a tmpfs mounted below the
// test's scratch directory, where the disk can really run full. Mounting
// needs root; without it the disk says why it is not there, and the test
// skips.
#pragma once
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/scratch.h"

namespace varnex::test {

// A 256 KiB tmpfs at dir/mnt for the life of the object.
class SmallDisk {
public:
    explicit SmallDisk(const ScratchDir& dir) : path_(dir / "mnt") {
        ::mkdir(path_.c_str(), 0755);
        if (::geteuid() != 0) {
            why_not_ = "needs root to mount a tmpfs";
            return;
        }
        if (::mount("none", path_.c_str(), "tmpfs", 0, "size=256k") != 0) {
            why_not_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::string& path() const { return path_; }

    int64_t free_bytes() const {
        struct statvfs sv;
        if (::statvfs(path_.c_str(), &sv) != 0) return -1;
        return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    }
    int64_t block_size() const {
        struct statvfs sv;
        return ::statvfs(path_.c_str(), &sv) == 0 ? static_cast<int64_t>(sv.f_frsize) : 4096;
    }
    // Writes a file of exactly size bytes (size < 0: until the disk is full).
    void fill(const std::string& name, int64_t size = -1) const {
        FILE* f = std::fopen((path_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string chunk(4096, 'f');
        for (int64_t done = 0; size < 0 || done < size;) {
            const size_t n = size < 0 ? chunk.size() : static_cast<size_t>(std::min<int64_t>(4096, size - done));
            if (std::fwrite(chunk.data(), 1, n, f) != n) break;
            done += static_cast<int64_t>(n);
        }
        std::fclose(f);
    }

private:
    std::string path_;
    std::string why_not_;
    bool mounted_ = false;
};

}  // namespace varnex::test
