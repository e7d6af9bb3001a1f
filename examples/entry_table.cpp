// Lists the entries of containers, reads each one, and says how many bytes
// they make: entry_table CTRL.xGK CONV.xGK, or entry_table FILE.DAT.
#include <cstdio>
#include <varnex/varnex.h>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: entry_table CTRL.xGK CONV.xGK | FILE.DAT\n");
        return 2;
    }
    // Opening the container and reading an entry happen under one handler, so the first
    // varnex::Error ends the listing at that point with status 1.
    try {
        const varnex::Container c = argc == 3 ? varnex::Container::open(argv[1], argv[2]) : varnex::Container::open(argv[1]);
        long long written = 0;
        for (const varnex::Entry& e : c.entries()) {
            // A damaged entry is reported by its error text and never read, so it adds nothing to
            // the byte total and the loop goes on to later entries.
            if (e.damaged()) {
                std::printf("%6d  damaged     %s\n", static_cast<int>(e.record), e.error->c_str());
                continue;
            }
            const std::vector<std::uint8_t> bytes = c.read(e);
            written += static_cast<long long>(bytes.size());
            std::printf("%6d  %-10s  %-12s %8zu\n", static_cast<int>(e.record), e.result.c_str(), e.name->c_str(),
                        bytes.size());
        }
        std::printf("%s: %zu entries, %lld bytes, %zu damaged\n", c.mode().c_str(), c.entries().size(), written,
                    c.test().size());
        // The status is 0 only for a sound container; a listing that ran to its end can still
        // return 1, while 2 means wrong usage.
        return c.sound() ? 0 : 1;
    } catch (const varnex::Error& e) {
        std::fprintf(stderr, "entry_table: %s\n", e.what());
        return 1;
    }
}
