/*
 * Writes the sample containers by queueing entries in a writer and saving them into the given
 * directory. The palette and sprite helpers supply the same content to all three sets, and the
 * file names differ between sets, so write_samples can put everything into one directory.
 */
#include "support/sample_containers.h"

namespace varnex::test {

const Bytes& sample_palette() {
    static const Bytes palette = palette_block(2);
    return palette;
}

Bytes sample_sprite(uint8_t kind) {
    return sprite_entry(kind, {frame(4, 2, 3), frame(2, 2, 9)}, plain_data(256, 4));
}

void write_pair(const std::string& dir) {
    ArchiveWriter control;
    // Takes record 0, so that the palette added next lands at record 1; the order of the add calls
    // fixes the numbering.
    control.add('X', plain_data(50));
    control.add('P', sample_palette());
    control.write(dir + "/CG.AGK");
    ArchiveWriter conv;
    conv.add('F', greedy_type_f(sg_image(40, 100, 640)));
    conv.add('F', greedy_type_f(Bytes(600, 0x41)));
    conv.add('S', sg_image(20, 10, 300));
    conv.skip();
    conv.add('E', sample_sprite('E'));
    conv.add('M', sample_sprite('M'));
    conv.add('N', sample_sprite('N'));
    conv.add('Q', plain_data(200, 5));
    conv.write(dir + "/STAGE.BGK");
}

void write_data(const std::string& dir) {
    DataFileWriter data;
    data.add("TITLE", "SGN", sample_sprite('N'));
    data.add("COLORS", "PAL", sample_palette());
    data.add("BG", "SGD", sg_image(40, 100, 500));
    data.add("readme", "txt", bytes_of("hello"));
    data.write(dir + "/MAIN.DAT", dir + "/MAIN.IDX");
}

void write_shared(const std::string& dir) {
    SharedPairWriter shared;
    shared.add_control('P', sample_palette());
    shared.add_conversion('F', greedy_type_f(sg_image(40, 100, 800)));
    shared.add_conversion('N', sample_sprite('N'));
    shared.add_conversion('E', sample_sprite('E'));
    shared.write(dir + "/CTRL.AGK", dir + "/GR.BGK");
}

const std::vector<SampleSet>& sample_sets() {
    // MAIN.IDX is not listed, although write_data creates it beside MAIN.DAT: these are the
    // containers to pass to a program, not all files written.
    static const std::vector<SampleSet> sets = {
        {"pair", {"CG.AGK", "STAGE.BGK"}}, {"shared", {"CTRL.AGK", "GR.BGK"}}, {"data", {"MAIN.DAT"}}};
    return sets;
}

void write_samples(const std::string& dir) {
    write_pair(dir);
    write_shared(dir);
    write_data(dir);
}

}  // namespace varnex::test
