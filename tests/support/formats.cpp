/*
 * Builds test fixtures as byte vectors (compressed streams, frame-record lists, palettes, images,
 * archives and data files) and moves such bytes to and from disk. Both compressed kinds go through
 * FlagGroupWriter::item, which patches flag bits into a word already in the output, while lz_parse
 * finds the matches that greedy_type_f and encode_plane hand to their writers. The container
 * writers collect a directory or index apart from the entry data and join or write the two on
 * request. Field checks come before any change to a buffer, which keeps a writer usable after a
 * refused call.
 */
#include "support/formats.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace varnex::test {

// The left operand is taken by value and extended, so x + x works: b still refers to the unchanged
// original.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

namespace {

// A number for a field of bits bits. A fixture holds what its test asked
// for: a number that would wrap into the field and read back as another is
// refused instead.
uint32_t field_value(int64_t value, int bits, const char* what) {
    // Compares in 64 bits before the cast, so negative numbers and 2^bits itself are both seen.
    // With bits 16, 65535 passes and 65536 throws.
    if (value < 0 || value >= (int64_t{1} << bits)) throw std::invalid_argument(std::string(what) + " out of range");
    return static_cast<uint32_t>(value);
}

// The program reads offsets and sizes of data files as signed 32-bit numbers.
int32_t int32_value(size_t value, const char* what) {
    // 31 bits leave the sign bit clear: 0x7FFFFFFF is the largest value let through, so the result
    // is never negative.
    return static_cast<int32_t>(field_value(static_cast<int64_t>(value), 31, what));
}

}  // namespace

// ---- compressed streams ------------------------------------------------------

void FlagGroupWriter::item(bool reference, const Bytes& payload) {
    // The count starts at 16, so the first item opens the first group. A flag word is added only
    // when an item needs it; a stream of exactly 16 items therefore ends without an empty word.
    if (items_in_group_ == 16) {
        flag_at_ = out_.size();
        out_.push_back(0);
        out_.push_back(0);
        items_in_group_ = 0;
    }
    if (reference) {
        // Items take bits from 15 downwards. The ninth item has bit 7, so 0x80 goes into the first
        // byte of a little-endian word and into the second byte of a big-endian one.
        const int bit = 15 - items_in_group_;
        // The high byte stands second in a little-endian word, first in a big-endian one.
        const bool second = (bit >= 8) == (order_ == WordOrder::little_endian);
        out_[flag_at_ + (second ? 1 : 0)] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    // Literals count too: they use up a flag bit that simply stays 0.
    ++items_in_group_;
    out_.insert(out_.end(), payload.begin(), payload.end());
}

TypeFWriter& TypeFWriter::literal(uint8_t b) {
    groups_.item(false, {b});
    return *this;
}

TypeFWriter& TypeFWriter::literals(const Bytes& data) {
    for (uint8_t b : data) literal(b);
    return *this;
}

TypeFWriter& TypeFWriter::reference(int distance, int length, bool long_form) {
    // Checked before anything is written. Distance 4096 gives p = 0 and distance 1 gives p = 4095,
    // so p fits the word's upper 12 bits.
    if (distance < 1 || distance > 4096 || length < 1 || length > 255)
        throw std::invalid_argument("type F reference out of range");
    const unsigned p = static_cast<unsigned>(4096 - distance);
    // The low nibble holds lengths 1 to 15. Distance 1 with length 10 gives 0xFFFA, stored as FA
    // FF. A longer length, or long_form, leaves the nibble 0 and adds a length byte: length 16
    // gives F0 FF 10.
    if (length <= 15 && !long_form) {
        const unsigned w = (p << 4) | static_cast<unsigned>(length);
        groups_.item(true, {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
    } else {
        const unsigned w = p << 4;
        groups_.item(true, {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(length)});
    }
    return *this;
}

TypeFWriter& TypeFWriter::raw_reference(uint16_t word, std::optional<uint8_t> length_byte) {
    // No range check here, so a test can write words that reference() refuses, such as a zero
    // length.
    Bytes payload{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    if (length_byte) payload.push_back(*length_byte);
    groups_.item(true, payload);
    return *this;
}

Bytes TypeFWriter::finish() {
    // The marker is a reference with word 0 and length byte 0. reference() cannot produce it by
    // accident, since it refuses length 0. The marker joins the stream held by the writer, so a
    // second call would append another one.
    groups_.item(true, {0, 0, 0});
    return groups_.bytes();
}

Bytes TypeFWriter::unterminated() { return groups_.bytes(); }

namespace {

// Greedy LZ77 over a window of `window` bytes with hash chains on 3-byte
// prefixes. emit_literal(i) and emit_match(i, distance, length) receive the
// parse; unit is the granularity (1 for type F, 4 for planes).
template <class Literal, class Match>
void lz_parse(const Bytes& data, size_t unit, size_t window, size_t max_len, size_t min_len, Literal emit_literal,
              Match emit_match) {
    // From here on positions, lengths and distances count units, not bytes. A partial unit at the
    // end would be dropped, which is why encode_plane refuses such data first.
    const size_t n = data.size() / unit;
    // head holds the newest position for each hash and prev links each position to the one before
    // it with the same hash; -1 ends a chain.
    std::vector<int64_t> head(1 << 16, -1);
    std::vector<int64_t> prev(n, -1);
    // Hashes two units with FNV-1a, that is 2 bytes for type F and 8 for planes, and keeps 16 bits
    // as the index into head. Different data can share a hash, so a chain entry is only a
    // candidate until its bytes are compared.
    auto hash_at = [&](size_t i) -> size_t {
        uint32_t h = 2166136261u;
        for (size_t k = 0; k < unit * 2 && i * unit + k < data.size(); ++k) h = (h ^ data[i * unit + k]) * 16777619u;
        return h & 0xFFFF;
    };
    auto insert = [&](size_t i) {
        // The last unit has no second unit to hash with, so it is never entered.
        if (i + 1 >= n) return;
        const size_t h = hash_at(i);
        prev[i] = head[h];
        head[h] = static_cast<int64_t>(i);
    };
    for (size_t i = 0; i < n;) {
        size_t best_len = 0, best_dist = 0;
        if (i + 1 < n) {
            int tries = 48;
            // Walks the chain from the nearest candidate to the farthest and gives up after 48.
            // The limit keeps long chains cheap, at the price of sometimes missing a longer match.
            for (int64_t c = head[hash_at(i)]; c >= 0 && tries-- > 0; c = prev[static_cast<size_t>(c)]) {
                const size_t dist = i - static_cast<size_t>(c);
                // Older entries lie still farther back, so the first one outside the window ends
                // the search.
                if (dist > window) break;
                size_t len = 0;
                // The source may run past i into the bytes being matched, as a decoder copying one
                // unit after another would. In "ababababa" at position 2 the match at distance 2
                // is 7 long.
                while (len < max_len && i + len < n &&
                       std::equal(data.begin() + static_cast<long>((c + static_cast<int64_t>(len)) * static_cast<int64_t>(unit)),
                                  data.begin() + static_cast<long>((c + static_cast<int64_t>(len) + 1) * static_cast<int64_t>(unit)),
                                  data.begin() + static_cast<long>((i + len) * unit)))
                    ++len;
                // Strictly longer, so among equal lengths the nearest candidate wins.
                if (len > best_len) {
                    best_len = len;
                    best_dist = dist;
                }
            }
            // Runs of one unit: distance 1 (an overlapping copy).
            if (i > 0 && best_len < max_len) {
                // Counts how many units from i on equal the unit just before i. The chain's match
                // is replaced only if this run is longer.
                size_t len = 0;
                while (len < max_len && i + len < n &&
                       std::equal(data.begin() + static_cast<long>((i - 1) * unit), data.begin() + static_cast<long>(i * unit),
                                  data.begin() + static_cast<long>((i + len) * unit)))
                    ++len;
                if (len > best_len) {
                    best_len = len;
                    best_dist = 1;
                }
            }
        }
        // The callers set the shortest match worth a reference: 3 bytes for type F, 2 units for
        // planes. Anything shorter goes out as one literal, and the search starts again at the
        // next unit.
        if (best_len >= min_len) {
            emit_match(i, best_dist, best_len);
            // Positions covered by the match are entered as well, so later matches can start
            // inside it. They go in ascending order, which keeps each chain sorted from newest to
            // oldest.
            for (size_t k = 0; k < best_len; ++k) insert(i + k);
            i += best_len;
        } else {
            emit_literal(i);
            insert(i);
            ++i;
        }
    }
}

}  // namespace

Bytes type_f_run(int32_t size, uint8_t value) {
    if (size < 1) throw std::invalid_argument("type F run size out of range");
    TypeFWriter w;
    w.literal(value);
    // Size 300 leaves 299 after the literal: one reference of 255, then one of 44. Size 1 writes
    // no reference at all.
    for (int32_t left = size - 1; left > 0; left -= 255) w.reference(1, left < 255 ? left : 255);
    return w.finish();
}

Bytes greedy_type_f(const Bytes& data) {
    TypeFWriter w;
    // Window 4096 and longest match 255 are the limits of TypeFWriter::reference, so no match
    // found here is refused. Empty data yields the end marker alone.
    lz_parse(
        data, 1, 4096, 255, 3, [&](size_t i) { w.literal(data[i]); },
        [&](size_t, size_t dist, size_t len) { w.reference(static_cast<int>(dist), static_cast<int>(len)); });
    return w.finish();
}

// ---- plane streams ------------------------------------------------------

PlaneWriter& PlaneWriter::literal(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    groups_.item(false, {b0, b1, b2, b3});
    return *this;
}

PlaneWriter& PlaneWriter::literals(const Bytes& data) {
    // Tested before the first literal is written, so refused data leaves no units behind.
    if (data.size() % 4 != 0) throw std::invalid_argument("plane literals come in 4-byte units");
    for (size_t i = 0; i < data.size(); i += 4) literal(data[i], data[i + 1], data[i + 2], data[i + 3]);
    return *this;
}

PlaneWriter& PlaneWriter::reference(int distance, int count, bool long_form) {
    if (distance < 4 || distance > 32768 || distance % 4 != 0 || count < 1 || count > 65535)
        throw std::invalid_argument("plane reference out of range");
    // Distance counts in units of 4 bytes: 4 gives q = 8191 and 32768 gives q = 0, which fits the
    // word's upper 13 bits.
    const unsigned q = static_cast<unsigned>(8192 - distance / 4);
    // Counts 1 to 7 fit the low 3 bits: distance 8 with count 7 gives 0xFFF7. Otherwise those bits
    // stay 0 and a 16-bit count follows, high byte first: distance 4 with count 65535 gives FF F8
    // FF FF.
    if (count <= 7 && !long_form) {
        const unsigned w = (q << 3) | static_cast<unsigned>(count);
        groups_.item(true, {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
    } else {
        const unsigned w = q << 3;
        groups_.item(true, {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), static_cast<uint8_t>(count >> 8),
                    static_cast<uint8_t>(count)});
    }
    return *this;
}

PlaneWriter& PlaneWriter::raw_reference(uint16_t word, std::optional<uint16_t> count) {
    Bytes payload{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
    if (count) {
        payload.push_back(static_cast<uint8_t>(*count >> 8));
        payload.push_back(static_cast<uint8_t>(*count));
    }
    groups_.item(true, payload);
    return *this;
}

Bytes PlaneWriter::finish() {
    // Word 0 with count 0 ends the stream; reference() refuses count 0, so no ordinary reference
    // looks like it.
    groups_.item(true, {0, 0, 0, 0});
    return groups_.bytes();
}

Bytes PlaneWriter::unterminated() { return groups_.bytes(); }

Bytes encode_plane(const Bytes& data) {
    if (data.size() % 4 != 0) throw std::invalid_argument("plane data comes in 4-byte units");
    PlaneWriter w;
    // lz_parse works in units here, so positions and distances are multiplied by 4 for the writer,
    // while lengths stay in units. 8192 units are the 32768 bytes a reference can reach.
    lz_parse(
        data, 4, 8192, 65535, 2, [&](size_t i) { w.literal(data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]); },
        [&](size_t, size_t dist, size_t len) { w.reference(static_cast<int>(4 * dist), static_cast<int>(len)); });
    return w.finish();
}

// ---- frame records, SG images, palettes ----------------------------------

Frame frame(uint8_t width, uint8_t height, uint8_t palette, uint8_t x, uint16_t y) {
    Frame f;
    f.width = width;
    f.height = height;
    f.palette = palette;
    f.x = x;
    f.y = y;
    return f;
}

Bytes frame_list(uint8_t kind, const std::vector<Frame>& frames) {
    Bytes out;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (kind == 'N') {
            // Called for the check alone; the results are not used. The fields of Frame are wider
            // than the 7 and 9 bits of the record.
            field_value(f.x, 7, "kind N frame x");
            field_value(f.y, 9, "kind N frame y");
            // The low bit of y shares a byte with x, and its upper 8 bits fill the next byte: x 5
            // and y 3 give 85 01.
            out.push_back(static_cast<uint8_t>(f.x | ((f.y & 1) << 7)));
            out.push_back(static_cast<uint8_t>(f.y >> 1));
        }
        const uint8_t end = f.end_mark ? *f.end_mark : (i + 1 == frames.size() ? 255 : 0);
        // The palette number comes last in a record of either size; expected_kt2 relies on that
        // when it replaces it.
        out.insert(out.end(), {f.width, f.height, end, f.palette});
    }
    return out;
}

Bytes sprite_entry(uint8_t kind, const std::vector<Frame>& frames, const Bytes& plane_data) {
    return frame_list(kind, frames) + encode_plane(plane_data);
}

Bytes expected_kt2(uint8_t kind, const std::vector<Frame>& frames, const Bytes* palette_block,
                   const Bytes& plane_data) {
    field_value(static_cast<int64_t>(frames.size()), 16, "KT2 record count");
    std::vector<uint8_t> list;
    // Collects the distinct palette numbers in order of first use: frames with palettes 7, 3, 7
    // give the list 7, 3.
    for (const Frame& f : frames)
        if (std::find(list.begin(), list.end(), f.palette) == list.end()) list.push_back(f.palette);
    Bytes out{'K', 'T', '2', kind, static_cast<uint8_t>(frames.size()), static_cast<uint8_t>(frames.size() >> 8),
              static_cast<uint8_t>(list.size()), static_cast<uint8_t>(list.size() >> 8)};
    for (uint8_t n : list) {
        // Palette n starts at byte 2 + 32 * n of the block, so palette 7 is bytes 226 to 257.
        for (int k = 0; k < 32; ++k) out.push_back(palette_block ? (*palette_block)[2 + 32 * n + static_cast<size_t>(k)] : 0);
    }
    Bytes records = frame_list(kind, frames);
    const size_t s = kind == 'N' ? 6 : 4;
    for (size_t i = 0; i < frames.size(); ++i) {
        // The last byte of each record changes from the palette number to its place in the list:
        // 7, 3, 7 become 0, 1, 0.
        uint8_t& number = records[i * s + s - 1];
        number = static_cast<uint8_t>(std::find(list.begin(), list.end(), number) - list.begin());
    }
    return out + records + plane_data;
}

Bytes sg_image(uint8_t width, uint8_t height, size_t total_size, uint8_t fill) {
    // At least 4 bytes exist while the header is written, so the four stores stay in bounds; the
    // resize below then cuts a shorter image, and total_size 2 leaves just "SG".
    Bytes out(total_size < 4 ? 4 : total_size, fill);
    out[0] = 'S';
    out[1] = 'G';
    out[2] = width;
    out[3] = height;
    out.resize(total_size);
    return out;
}

Bytes palette_block(uint8_t seed) {
    Bytes out(8194);
    out[0] = 0xA5;
    out[1] = seed;
    // The first byte of palette n is 7 * n + seed modulo 256. As 7 is odd, the 256 palettes all
    // start with different bytes.
    for (size_t i = 2; i < out.size(); ++i) out[i] = static_cast<uint8_t>(((i - 2) / 32) * 7 + (i - 2) % 32 + seed);
    return out;
}

Bytes plain_data(size_t size, uint8_t seed) {
    Bytes out(size);
    uint32_t x = 0x9E3779B9u ^ seed;
    for (size_t i = 0; i < size; ++i) {
        // A linear congruential step that wraps modulo 2^32. The bytes depend on the seed alone,
        // so a shorter result equals the start of a longer one with the same seed.
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>(x >> 16);
    }
    // Not "S" (no SG header) and a first record of width 0, at byte 0 for
    // 4-byte records and at byte 2 behind the kind N prefix (never a list).
    if (size > 0) out[0] = 0;
    if (size > 2) out[2] = 0;
    return out;
}

// ---- archives ------------------------------------------------------------

namespace {

// Checks every field before it writes one, so that a refused record leaves
// the directory as it was.
void put_record(Bytes& dir, int index, uint8_t group, int64_t offset, uint8_t kind, int64_t size) {
    const size_t at = static_cast<size_t>(index) * 8;
    // A directory of 1024 bytes takes indexes 0 to 127, one of 2048 bytes 0 to 255. The exception
    // differs from the one for a field out of range.
    if (index < 0 || at + 8 > dir.size()) throw std::out_of_range("record outside the directory");
    const uint32_t o = field_value(offset, 24, "archive record offset");
    const uint32_t s = field_value(size, 24, "archive record size");
    // Offset and size are stored high byte first: offset 2048 becomes 00 08 00.
    const uint8_t rec[8] = {group,
                            static_cast<uint8_t>(o >> 16),
                            static_cast<uint8_t>(o >> 8),
                            static_cast<uint8_t>(o),
                            kind,
                            static_cast<uint8_t>(s >> 16),
                            static_cast<uint8_t>(s >> 8),
                            static_cast<uint8_t>(s)};
    std::copy(rec, rec + 8, dir.begin() + static_cast<long>(at));
}

// Records the data at offset, then appends it: a refused record adds no data.
void add_entry(Bytes& dir, int index, uint8_t group, size_t offset, uint8_t kind, const Bytes& data, Bytes& to) {
    put_record(dir, index, group, static_cast<int64_t>(offset), kind, static_cast<int64_t>(data.size()));
    to.insert(to.end(), data.begin(), data.end());
}

}  // namespace

// A zeroed directory means that records never filled read as kind 0.
ArchiveWriter::ArchiveWriter(int dir_bytes) : dir_bytes_(dir_bytes), dir_(static_cast<size_t>(dir_bytes), 0) {}

int ArchiveWriter::add(uint8_t kind, const Bytes& data, uint8_t group) {
    // Offsets count from the start of the archive, so the first entry of a 2048-byte directory
    // lies at 2048. next_ moves on only if add_entry did not throw.
    add_entry(dir_, next_, group, static_cast<size_t>(dir_bytes_) + data_.size(), kind, data, data_);
    return next_++;
}

// No check against the directory's end here; the next add throws if its record falls outside.
void ArchiveWriter::skip(int count) { next_ += count; }

void ArchiveWriter::set_record(int index, uint8_t group, int32_t offset, uint8_t kind, int32_t stored_size) {
    // Leaves next_ alone, so a later add that reaches the same index overwrites this record.
    put_record(dir_, index, group, offset, kind, stored_size);
}

int32_t ArchiveWriter::append_data(const Bytes& data) {
    const int32_t offset = int32_value(static_cast<size_t>(dir_bytes_) + data_.size(), "archive data offset");
    data_.insert(data_.end(), data.begin(), data.end());
    return offset;
}

Bytes ArchiveWriter::bytes() const { return dir_ + data_; }

void ArchiveWriter::write(const std::string& path) const { write_file(path, bytes()); }

SharedPairWriter::SharedPairWriter(uint8_t control_group) : control_group_(control_group), dir_(1024, 0) {}

int SharedPairWriter::add_control(uint8_t kind, const Bytes& data) {
    // Both add functions share dir_ and next_, so record numbers run on across the two files.
    // Control offsets include the 1024-byte directory; conversion offsets start at 0, because that
    // file has no directory.
    add_entry(dir_, next_, control_group_, 1024 + control_data_.size(), kind, data, control_data_);
    return next_++;
}

int SharedPairWriter::add_conversion(uint8_t kind, const Bytes& data, uint8_t group) {
    add_entry(dir_, next_, group, conversion_data_.size(), kind, data, conversion_data_);
    return next_++;
}

void SharedPairWriter::skip(int count) { next_ += count; }

Bytes SharedPairWriter::control_bytes() const { return dir_ + control_data_; }

void SharedPairWriter::write(const std::string& control_path, const std::string& conversion_path) const {
    write_file(control_path, control_bytes());
    write_file(conversion_path, conversion_bytes());
}

// ---- data files ------------------------------------------------------------

namespace {

void put_text(Bytes& rec, size_t at, const std::string& text, size_t width, const char* what) {
    if (text.size() > width) throw std::invalid_argument(std::string(what) + " longer than its field");
    std::copy(text.begin(), text.end(), rec.begin() + static_cast<long>(at));
}

}  // namespace

int DataFileWriter::add(const std::string& name, const std::string& ext, const Bytes& data) {
    // The record first: a refused one adds no data.
    add_raw(name, ext, int32_value(dat_.size(), "data file offset"), int32_value(data.size(), "data file entry size"));
    dat_.insert(dat_.end(), data.begin(), data.end());
    // Counted from the index itself, so records written by add_raw take up numbers too.
    return static_cast<int>(idx_.size() / 32) - 1;
}

void DataFileWriter::add_raw(const std::string& name_field, const std::string& ext_field, int32_t offset,
                             int32_t stored_size) {
    // Layout of the 32 bytes: name at 0, extension at 21, offset at 24, size at 28, both numbers
    // low byte first. The record is built apart and appended only once both texts fit.
    Bytes rec(32, ' ');
    put_text(rec, 0, name_field, 21, "data file name");
    put_text(rec, 21, ext_field, 3, "data file extension");
    // Unsigned copies give negative values a defined bit pattern to shift: offset -1 is stored as
    // FF FF FF FF.
    const auto o = static_cast<uint32_t>(offset);
    const auto s = static_cast<uint32_t>(stored_size);
    for (int k = 0; k < 4; ++k) {
        rec[24 + static_cast<size_t>(k)] = static_cast<uint8_t>(o >> (8 * k));
        rec[28 + static_cast<size_t>(k)] = static_cast<uint8_t>(s >> (8 * k));
    }
    idx_.insert(idx_.end(), rec.begin(), rec.end());
}

int32_t DataFileWriter::append_data(const Bytes& data) {
    const int32_t offset = int32_value(dat_.size(), "data file offset");
    dat_.insert(dat_.end(), data.begin(), data.end());
    return offset;
}

void DataFileWriter::write(const std::string& dat_path, const std::string& idx_path) const {
    write_file(dat_path, dat_);
    write_file(idx_path, idx_);
}

// ---- files -------------------------------------------------------------------

void write_file(const std::string& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot create " + path);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

Bytes read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + path);
    // istreambuf_iterator takes the raw bytes; istream_iterator would skip whitespace.
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

namespace {

namespace fs = std::filesystem;

// Opened through the path itself, which on Windows is the wide name.
Bytes read_path(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + path.string());
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string utf8_of(const fs::path& path) {
    // u8string has its own character type, so the bytes are copied one by one. The generic form
    // puts '/' between names on every platform.
    const std::u8string name = path.generic_u8string();
    return std::string(name.begin(), name.end());
}

template <typename Walk>
std::map<std::string, Bytes> files_by_walk(const std::string& dir) {
    std::map<std::string, Bytes> files;
    const fs::path root(dir);
    // Without this test the directory iterator would throw for a missing directory.
    if (!fs::exists(root)) return files;
    for (const auto& e : Walk(root))
        if (e.is_regular_file()) files[utf8_of(fs::relative(e.path(), root))] = read_path(e.path());
    return files;
}

}  // namespace

std::map<std::string, Bytes> files_of(const std::string& dir) {
    return files_by_walk<fs::directory_iterator>(dir);
}

std::map<std::string, Bytes> files_below(const std::string& dir) {
    return files_by_walk<fs::recursive_directory_iterator>(dir);
}

namespace {

// An anonymous temporary file. The Windows C runtime's tmpfile() names its
// files in the root of the current drive, where parallel test processes
// take one another's names: there a file of a name of its own in the
// temporary directory, deleted when it is closed.
FILE* temporary_file() {
#if defined(_WIN32)
    static unsigned counter = 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    // _O_EXCL makes the open fail if the name exists, and the counter moves on at each attempt, so
    // a retry has a new name. _O_NOINHERIT keeps child processes from holding the file open.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "varnex-stream-" + std::to_string(::_getpid()) + "-" + std::to_string(counter++) +
                                 "-" + std::to_string(std::rand());
        const int fd = ::_open((dir / name).string().c_str(),
                               _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT, 0600);
        if (fd >= 0) return ::_fdopen(fd, "w+b");
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
}

}  // namespace

Stream stream_of(const Bytes& data) {
    // If no file could be made the handle is null, and unique_ptr then does not call fclose.
    Stream s(temporary_file(), [](FILE* f) { return std::fclose(f); });
    if (!s) throw std::runtime_error("cannot create a temporary file");
    // fwrite is skipped for empty data, whose pointer may be null. The flush brings out a write
    // error here instead of in the test that reads the file.
    if ((!data.empty() && std::fwrite(data.data(), 1, data.size(), s.get()) != data.size()) ||
        std::fflush(s.get()) != 0)
        throw std::runtime_error("cannot write a temporary file");
    std::rewind(s.get());
    return s;
}

}  // namespace varnex::test
