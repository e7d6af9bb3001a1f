/*
 * Chooses the conversion from the first argument's extension alone, records it in g_pair_mode
 * before the driver runs, and returns the driver's result as the exit status. A wrong word count
 * or an unknown extension prints a message and gives 1.
 */
#include "front/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "containers/archive.h"
#include "drivers/convert_archive_pair.h"
#include "drivers/convert_data_file.h"
#include "front/messages.h"
#include "platform/path_rule.h"

namespace varnex {

int16_t g_pair_mode = 0;

namespace {

int usage() {
    std::puts(msg::banner.sjis);
    std::puts(msg::usage_pair.sjis);
    std::puts(msg::usage_data.sjis);
    return 1;
}

}  // namespace

int varnex_main(int argc, char** argv) {
    // Progress lines and the prompt must show as they happen on a terminal.
    if (::isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IONBF, 0);

    // argc counts the program name too, so one to three words pass.
    if (argc < 2 || argc > 4) return usage();

    const std::string ext = upper_ascii(split_path(argv[1]).extension);
    uint8_t group = 0;
    // The extension is upper-cased already, so "x.agk" arrives as ".AGK" and 'A' goes to
    // group_number.
    if (ext.size() == 4 && ext[0] == '.' && ext[2] == 'G' && ext[3] == 'K') {
        g_pair_mode = 1;
        group = group_number(ext[1]);
    } else if (ext == ".DAT") {
        g_pair_mode = 0;
    } else {
        std::puts(msg::control_file_unknown.sjis);
        return 1;
    }

    if (g_pair_mode != 0) {
        // Two words name no conversion archive.
        if (argc < 3) return usage();
        return convert_archive_pair(argc, argv, group);
    }
    return convert_data_file(argc, argv);
}

}  // namespace varnex
