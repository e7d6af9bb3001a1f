// Writes a small set of sample containers for trying varnex out:
//
//   <dir>/stage/CG.AGK + STAGE.BGK   an archive pair with its own directories
//   <dir>/gr/CG.AGK + GR.BGK         a pair read through one shared directory
//   <dir>/main/MAIN.DAT + MAIN.IDX   a data file and its index table
//
// The pictures are 16-colour planar images: 4 planes one after the other, each
// made of lines of bytes, one byte for 8 pixels. They are drawn as rings, so
// that they repeat the way real game graphics do and the compressed forms are
// much smaller than what varnex makes of them.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "support/formats.h"

using namespace varnex::test;

namespace {

// width in bytes (8 pixels each), height in lines; colours are rings around
// the centre, shifted by phase so that frames of one set differ.
Bytes planar_picture(int width, int height, int phase) {
    const int cx = width * 4;
    const int cy = height / 2;
    Bytes out;
    for (int plane = 0; plane < 4; ++plane) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int dx = x * 8 + bit - cx;
                    const int dy = y - cy;
                    const int ring = (dx * dx + dy * dy) / 64;
                    const int colour = ring < 15 ? (ring + phase) % 15 + 1 : 0;  // 0 outside: background
                    if ((colour >> plane) & 1) bits |= static_cast<uint8_t>(0x80 >> bit);
                }
                out.push_back(bits);
            }
        }
    }
    return out;
}

// An SG image: its 4-byte header ("SG", width, height) and the planes.
Bytes sg_picture(uint8_t width, uint8_t height, int phase) {
    return sg_image(width, height, 4) + planar_picture(width, height, phase);
}

// A sprite-set entry of ring pictures, one frame after another, each with
// the next phase.
Bytes ring_sprites(uint8_t kind, const std::vector<Frame>& frames) {
    Bytes planes;
    int phase = 0;
    for (const Frame& f : frames) planes = planes + planar_picture(f.width, f.height, phase++);
    return sprite_entry(kind, frames, planes);
}

// A stage map: a 4-byte tag, then rows of tile numbers with long runs. The
// tag keeps it from looking like an SG image or a frame-record list.
Bytes tile_map(int columns, int rows) {
    Bytes out = bytes_of("MAP1");
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            out.push_back(static_cast<uint8_t>(y == rows - 1 ? 1 : (x % 16 == 0 && y > rows / 2) ? 7 : 0));
    return out;
}

// Walking frames of one character: 32 x 32 pixels, two palettes.
const std::vector<Frame> kWalk = {
    frame(4, 32, 3),
    frame(4, 32, 3),
    frame(4, 32, 5),
    frame(4, 32, 3),
};

// A large and a small explosion.
const std::vector<Frame> kBlast = {
    frame(8, 64, 9),
    frame(2, 16, 9),
};

// Title letters placed on the screen (kind N: x in bytes, y in lines).
const std::vector<Frame> kTitle = {
    frame(6, 40, 1, 10, 30),
    frame(6, 40, 1, 17, 30),
    frame(6, 40, 2, 24, 31),
};

void write_stage_pair(const std::string& dir) {
    // Control archive (group A): the palette block is its first stored entry
    // of exactly 8194 bytes; the text before it is passed over.
    ArchiveWriter control;
    control.add('T', bytes_of("Stage graphics of the sample game.\r\n"));
    control.add('P', palette_block(1));
    control.write(dir + "/CG.AGK");

    // Conversion archive (group B): one entry of each kind.
    ArchiveWriter stage;
    stage.add('F', greedy_type_f(sg_picture(40, 100, 0)));  // compressed SG image: .SGD
    stage.add('S', sg_picture(16, 24, 4));                  // stored SG image: .SGD
    stage.add('E', ring_sprites('E', kWalk));               // sprite sets: .KT2
    stage.add('M', ring_sprites('M', kBlast));
    stage.add('N', ring_sprites('N', kTitle));
    stage.skip();                                            // an empty slot: no file
    stage.add('Q', tile_map(80, 25));                        // stored as it is
    stage.add('F', greedy_type_f(tile_map(80, 50)));         // compressed map: expanded, no extension
    stage.write(dir + "/STAGE.BGK");
}

void write_gr_pair(const std::string& dir) {
    // One 1024-byte directory in CG.AGK for both archives: group A records
    // lie in CG.AGK, group B (and C) records in GR.BGK, which has no
    // directory of its own.
    SharedPairWriter pair(0);
    pair.add_control('P', palette_block(2));
    pair.add_control('T', bytes_of("Shared directory of the GR archive.\r\n"));
    pair.add_conversion('F', greedy_type_f(sg_picture(80, 200, 2)), 1);  // a full screen
    pair.add_conversion('E', ring_sprites('E', kWalk), 1);
    pair.add_conversion('N', ring_sprites('N', kTitle), 1);  // kind N is stored with a shared directory
    pair.add_conversion('Q', tile_map(40, 25), 2);           // group C: not converted with group B
    pair.write(dir + "/CG.AGK", dir + "/GR.BGK");
}

void write_data_file(const std::string& dir) {
    DataFileWriter data;
    data.add("TITLE", "SGN", ring_sprites('N', kTitle));   // a kind N list: TITLE.KT2
    data.add("COLORS", "PAL", palette_block(3));            // the palette block, written out too
    data.add("BG", "SGN", sg_picture(40, 120, 1));          // not a list but an image: BG.SGD
    data.add("MAP01", "MAP", tile_map(80, 25));             // stored under its own name
    data.add("ENEMY", "sgn", ring_sprites('N', kBlast));    // the extension in any case
    data.add("readme", "txt", bytes_of("Sample data written by varnex_make_samples.\r\n"));
    data.write(dir + "/MAIN.DAT", dir + "/MAIN.IDX");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    try {
        for (const char* set : {"stage", "gr", "main"}) std::filesystem::create_directories(root + "/" + set);
        write_stage_pair(root + "/stage");
        write_gr_pair(root + "/gr");
        write_data_file(root + "/main");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
