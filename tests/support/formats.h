// Writers for every container format the program reads, used to build test
// fixtures in code. They write what the formats allow, and on request what
// they do not (truncated streams, raw records), so that tests can show a
// fault with a few bytes. A value that its field cannot hold is refused with
// std::invalid_argument, never wrapped or cut; the writer is then as it was.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnex::test {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b);
Bytes bytes_of(const std::string& text);

// The grouping both compressed stream kinds share: each group of up to 16
// items follows a 16-bit flag word whose bit 15 stands for the group's first
// item, a set bit marking a reference. Type F stores the word little-endian,
// plane streams big-endian.
class FlagGroupWriter {
public:
    enum class WordOrder { little_endian, big_endian };
    explicit FlagGroupWriter(WordOrder order) : order_(order) {}
    void item(bool reference, const Bytes& payload);
    const Bytes& bytes() const { return out_; }

private:
    WordOrder order_;
    Bytes out_;
    size_t flag_at_ = 0;
    int items_in_group_ = 16;
};

// Type F streams, item by item. finish() appends the end marker.
class TypeFWriter {
public:
    TypeFWriter& literal(uint8_t b);
    TypeFWriter& literals(const Bytes& data);
    // distance 1 to 4096, length 1 to 255; lengths up to 15 use the nibble
    // unless long_form is set.
    TypeFWriter& reference(int distance, int length, bool long_form = false);
    // A reference word as given, with an optional length byte (for faults).
    TypeFWriter& raw_reference(uint16_t word, std::optional<uint8_t> length_byte);
    // The end marker; the flag word's unused bits stay clear.
    Bytes finish();
    // The stream so far without an end marker (it ends after the last item).
    Bytes unterminated();

private:
    FlagGroupWriter groups_{FlagGroupWriter::WordOrder::little_endian};
};

// A type F stream of size bytes (1 or more; others refused) of one value: a
// literal, then references at distance 1 of up to 255 bytes each.
Bytes type_f_run(int32_t size, uint8_t value);

// Compresses data greedily as a type F stream (LZ77 with literals, short,
// long and overlapping references), ending with the end marker: a writer of
// fixtures, simpler than pack's encoder and independent of it.
Bytes greedy_type_f(const Bytes& data);

// Plane streams, item by item (big-endian words, 4-byte units).
class PlaneWriter {
public:
    PlaneWriter& literal(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
    PlaneWriter& literals(const Bytes& data);  // data.size() a multiple of 4
    // distance 4 to 32768 bytes, a multiple of 4; count 1 to 65535 units of 4
    // bytes; counts up to 7 use the short form unless long_form is set.
    PlaneWriter& reference(int distance, int count, bool long_form = false);
    PlaneWriter& raw_reference(uint16_t word, std::optional<uint16_t> count);
    Bytes finish();
    Bytes unterminated();

private:
    FlagGroupWriter groups_{FlagGroupWriter::WordOrder::big_endian};
};

// Compresses plane data (a multiple of 4 bytes) as a plane stream, with
// references only inside the plane data, ending with the end marker.
Bytes encode_plane(const Bytes& data);

struct Frame {
    uint8_t width = 1;
    uint8_t height = 1;
    uint8_t palette = 0;
    uint8_t x = 0;   // kind N only, 0 to 127
    uint16_t y = 0;  // kind N only, 0 to 511
    std::optional<uint8_t> end_mark;  // default: 255 on the last record, 0 before
};

// A frame of width bytes by height lines on palette number palette; x (bytes)
// and y (lines) place it on the screen (kind N).
Frame frame(uint8_t width, uint8_t height, uint8_t palette, uint8_t x = 0, uint16_t y = 0);

// A frame-record list of kind E, M (4-byte records) or N (6-byte records;
// an x or y beyond its bits is refused).
Bytes frame_list(uint8_t kind, const std::vector<Frame>& frames);

// A sprite-set entry as the games store it: the frame-record list, then the
// frames' plane data as one plane stream.
Bytes sprite_entry(uint8_t kind, const std::vector<Frame>& frames, const Bytes& plane_data);

// The KT2 sprite set that the program builds from these frames, their plane
// data and the palette block (null: zero bytes as palettes). Only the last
// frame may carry the end mark 255: the program's list stops at the first.
// More than 65535 frames are refused: the set's record count has 16 bits.
Bytes expected_kt2(uint8_t kind, const std::vector<Frame>& frames, const Bytes* palette_block,
                   const Bytes& plane_data);

// An SG image: "SG", width, height, then fill bytes up to total_size.
Bytes sg_image(uint8_t width, uint8_t height, size_t total_size, uint8_t fill = 0x11);

// An 8194-byte palette block whose palette n holds bytes derived from n and seed.
Bytes palette_block(uint8_t seed = 1);

// Bytes that are none of the recognised contents (no SG header, not a list).
Bytes plain_data(size_t size, uint8_t seed = 7);

// An archive with a directory of dir_bytes (1024 or 2048) and the entries'
// data after it, in the order they were added. Offsets and sizes are 24-bit
// record fields.
class ArchiveWriter {
public:
    explicit ArchiveWriter(int dir_bytes = 2048);
    // Places data in the archive and fills the next free record; returns its number.
    int add(uint8_t kind, const Bytes& data, uint8_t group = 0);
    // Leaves the next record empty (kind 0).
    void skip(int count = 1);
    // Writes record index as given (offset and size may point anywhere the
    // 24-bit fields reach).
    void set_record(int index, uint8_t group, int32_t offset, uint8_t kind, int32_t stored_size);
    // Appends data without a record; returns its offset.
    int32_t append_data(const Bytes& data);
    int next_index() const { return next_; }
    Bytes bytes() const;
    void write(const std::string& path) const;

private:
    int dir_bytes_;
    int next_ = 0;
    Bytes dir_;
    Bytes data_;
};

// A shared-directory pair: the control archive carries the one 1024-byte
// directory for both; records of other groups point into the conversion
// archive (base name GR), which holds data only.
class SharedPairWriter {
public:
    explicit SharedPairWriter(uint8_t control_group = 0);
    int add_control(uint8_t kind, const Bytes& data);
    int add_conversion(uint8_t kind, const Bytes& data, uint8_t group = 1);
    void skip(int count = 1);
    Bytes control_bytes() const;
    Bytes conversion_bytes() const { return conversion_data_; }
    void write(const std::string& control_path, const std::string& conversion_path) const;

private:
    uint8_t control_group_;
    int next_ = 0;
    Bytes dir_;
    Bytes control_data_;
    Bytes conversion_data_;
};

// A data file and its index table.
class DataFileWriter {
public:
    // Adds a record; name up to 21 bytes and ext up to 3, padded with spaces.
    int add(const std::string& name, const std::string& ext, const Bytes& data);
    // A record with its fields as given (name_field up to 21 bytes, ext_field
    // up to 3, padded with spaces; offset and size any 32-bit values).
    void add_raw(const std::string& name_field, const std::string& ext_field, int32_t offset, int32_t stored_size);
    int32_t append_data(const Bytes& data);
    Bytes index_bytes() const { return idx_; }
    Bytes data_bytes() const { return dat_; }
    void write(const std::string& dat_path, const std::string& idx_path) const;

private:
    Bytes idx_;
    Bytes dat_;
};

void write_file(const std::string& path, const Bytes& data);
Bytes read_file(const std::string& path);
// The regular files directly in dir, by name, with their bytes; none when
// there is no such directory. files_below takes every regular file below
// dir, by its path relative to dir with '/' between the names. Names come as
// UTF-8 on Windows, where the narrow names of the ANSI code page would lose
// the Japanese ones.
std::map<std::string, Bytes> files_of(const std::string& dir);
std::map<std::string, Bytes> files_below(const std::string& dir);

// An anonymous temporary file holding data, open for reading at its first
// byte; closed (and gone) when the handle goes.
using Stream = std::unique_ptr<FILE, int (*)(FILE*)>;
Stream stream_of(const Bytes& data);

}  // namespace varnex::test
