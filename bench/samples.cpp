// Writes the containers that bench/run.sh converts, and beside each the same
// bytes as plain files, for the tools varnex is compared with.
//
//   stored/   CG.AGK, BIG.BGK (256 stored entries, 16 MiB), MAIN.DAT + MAIN.IDX
//             (2,000 stored entries of mixed sizes), arc/ and dat/: the entries as files
//   typef/    CG.AGK, TF.BGK (one type F entry), raw.bin: the expanded bytes
//   plane/    CG.AGK, PL.BGK (one kind E sprite set), raw.bin: the plane bytes
//   tiny/     CG.AGK, TINY.BGK (256 tiny entries), TINY.DAT + TINY.IDX (2,000),
//             SMALL.DAT + SMALL.IDX (2,000 entries of 16 to 200 bytes), small/:
//             the same entries as files
//   limits/   CG.AGK, FULL.BGK (one type F entry that fills the decoders' whole
//             block), MANY.DAT + MANY.IDX (65,536 records)
//   cases/    CASES.DAT + CASES.IDX (10,000 records), lower/: their names in
//             lower case, as an output directory may already hold them;
//             exact/: the same files under the names as they are written
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "bench_data.h"

using namespace varnex;
using namespace varnex::test;

namespace {

void mkdir_p(const std::string& path) { ::mkdir(path.c_str(), 0777); }

void control_archive(const std::string& path) {
    ArchiveWriter control;
    control.add('P', palette_block());
    control.write(path);
}

void stored(const std::string& dir) {
    mkdir_p(dir);
    mkdir_p(dir + "/arc");
    mkdir_p(dir + "/dat");
    control_archive(dir + "/CG.AGK");

    // 256 entries filling the 24-bit offset range after the directory.
    ArchiveWriter big(2048);
    const size_t each = (16u * 1024 * 1024 - 2048) / 256;
    for (int i = 0; i < 256; ++i) {
        const Bytes data = plain_data(each, static_cast<uint8_t>(i));
        big.add('D', data);
        char name[32];
        std::snprintf(name, sizeof name, "/arc/BBIGD%03d", i);
        write_file(dir + name, data);
    }
    big.write(dir + "/BIG.BGK");

    DataFileWriter main;
    main.add("PALETTE", "PAL", palette_block());
    for (int i = 0; i < 2000; ++i) {
        const size_t size = 64 + (static_cast<size_t>(i) * 7919u) % 32768u;
        char name[16];
        std::snprintf(name, sizeof name, "E%d", i);
        const Bytes data = plain_data(size, static_cast<uint8_t>(i));
        main.add(name, "BIN", data);
        write_file(dir + "/dat/" + name + ".BIN", data);
    }
    main.write(dir + "/MAIN.DAT", dir + "/MAIN.IDX");
}

void type_f(const std::string& dir, size_t size) {
    mkdir_p(dir);
    control_archive(dir + "/CG.AGK");
    const Bytes raw = bench::mixed_content(size);
    const Bytes stream = greedy_type_f(raw);
    std::fprintf(stderr, "type F: %zu -> %zu bytes (%.2f:1)\n", raw.size(), stream.size(),
                 static_cast<double>(raw.size()) / static_cast<double>(stream.size()));
    ArchiveWriter arc(2048);
    arc.add('F', stream);
    arc.write(dir + "/TF.BGK");
    write_file(dir + "/raw.bin", raw);
}

void plane(const std::string& dir, size_t size) {
    mkdir_p(dir);
    control_archive(dir + "/CG.AGK");
    const Bytes raw = bench::plane_content(size);
    const Bytes entry = sprite_entry('E', bench::sample_frames(), raw);
    std::fprintf(stderr, "plane: %zu -> %zu bytes (%.2f:1)\n", raw.size(), entry.size(),
                 static_cast<double>(raw.size()) / static_cast<double>(entry.size()));
    ArchiveWriter arc(2048);
    arc.add('E', entry);
    arc.write(dir + "/PL.BGK");
    write_file(dir + "/raw.bin", raw);
}

// A data file of records records: the palette, then stored entries of size
// bytes named prefix and their number.
void numbered_data_file(const std::string& stem, int records, const char* prefix, const std::string& ext,
                        size_t size) {
    DataFileWriter data;
    data.add("PALETTE", "PAL", palette_block());
    for (int i = 1; i < records; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%d", prefix, i);
        data.add(name, ext, plain_data(size, static_cast<uint8_t>(i)));
    }
    data.write(stem + ".DAT", stem + ".IDX");
}

void tiny(const std::string& dir) {
    mkdir_p(dir);
    mkdir_p(dir + "/small");
    control_archive(dir + "/CG.AGK");
    ArchiveWriter arc(2048);
    for (int i = 0; i < 256; ++i) arc.add('D', plain_data(16, static_cast<uint8_t>(i)));
    arc.write(dir + "/TINY.BGK");
    numbered_data_file(dir + "/TINY", 2000, "T", "BIN", 16);

    // The palette and 1,999 entries of 16 to 200 bytes, as a data file and
    // as the files it gives.
    DataFileWriter small;
    small.add("PALETTE", "PAL", palette_block());
    write_file(dir + "/small/PALETTE.PAL", palette_block());
    for (int i = 1; i < 2000; ++i) {
        const size_t size = 16 + (static_cast<size_t>(i) * 7919u) % 185u;
        const std::string name = "S" + std::to_string(i);
        const Bytes data = plain_data(size, static_cast<uint8_t>(i));
        small.add(name, "BIN", data);
        write_file(dir + "/small/" + name + ".BIN", data);
    }
    small.write(dir + "/SMALL.DAT", dir + "/SMALL.IDX");
}

void limits(const std::string& dir) {
    mkdir_p(dir);
    control_archive(dir + "/CG.AGK");
    // The decoders' block in an archive-pair run: the budget less the
    // reserve, the directory and the palette block held meanwhile.
    const int32_t capacity = 64 * 1024 * 1024 - 30000 - 2048 - 8194;
    ArchiveWriter arc(2048);
    arc.add('F', type_f_run(capacity, 0x5A));
    arc.write(dir + "/FULL.BGK");
    numbered_data_file(dir + "/MANY", 65536, "R", "", 1);
}

void cases(const std::string& dir) {
    mkdir_p(dir);
    mkdir_p(dir + "/lower");
    mkdir_p(dir + "/exact");
    numbered_data_file(dir + "/CASES", 10000, "C", "BIN", 16);
    write_file(dir + "/lower/palette.pal", bytes_of("old"));
    write_file(dir + "/exact/PALETTE.PAL", bytes_of("old"));
    for (int i = 1; i < 10000; ++i) {
        write_file(dir + "/lower/c" + std::to_string(i) + ".bin", bytes_of("old"));
        write_file(dir + "/exact/C" + std::to_string(i) + ".BIN", bytes_of("old"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s output-dir expanded-mib\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const size_t mib = static_cast<size_t>(std::stoul(argv[2]));
    mkdir_p(out);
    stored(out + "/stored");
    type_f(out + "/typef", mib << 20);
    plane(out + "/plane", mib << 20);
    tiny(out + "/tiny");
    limits(out + "/limits");
    cases(out + "/cases");
    return 0;
}
