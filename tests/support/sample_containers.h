// Small containers of every mode, with an entry of every kind that
// converts: the fixtures that the tool's tests and the library's share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/formats.h"
#include "support/scratch.h"

namespace varnex::test {

// The palette block of the samples.
const Bytes& sample_palette();

// A sprite set of kind ('E', 'M' or 'N') with two frames.
Bytes sample_sprite(uint8_t kind);

// CG.AGK (a palette at record 1) and STAGE.BGK: type F images and data, an
// SG image, an empty slot, the three sprite sets and a stored entry.
void write_pair(const std::string& dir);
inline void write_pair(const ScratchDir& dir) { write_pair(dir.path()); }

// MAIN.DAT and MAIN.IDX: a sprite set, the palette, an SG image and a text.
void write_data(const std::string& dir);
inline void write_data(const ScratchDir& dir) { write_data(dir.path()); }

// CTRL.AGK and GR.BGK, read through the control archive's directory.
void write_shared(const std::string& dir);
inline void write_shared(const ScratchDir& dir) { write_shared(dir.path()); }

// The three sets, each in a directory of its own or all in one, and the
// containers of each as a program takes them.
struct SampleSet {
    const char* label;
    std::vector<std::string> containers;
};
const std::vector<SampleSet>& sample_sets();
void write_samples(const std::string& dir);
inline void write_samples(const ScratchDir& dir) { write_samples(dir.path()); }

}  // namespace varnex::test
