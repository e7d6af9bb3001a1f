// pack as the tool runs it, without its command line: the bench row compares
// repacking an unedited archive with varnex converting it.
//   varnex_bench_pack CTRL.xGK CONV.xGK DIR OUTDIR
#include <iostream>

#include "pack/pack.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: varnex_bench_pack CTRL.xGK CONV.xGK DIR OUTDIR\n";
        return 2;
    }
    varnex::PackOptions options;
    options.containers = {argv[1], argv[2]};
    options.dir = argv[3];
    options.out_dir = argv[4];
    options.text = varnex::TextMode::bytes;
    return varnex::pack(options).status();
}
