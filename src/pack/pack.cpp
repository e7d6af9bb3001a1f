#include "pack/pack.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include "containers/archive.h"
#include "containers/data_file.h"
#include "decoders/probes.h"
#include "decoders/sprite_set.h"
#include "diagnostics/english.h"
#include "drivers/archive_pair.h"
#include "drivers/data_file_run.h"
#include "pack/entry_encoding.h"
#include "output/output_file.h"
#include "pack/memory_files.h"
#include "platform/host_files.h"
#include "platform/host_path.h"
#include "platform/mapped_file.h"
#include "platform/output_directory.h"
#include "platform/path_rule.h"
#include "platform/sjis.h"

namespace varnex {
namespace {

using Bytes = std::vector<uint8_t>;

// Archive offsets and sizes are 24-bit fields.
constexpr int64_t kMaxArchiveField = 0xFFFFFF;
constexpr int64_t kMaxDataField = std::numeric_limits<int32_t>::max();
constexpr size_t kNameField = 21;
constexpr size_t kExtField = 3;

// Keeps what the loaders report, so that a failed conversion is told as the
// reason of the entry it belongs to.
class CollectingReporter final : public Reporter {
public:
    void diagnostic(const Diagnostic& d) override { lines_.push_back(d); }
    void notice(const Message& m) override { lines_.push_back(Diagnostic{&m, {}, 0, 0, std::string::npos}); }
    void prompt(const Message&) override {}

    std::string reason(TextMode mode) const {
        std::string text;
        for (const Diagnostic& d : lines_) text += (text.empty() ? "" : "; ") + english_text(d, mode);
        return text.empty() ? "no reason given" : text;
    }
    void clear() { lines_.clear(); }

private:
    std::vector<Diagnostic> lines_;
};

struct DirFile {
    std::string host;  // the name as the host spells it
    MappedFile file;
    std::span<const uint8_t> bytes() const { return file.bytes(); }
};

enum class State { kept, unchanged, changed, added };

// One record of the container: what the base gives and what it becomes.
struct Slot {
    bool in_base = false;
    std::string base_name;  // varnex's name of the base record
    Bytes base_output;  // kept only where no file of the same name and bytes stands for it
    bool base_equal = false;
    int64_t offset = 0;
    int64_t stored_size = 0;
    uint8_t kind = 0;
    const DirFile* file = nullptr;
    State state = State::kept;
    Bytes stored;  // changed and added: the new stored bytes
    bool in_place = false;
    // Added data-file records: the index's text fields.
    std::string name_field;
    std::string ext_field;
    bool sprite_set = false;  // built from a KT2
    // Refused before the proof: laid out as the base has it, and not
    // compared, so that the proof still finds every other entry's fault.
    bool refused = false;

    bool expected() const { return in_base || state == State::added; }
};

// A container as the base has it and as it is rebuilt.
struct Image {
    std::string dos_path;
    std::string out_name;
    MappedFile base;
    Bytes result;
    bool rebuilt = false;  // result holds the bytes; else they are the base's

    Bytes& edit() {
        if (!rebuilt) result = base.copy();
        rebuilt = true;
        return result;
    }
    // What the container becomes: written from the base itself where
    // nothing in it changed.
    std::span<const uint8_t> output() const { return rebuilt ? std::span<const uint8_t>(result) : base.bytes(); }
};

std::string bytes_text(int64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A name without the suffix varnex gives by content.
std::string_view without_suffix(std::string_view name) {
    if (ends_with(name, ".SGD") || ends_with(name, ".KT2")) return name.substr(0, name.size() - 4);
    return name;
}

// The last component of a path text: the name of the file itself.
std::string last_component(const std::string& path, bool dos) {
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') start = 2;
    for (size_t i = 0; i < path.size();) {
        const size_t len = sjis_char_length(path, i, dos);
        if (is_separator_char(path, i, len)) start = i + 1;
        i += len;
    }
    return path.substr(start);
}

// The directory part of a path text ("" the current one).
std::string directory_part(const std::string& path, bool dos) {
    const std::string name = last_component(path, dos);
    return path.substr(0, path.size() - name.size());
}

std::string host_dir_of(const std::string& dos_dir, bool dos) {
    std::string host = host_path(dos_dir, dos);
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    return host.empty() ? "." : host;
}

void put_be24(uint8_t* p, int64_t v) {
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
}

void put_le32(uint8_t* p, int64_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

struct Range {
    int64_t start;
    int64_t end;
};

bool overlaps(const Range& a, const Range& b) { return a.start < b.end && b.start < a.end; }

class Packer {
public:
    Packer(const PackOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err), text_(options.text ? *options.text : text_mode_from_locale()),
          dos_(text_ == TextMode::bytes) {}

    int run();

private:
    // Messages.
    std::string shown(std::string_view dos_name) const { return shown_name(dos_name, text_); }
    void fail(const std::string& line) { err_ << "varnex-tool: " << line << "\n"; }
    void refuse(std::string_view dos_name, const std::string& reason) {
        ++refusals_;
        fail(shown(dos_name) + ": " + reason);
    }
    std::string system_error(const std::string& subject) const { return subject + ": " + std::strerror(errno); }

    bool check_output_dir();
    bool load_container(Image& image);
    bool read_directory();

    int pack_pair();
    int pack_data_file();

    // Encoding, layout, proof and writing, shared by both containers.
    void encode(Slot& slot, const uint8_t* palette, bool archive, bool shared);
    bool place(Slot& slot, Bytes& container, std::vector<Range>& ranges, size_t own, int64_t limit,
               std::string_view name);
    void compare(const Slot& slot, const LoadedEntry& got, bool palette_edited, std::string_view name);
    void summary(const std::vector<Slot>& slots, const std::vector<const Image*>& outputs);
    int finish(const std::vector<const Image*>& outputs, const std::vector<Slot>& slots);
    bool write_outputs(const std::vector<const Image*>& outputs);

    const PackOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    TextMode text_;
    bool dos_;
    int refusals_ = 0;
    std::vector<DirFile> files_;
};

bool Packer::check_output_dir() {
    FileIdentity out_id;
    if (!directory_identity(host_dir_of(options_.out_dir, dos_), out_id)) {
        fail(system_error(options_.out_dir.empty() ? "." : options_.out_dir));
        return false;
    }
    for (const std::string& container : options_.containers) {
        FileIdentity base_id;
        if (directory_identity(host_dir_of(directory_part(container, dos_), dos_), base_id) && base_id == out_id) {
            fail("the output directory is the directory of " + container + ": pack never writes over an original");
            return false;
        }
    }
    return true;
}

bool Packer::load_container(Image& image) {
    image.out_name = last_component(image.dos_path, dos_);
    // Found as host_files finds it. What cannot be mapped (a device, a
    // directory, a file that cannot be opened) is read as varnex reads it,
    // which gives the messages of its failures.
    if (image.base.open(spelled_as_given(image.dos_path, dos_)) ||
        (errno == ENOENT && image.base.open(host_path(image.dos_path, dos_))))
        return true;
    const InputFiles& files = host_files(dos_);
    const int64_t size = files.size_of(image.dos_path);
    if (size < 0) {
        fail(system_error(image.dos_path));
        return false;
    }
    const std::unique_ptr<ByteSource> in = files.open(image.dos_path);
    if (in == nullptr) {
        fail(system_error(image.dos_path));
        return false;
    }
    Bytes read(static_cast<size_t>(size));
    if (in->read(read.data(), read.size()) != read.size()) {
        fail(image.dos_path + ": the file cannot be read whole");
        return false;
    }
    image.base.hold(std::move(read));
    return true;
}

bool Packer::read_directory() {
    const std::string host_dir = host_dir_of(options_.dir, dos_);
    std::vector<std::string> names;
    if (!list_regular_files(host_dir, names)) {
        fail(system_error(options_.dir.empty() ? "." : options_.dir));
        return false;
    }
    files_.reserve(names.size());
    for (const std::string& name : names) {
        DirFile f;
        f.host = name;
        if (!f.file.open(host_dir + "/" + name)) {
            fail(system_error(options_.dir + "/" + name));
            return false;
        }
        files_.push_back(std::move(f));
    }
    return true;
}

void Packer::encode(Slot& slot, const uint8_t* palette, bool archive, bool shared) {
    const DirFile& f = *slot.file;
    const bool kt2_named = ends_with(f.host, ".KT2");
    EntryBytes e;
    if (archive && slot.kind == kKindF) {
        e = type_f_entry(f.bytes());
    } else if (archive && kt2_named && (slot.kind == kKindE || slot.kind == kKindM || (slot.kind == kKindN && !shared))) {
        e = sprite_set_entry(f.bytes(), palette);
        if (e.refusal.empty() && e.kind != slot.kind)
            e.refusal = std::string("its KT2 header says kind ") + static_cast<char>(e.kind) + " where its name says " +
                        static_cast<char>(slot.kind);
        slot.sprite_set = true;
    } else if (!archive && kt2_named && slot.sprite_set) {
        e = sprite_set_entry(f.bytes(), palette);
        if (e.refusal.empty() && e.kind != kKindN)
            e.refusal = "a data file builds sprite sets of kind N only, and its KT2 header says another";
    } else {
        e.stored.assign(f.bytes().begin(), f.bytes().end());
    }
    if (!e.refusal.empty()) {
        refuse(f.host, e.refusal);
        slot.refused = true;
        return;
    }
    slot.stored = std::move(e.stored);
}

// Puts the slot's new bytes where they go: in the place of its base data
// when they reach no other entry's data, else after the end of the file.
bool Packer::place(Slot& slot, Bytes& container, std::vector<Range>& ranges, size_t own, int64_t limit,
                   std::string_view name) {
    const int64_t size = static_cast<int64_t>(slot.stored.size());
    slot.in_place = false;
    if (slot.state == State::changed) {
        const Range wanted{slot.offset, slot.offset + size};
        slot.in_place = true;
        for (size_t k = 0; k < ranges.size(); ++k)
            if (k != own && overlaps(ranges[k], wanted)) slot.in_place = false;
    }
    const int64_t offset = slot.in_place ? slot.offset : static_cast<int64_t>(container.size());
    if (offset > limit || size > limit || (limit == kMaxDataField && offset + size > limit)) {
        refuse(name, "its data would lie at offset " + std::to_string(offset) + " with " + bytes_text(size) +
                         (limit == kMaxArchiveField
                              ? ", past the 16 MiB that the archive's 24-bit offsets and sizes address"
                              : ", past what the index's 32-bit offsets address"));
        slot.refused = true;
        return false;
    }
    if (static_cast<size_t>(offset + size) > container.size()) container.resize(static_cast<size_t>(offset + size));
    std::copy(slot.stored.begin(), slot.stored.end(), container.begin() + offset);
    slot.offset = offset;
    slot.stored_size = size;
    const Range now{offset, offset + size};
    if (own < ranges.size())
        ranges[own] = now;
    else
        ranges.push_back(now);
    return true;
}

// What varnex made of a record of the result against the file it must give
// back (or, for a record without a file, the base's output).
void Packer::compare(const Slot& slot, const LoadedEntry& got, bool palette_edited, std::string_view name) {
    const std::string want_host = slot.file ? slot.file->host : host_name(slot.base_name, text_);
    const std::span<const uint8_t> want = slot.file ? slot.file->bytes() : std::span<const uint8_t>(slot.base_output);
    const std::string got_host = host_name(got.name, text_);
    if (got_host != want_host) {
        const std::string as = shown(got.name);
        if (ends_with(got_host, ".SGD") && !ends_with(want_host, ".SGD"))
            refuse(name, "its bytes now begin like an SG image, so varnex would name it " + as);
        else if (ends_with(got_host, ".KT2") && !ends_with(want_host, ".KT2"))
            refuse(name, "its bytes now begin like a frame-record list, so varnex would build the sprite set " + as);
        else if (ends_with(want_host, ".SGD"))
            refuse(name, "it is no longer an SG image, so varnex would name it " + as);
        else if (ends_with(want_host, ".KT2"))
            refuse(name, "varnex would build no sprite set from its record and would name it " + as);
        else
            refuse(name, "varnex would name it " + as);
        return;
    }
    const std::span<const uint8_t> actual(got.block.data(), static_cast<size_t>(got.size));
    if (std::ranges::equal(actual, want)) return;
    if (palette_edited && slot.state != State::changed && slot.state != State::added &&
        ends_with(want_host, ".KT2")) {
        refuse(name, "the edited palette block changes this sprite set, whose file was not edited");
        return;
    }
    size_t at = 0;
    while (at < actual.size() && at < want.size() && actual[at] == want[at]) ++at;
    refuse(name, "varnex would give back " + bytes_text(static_cast<int64_t>(actual.size())) +
                     " that differ from the file's " + bytes_text(static_cast<int64_t>(want.size())) + " from byte " +
                     std::to_string(at) + " on");
}

void Packer::summary(const std::vector<Slot>& slots, const std::vector<const Image*>& outputs) {
    int counts[4] = {0, 0, 0, 0};
    for (const Slot& s : slots)
        if (s.expected()) ++counts[static_cast<int>(s.state)];
    int64_t before = 0;
    int64_t after = 0;
    for (const Image* image : outputs) {
        before += static_cast<int64_t>(image->base.size());
        after += static_cast<int64_t>(image->output().size());
    }
    out_ << counts[static_cast<int>(State::unchanged)] << " unchanged, " << counts[static_cast<int>(State::changed)]
         << " changed, " << counts[static_cast<int>(State::added)] << " added, "
         << counts[static_cast<int>(State::kept)] << " kept (not in the directory); " << before << " bytes before, "
         << after << " after" << (options_.dry_run ? " (dry run: nothing written)" : "") << "\n";
}

bool Packer::write_outputs(const std::vector<const Image*>& outputs) {
    // A directory text ends in its separator, as the output directory of
    // varnex does: the file names are joined to it as they are.
    std::string out_dir = options_.out_dir;
    if (!out_dir.empty() && out_dir.back() != '\\' && out_dir.back() != '/' && out_dir.back() != ':') out_dir += '\\';
    // Named temporary files, each closed before any takes its name: for a
    // pair, a failure to close the second leaves the first unnamed too.
    OutputDirectory dir(out_dir, nullptr, dos_, TemporaryFiles::named);
    std::vector<PendingFile> pending;
    pending.reserve(outputs.size());
    const auto discard_all = [&] {
        for (PendingFile& p : pending) dir.discard(p);
    };
    // Every output complete as a temporary file before any takes its final
    // name: a failure leaves none of them.
    for (const Image* image : outputs) {
        pending.emplace_back();
        PendingFile& file = pending.back();
        if (dir.create_temporary(file) != 0) {
            fail(system_error(options_.out_dir + "/" + image->out_name));
            discard_all();
            return false;
        }
        size_t done = 0;
        const std::span<const uint8_t> bytes = image->output();
        while (done < bytes.size()) {
            const long n = OutputDirectory::write_to(file.fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                if (n == 0) errno = ENOSPC;
                fail(system_error(options_.out_dir + "/" + image->out_name));
                discard_all();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        if (dir.close_named(file) != 0) {
            fail(system_error(options_.out_dir + "/" + image->out_name));
            discard_all();
            return false;
        }
    }
    for (size_t k = 0; k < outputs.size(); ++k) {
        if (dir.commit(pending[k], outputs[k]->out_name) != 0) {
            fail(system_error(options_.out_dir + "/" + outputs[k]->out_name));
            for (size_t j = k + 1; j < outputs.size(); ++j) dir.discard(pending[j]);
            return false;
        }
    }
    return true;
}

int Packer::finish(const std::vector<const Image*>& outputs, const std::vector<Slot>& slots) {
    if (refusals_ > 0) {
        fail("nothing written: " + std::to_string(refusals_) + (refusals_ == 1 ? " entry does" : " entries do") +
             " not round-trip");
        return 1;
    }
    if (options_.verbose) {
        for (const Slot& s : slots) {
            if (s.state != State::changed && s.state != State::added) continue;
            out_ << (s.state == State::changed ? "changed " : "added ") << shown(s.file->host) << ": "
                 << bytes_text(s.stored_size) << " at offset " << s.offset
                 << (s.state == State::added ? "" : s.in_place ? " (in place)" : " (appended)") << "\n";
        }
    }
    if (!options_.dry_run && !write_outputs(outputs)) return 1;
    summary(slots, outputs);
    return 0;
}

int Packer::run() {
    if (options_.containers.empty() || options_.containers.size() > 2) {
        fail("pack takes a control and a conversion archive, or a data file");
        return 1;
    }
    if (!check_output_dir()) return 1;
    return options_.containers.size() == 2 ? pack_pair() : pack_data_file();
}

int Packer::pack_pair() {
    const std::string& control_path = options_.containers[0];
    const std::string& conversion_path = options_.containers[1];
    const std::string control_ext = upper_ascii(split_path(control_path, dos_).extension);
    if (control_ext.size() < 2) {
        fail(control_path + ": a control archive's name ends in .xGK");
        return 1;
    }
    if (control_path == conversion_path) {
        fail("the control and the conversion archive are one file: pack takes two");
        return 1;
    }
    Image control{control_path, {}, {}, {}};
    Image conversion{conversion_path, {}, {}, {}};
    if (!load_container(control) || !load_container(conversion)) return 1;
    if (control.out_name == conversion.out_name) {
        fail("the control and the conversion archive have one name, " + control.out_name +
             ": their outputs would take one file");
        return 1;
    }

    CollectingReporter reporter;
    MemoryFiles base_files;
    base_files.add(control_path, control.base.bytes());
    base_files.add(conversion_path, conversion.base.bytes());
    const RunContext base_run{reporter, base_files, nullptr, text_};
    ArchivePair pair;
    pair.control = control_path;
    pair.conversion = conversion_path;
    pair.control_group = group_number(control_ext[1]);
    open_archive_pair(base_run, pair, false);
    if (pair.stage != PairStage::ready) {
        fail(conversion_path + ": varnex cannot convert the base: " +
             (pair.stage == PairStage::no_palette ? "no palette block among the control archive's records"
                                                  : reporter.reason(text_)));
        return 1;
    }
    const bool shared = pair.names.shared;
    if (!read_directory()) return 1;
    std::map<std::string, const DirFile*> by_host;
    for (const DirFile& f : files_) by_host[f.host] = &f;
    const ArchiveEntries entries = conversion_entries(base_run, pair);
    const int32_t records = entries.records();
    std::vector<Slot> slots(static_cast<size_t>(records));
    const uint8_t* directory = pair.walked_directory();
    bool base_ok = true;
    walk_entries(entries, nullptr, [&](LoadedEntry& e) {
        if (e.result == EntryResult::failed) {
            fail(conversion_path + ": varnex cannot convert record " + std::to_string(e.index) +
                 " of the base: " + reporter.reason(text_));
            base_ok = false;
            return false;
        }
        if (is_unsafe_output_name(e.name)) {
            fail(conversion_path + ": varnex cannot write record " + std::to_string(e.index) +
                 " of the base under its name " + shown(e.name));
            base_ok = false;
            return false;
        }
        Slot& s = slots[static_cast<size_t>(e.index)];
        const DirEntry d = dir_entry_at(directory, e.index);
        s.in_base = true;
        s.base_name = e.name;
        // A 16 MiB archive repacked unedited holds no second copy of it.
        const auto same = by_host.find(host_name(e.name, text_));
        s.base_equal = same != by_host.end() &&
                       std::ranges::equal(std::span<const uint8_t>(e.block.data(), static_cast<size_t>(e.size)),
                                          same->second->bytes());
        if (!s.base_equal) s.base_output.assign(e.block.data(), e.block.data() + e.size);
        s.offset = d.offset;
        s.stored_size = d.stored_size;
        s.kind = d.kind;
        return true;
    });
    if (!base_ok) return 1;

    // Files to records: the name less its content suffix names the record.
    std::map<std::string, int32_t> by_key;
    for (int32_t i = 0; i < records; ++i)
        if (slots[static_cast<size_t>(i)].in_base)
            by_key[host_name(without_suffix(slots[static_cast<size_t>(i)].base_name), text_)] = i;
    const std::string letter(1, static_cast<char>(static_cast<uint8_t>(pair.names.conversion_group + 65)));
    for (const DirFile& f : files_) {
        const std::string key(without_suffix(f.host));
        if (const auto it = by_key.find(key); it != by_key.end()) {
            Slot& s = slots[static_cast<size_t>(it->second)];
            if (s.file != nullptr) {
                refuse(f.host, "it names the same record as " + shown(s.file->host));
                continue;
            }
            s.file = &f;
            continue;
        }
        const std::optional<std::string> dos_name = dos_name_of(f.host, text_);
        if (!dos_name) {
            refuse(f.host, "its name has no form in the containers' character set");
            continue;
        }
        const std::string dos_key(without_suffix(*dos_name));
        const std::string& stem = pair.names.stem;
        const size_t digits_at = 1 + stem.size() + 1;
        const bool shaped = dos_key.size() == digits_at + 3 && dos_key.compare(1, stem.size(), stem) == 0 &&
                            std::all_of(dos_key.begin() + static_cast<ptrdiff_t>(digits_at), dos_key.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
        if (!shaped) {
            refuse(*dos_name, "it names no record of " + conversion_path + ", whose files are named " + letter + stem +
                                  ", a kind byte and a 3-digit record number");
            continue;
        }
        if (dos_key.substr(0, 1) != letter) {
            refuse(*dos_name, "it names a record of group " + dos_key.substr(0, 1) + ", not of this archive's group " +
                                  letter);
            continue;
        }
        const int32_t number = std::stoi(dos_key.substr(digits_at));
        if (number >= records) {
            refuse(*dos_name, "record " + std::to_string(number) + " is past the directory's " +
                                  std::to_string(records) + " records");
            continue;
        }
        Slot& s = slots[static_cast<size_t>(number)];
        if (dir_entry_at(directory, number).kind != 0) {
            refuse(*dos_name, "record " + std::to_string(number) + " is taken" +
                                  (s.in_base ? " by " + shown(s.base_name) : std::string(" by another group")));
            continue;
        }
        if (s.file != nullptr) {
            refuse(*dos_name, "it names the same record as " + shown(s.file->host));
            continue;
        }
        s.file = &f;
        s.state = State::added;
        s.kind = static_cast<uint8_t>(dos_key[1 + stem.size()]);
    }

    // The palette block is the control group's; in a shared directory of
    // one group with the conversion it is one of the walked records.
    const bool palette_walked = shared && pair.control_group == pair.names.conversion_group && pair.palette_record >= 0;
    Bytes palette(pair.palette.data(), pair.palette.data() + kPaletteBlockSize);
    for (Slot& s : slots) {
        if (s.file == nullptr) continue;
        if (s.state != State::added) {
            if (s.base_equal && s.file->host == host_name(s.base_name, text_)) {
                s.state = State::unchanged;
                continue;
            }
            s.state = State::changed;
        }
        encode(s, palette.data(), true, shared);
    }
    const bool palette_edited =
        palette_walked && slots[static_cast<size_t>(pair.palette_record)].state == State::changed;

    // Layout. The data of the walked records lies in the conversion archive;
    // in a shared directory only the conversion group's.
    const bool edited = std::any_of(slots.begin(), slots.end(), [](const Slot& s) {
        return (s.state == State::changed || s.state == State::added) && !s.refused;
    });
    if (edited) {
        conversion.edit();
        if (shared) control.edit();
    }
    Bytes& data = conversion.result;
    std::vector<Range> ranges(static_cast<size_t>(records), Range{0, 0});
    for (int32_t i = 0; i < records; ++i) {
        const DirEntry d = dir_entry_at(directory, i);
        if (d.kind != 0 && (!shared || d.group == pair.names.conversion_group))
            ranges[static_cast<size_t>(i)] = Range{d.offset, int64_t{d.offset} + d.stored_size};
    }
    if (!shared) ranges.push_back(Range{0, pair.names.dir_bytes});
    {
        for (int32_t i = 0; i < records; ++i) {
            Slot& s = slots[static_cast<size_t>(i)];
            if ((s.state != State::changed && s.state != State::added) || s.refused) continue;
            if (!place(s, data, ranges, static_cast<size_t>(i), kMaxArchiveField, s.file->host)) continue;
            // After a growth of the conversion archive the directory may
            // have moved with it.
            uint8_t* r = (shared ? control.result.data() : conversion.result.data()) + kDirEntrySize * i;
            if (s.state == State::added) r[0] = pair.names.conversion_group;
            put_be24(r + 1, s.offset);
            r[4] = s.kind;
            put_be24(r + 5, s.stored_size);
        }
    }

    // The proof: the result converted as varnex converts it. A result that
    // is the base needs none: the base's conversion was compared already.
    if (edited) {
        MemoryFiles result_files;
        result_files.add(control_path, control.output());
        result_files.add(conversion_path, conversion.output());
        reporter.clear();
        const RunContext result_run{reporter, result_files, nullptr, text_};
        ArchivePair result;
        result.control = control_path;
        result.conversion = conversion_path;
        result.control_group = pair.control_group;
        open_archive_pair(result_run, result, false);
        if (result.stage != PairStage::ready) {
            refuse(conversion_path, "varnex cannot convert the rebuilt archives: " +
                                        (result.stage == PairStage::no_palette
                                             ? std::string("no palette block among the control archive's records")
                                             : reporter.reason(text_)));
        } else {
            std::vector<bool> seen(static_cast<size_t>(records), false);
            walk_entries(conversion_entries(result_run, result), nullptr, [&](LoadedEntry& e) {
                const Slot& s = slots[static_cast<size_t>(e.index)];
                seen[static_cast<size_t>(e.index)] = true;
                const std::string name = s.file ? s.file->host : s.base_name;
                if (s.refused) {
                } else if (!s.expected()) {
                    refuse(e.name.empty() ? "record " + std::to_string(e.index) : e.name,
                           "varnex would convert a record that no file stands for");
                } else if (e.result == EntryResult::failed) {
                    refuse(name, "varnex cannot convert it: " + reporter.reason(text_));
                } else {
                    compare(s, e, palette_edited, name);
                }
                reporter.clear();
                return true;
            });
            for (int32_t i = 0; i < records; ++i) {
                const Slot& s = slots[static_cast<size_t>(i)];
                if (s.expected() && !s.refused && !seen[static_cast<size_t>(i)])
                    refuse(s.file ? s.file->host : s.base_name, "varnex would not convert its record");
            }
        }
    }

    std::vector<const Image*> outputs{&conversion};
    if (shared) outputs.insert(outputs.begin(), &control);
    return finish(outputs, slots);
}

int Packer::pack_data_file() {
    const std::string& data_path = options_.containers[0];
    Image data{data_path, {}, {}, {}};
    Image index{index_table_path(data_path, dos_), {}, {}, {}};
    if (!load_container(data) || !load_container(index)) return 1;

    CollectingReporter reporter;
    MemoryFiles base_files;
    base_files.add(data.dos_path, data.base.bytes());
    base_files.add(index.dos_path, index.base.bytes());
    const RunContext base_run{reporter, base_files, nullptr, text_};
    DataFile base;
    base.path = data_path;
    open_data_file(base_run, base);
    if (base.stage != DataStage::ready) {
        fail(data_path + ": varnex cannot convert the base: " +
             (base.stage == DataStage::no_palette ? "no palette block among its records" : reporter.reason(text_)));
        return 1;
    }
    const int32_t records = base.records;
    std::vector<Slot> slots(static_cast<size_t>(records));
    bool base_ok = true;
    walk_entries(data_file_entries(base_run, base), nullptr, [&](LoadedEntry& e) {
        if (e.result == EntryResult::failed) {
            fail(data_path + ": varnex cannot convert record " + std::to_string(e.index) + " of the base: " +
                 reporter.reason(text_));
            base_ok = false;
            return false;
        }
        if (is_unsafe_output_name(e.name)) {
            fail(data_path + ": varnex cannot write record " + std::to_string(e.index) + " of the base under its name " +
                 shown(e.name));
            base_ok = false;
            return false;
        }
        Slot& s = slots[static_cast<size_t>(e.index)];
        const uint8_t* r = base.index_table.data() + static_cast<size_t>(kIdxEntrySize) * static_cast<size_t>(e.index);
        s.in_base = true;
        s.base_name = e.name;
        s.base_output.assign(e.block.data(), e.block.data() + e.size);
        s.offset = static_cast<int32_t>(uint32_t{r[24]} | (uint32_t{r[25]} << 8) | (uint32_t{r[26]} << 16) |
                                        (uint32_t{r[27]} << 24));
        s.stored_size = index_entry_stored_size(base.index_table.data(), e.index);
        std::string name;
        std::string ext;
        index_entry_name(base.index_table.data(), e.index, name, ext);
        s.sprite_set = upper_ascii(ext) == ".SGN";
        return true;
    });
    if (!base_ok) return 1;
    if (!read_directory()) return 1;

    // varnex writes the records in order, each over any earlier file of the
    // same name but for case: the last record of a name is the one whose
    // file the directory holds.
    std::map<std::string, int32_t> last_of;
    for (int32_t i = 0; i < records; ++i)
        last_of[upper_ascii(host_name(slots[static_cast<size_t>(i)].base_name, text_))] = i;
    std::vector<Slot> added;
    std::set<std::string> added_names;
    for (const DirFile& f : files_) {
        if (const auto it = last_of.find(upper_ascii(f.host)); it != last_of.end()) {
            Slot& s = slots[static_cast<size_t>(it->second)];
            if (host_name(s.base_name, text_) != f.host) {
                refuse(f.host, "its name differs only in case from the record " + shown(s.base_name));
                continue;
            }
            s.file = &f;
            continue;
        }
        const std::optional<std::string> dos_name = dos_name_of(f.host, text_);
        if (!dos_name) {
            refuse(f.host, "its name has no form in the containers' character set");
            continue;
        }
        Slot s;
        s.file = &f;
        s.state = State::added;
        const size_t dot = dos_name->rfind('.');
        s.name_field = dot == std::string::npos ? *dos_name : dos_name->substr(0, dot);
        s.ext_field = dot == std::string::npos ? "" : dos_name->substr(dot + 1);
        // A sprite set comes from a record of extension SGN.
        if (s.ext_field == "KT2") {
            s.ext_field = "SGN";
            s.sprite_set = true;
        }
        const auto blank = [](const std::string& t) {
            return t.find(' ') != std::string::npos || t.find('\0') != std::string::npos;
        };
        if (s.name_field.size() > kNameField || s.ext_field.size() > kExtField || blank(s.name_field) ||
            blank(s.ext_field) || (dot != std::string::npos && s.ext_field.empty())) {
            refuse(*dos_name, "its name does not fit the index: at most 21 bytes, a full stop and at most 3 bytes, "
                              "without spaces");
            continue;
        }
        if (!added_names.insert(upper_ascii(f.host)).second) {
            refuse(f.host, "another new file has this name but for case, and varnex would write one over the other");
            continue;
        }
        added.push_back(std::move(s));
    }

    // Sprite sets find their palettes in the palette block of the result.
    Bytes palette(base.palette.data(), base.palette.data() + kPaletteBlockSize);
    Slot& palette_slot = slots[static_cast<size_t>(base.palette_record)];
    const bool palette_edited =
        palette_slot.file != nullptr && !std::ranges::equal(palette_slot.file->bytes(), palette_slot.base_output);
    if (palette_edited && palette_slot.file->bytes().size() == static_cast<size_t>(kPaletteBlockSize))
        palette.assign(palette_slot.file->bytes().begin(), palette_slot.file->bytes().end());
    for (Slot& s : slots) {
        if (s.file == nullptr) continue;
        if (std::ranges::equal(s.file->bytes(), s.base_output)) {
            s.state = State::unchanged;
            continue;
        }
        s.state = State::changed;
        encode(s, palette.data(), false, false);
    }
    for (Slot& s : added) encode(s, palette.data(), false, false);

    data.edit();
    index.edit();
    std::vector<Range> ranges;
    for (const Slot& s : slots) ranges.push_back(Range{s.offset, s.offset + std::max<int64_t>(s.stored_size, 0)});
    {
        for (int32_t i = 0; i < records; ++i) {
            Slot& s = slots[static_cast<size_t>(i)];
            if (s.state != State::changed || s.refused) continue;
            if (!place(s, data.result, ranges, static_cast<size_t>(i), kMaxDataField, s.file->host)) continue;
            uint8_t* r = index.result.data() + static_cast<size_t>(kIdxEntrySize) * static_cast<size_t>(i);
            put_le32(r + 24, s.offset);
            put_le32(r + 28, s.stored_size);
        }
        // New records go after the last whole one; a remainder the table
        // had is no record and gives way to them.
        if (!added.empty()) index.result.resize(static_cast<size_t>(records) * kIdxEntrySize);
        std::erase_if(added, [](const Slot& s) { return s.refused; });
        for (Slot& s : added) {
            if (!place(s, data.result, ranges, ranges.size(), kMaxDataField, s.file->host)) continue;
            uint8_t r[kIdxEntrySize];
            std::memset(r, ' ', kNameField + kExtField);
            std::memcpy(r, s.name_field.data(), s.name_field.size());
            std::memcpy(r + kNameField, s.ext_field.data(), s.ext_field.size());
            put_le32(r + 24, s.offset);
            put_le32(r + 28, s.stored_size);
            index.result.insert(index.result.end(), r, r + kIdxEntrySize);
        }
    }

    const int32_t base_records = records;
    std::erase_if(added, [](const Slot& s) { return s.refused; });
    for (Slot& s : added) slots.push_back(std::move(s));

    {
        MemoryFiles result_files;
        result_files.add(data.dos_path, data.result);
        result_files.add(index.dos_path, index.result);
        reporter.clear();
        const RunContext result_run{reporter, result_files, nullptr, text_};
        DataFile result;
        result.path = data_path;
        open_data_file(result_run, result);
        if (result.stage != DataStage::ready) {
            refuse(data_path, "varnex cannot convert the rebuilt data file: " +
                                  (result.stage == DataStage::no_palette
                                       ? std::string("no palette block among its records")
                                       : reporter.reason(text_)));
        } else if (result.records != static_cast<int32_t>(slots.size())) {
            refuse(index.dos_path, "the rebuilt index holds " + std::to_string(result.records) + " records, not " +
                                       std::to_string(slots.size()));
        } else {
            // Only the last record of a name leaves its file; the earlier
            // ones must still convert as they did.
            walk_entries(data_file_entries(result_run, result), nullptr, [&](LoadedEntry& e) {
                const Slot& s = slots[static_cast<size_t>(e.index)];
                const std::string name = s.file ? s.file->host : s.base_name;
                if (s.refused) {
                } else if (e.result == EntryResult::failed)
                    refuse(name, "varnex cannot convert it: " + reporter.reason(text_));
                else
                    compare(s, e, palette_edited && e.index < base_records, name);
                reporter.clear();
                return true;
            });
        }
    }
    return finish({&data, &index}, slots);
}

}  // namespace

int run_pack(const PackOptions& options, std::ostream& out, std::ostream& err) {
    Packer packer(options, out, err);
    return packer.run();
}

}  // namespace varnex
