// varnex with a free-space figure chosen by the test, so that the disk-swap
// prompt can be driven where no small file system can be mounted. The file
// named by VARNEX_TEST_FREE_SPACE holds a decimal byte count (-1: cannot be
// measured); it is read at every measure, so a test "makes room" by
// rewriting it while the prompt waits. Without the variable the real measure
// is used. Only this test driver reads the environment, never varnex itself.
#include <cstdio>
#include <cstdlib>

#include "cli/varnex_main.h"
#include "platform/arguments.h"
#include "platform/free_space.h"

namespace {

int64_t figure_from_file(const std::string& host_dir) {
    const char* path = std::getenv("VARNEX_TEST_FREE_SPACE");
    if (path == nullptr) return varnex::statvfs_free_space(host_dir);
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return -1;
    long long figure = -1;
    if (std::fscanf(f, "%lld", &figure) != 1) figure = -1;
    std::fclose(f);
    return figure;
}

}  // namespace

int main(int argc, char** argv) {
    return varnex::varnex_main(argc, varnex::dos_arguments(argc, argv), figure_from_file);
}
