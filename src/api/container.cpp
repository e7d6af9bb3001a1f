// The library's containers over the drivers: the inventory that the tool
// lists, the loads that the conversion makes, and pack's steps in memory.
// Each container is a run of its own, with its own heap; its calls take
// turns under its own lock, so that one container may be used from
// several threads too.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/folded_names.h"
#include "base/path_rule.h"
#include "base/printable.h"
#include "containers/entry_stream.h"
#include "diagnostics/english.h"
#include "drivers/archive_pair.h"
#include "drivers/container_mode.h"
#include "drivers/data_file_run.h"
#include "drivers/inventory.h"
#include "drivers/inventory_texts.h"
#include "pack/finding_text.h"
#include "pack/memory_files.h"
#include "pack/pack.h"
#include "platform/host_path.h"
#include "platform/huge_pages.h"
#include "platform/input_files.h"
#include "platform/text.h"
#include "varnex/varnex.h"

namespace varnex {
namespace {

// A diagnostic in English, as UTF-8.
std::string english(const Diagnostic& d, TextMode mode) { return utf8_of_text(english_text(d, mode), mode); }

TextMode mode_of(Texts texts) { return texts == Texts::shift_jis ? TextMode::bytes : TextMode::utf8; }

Entry public_entry(const InventoryEntry& e, bool archives, TextMode mode) {
    Entry out;
    out.record = e.record;
    if (archives) {
        out.group = record_byte_text(static_cast<uint8_t>(group_letter(e.group)));
        out.kind = record_byte_text(e.kind);
        out.kind_byte = e.kind;
    }
    out.offset = e.offset;
    out.stored_size = e.stored_size;
    out.result = outcome_name(e.outcome);
    if (e.outcome == EntryOutcome::damaged) {
        // As the tool's JSON gives it: in Shift-JIS mode its words from the
        // caller are Shift-JIS.
        out.error = utf8_of_text(entry_error_text(e, mode), mode);
    } else {
        out.name = utf8_text(e.name);
        out.name_bytes = e.name;
        out.written_size = e.written_size;
    }
    return out;
}

const char* mode_name(InventoryMode mode) {
    switch (mode) {
        case InventoryMode::pair: return "pair";
        case InventoryMode::shared: return "shared";
        case InventoryMode::data: return "data";
    }
    return "pair";
}

// pack's files, held by the caller's map under their host names.
class MapReader final : public DirReader {
public:
    explicit MapReader(const std::map<std::string, std::vector<uint8_t>>& files) : files_(files) {}
    std::optional<Bytes> read(const DirFile& file, std::string&) const override { return files_.at(file.host); }
    bool holds(const DirFile& file, std::span<const uint8_t> bytes) const override {
        return std::ranges::equal(files_.at(file.host), bytes);
    }

private:
    const std::map<std::string, std::vector<uint8_t>>& files_;
};

// Memory for into-style calls: the vector, sized to what is asked.
std::function<void*(size_t)> filling(std::vector<uint8_t>& bytes) {
    return [&bytes](size_t size) -> void* {
        bytes.resize(size);
        return bytes.data();
    };
}

// count bytes of the input from its position, read straight into
// into(count); false when they come back short.
bool read_into_callers(ByteSource& input, size_t count, const std::function<void*(size_t)>& into) {
    auto* dst = static_cast<uint8_t*>(into(count));
    // Large pages under a large destination, as copy_bytes gives them.
    if (count > 0) advise_huge_pages(dst, count);
    return input.read(dst, count) == count;
}

// A whole file of the run, as its loaders would read it; none when it
// cannot be read whole.
std::optional<Bytes> whole_file(const InputFiles& files, const std::string& word) {
    const int64_t size = files.size_of(word);
    if (size < 0) return std::nullopt;
    std::unique_ptr<ByteSource> source = files.open(word);
    if (!source) return std::nullopt;
    Bytes bytes(static_cast<size_t>(size));
    if (source->read(bytes.data(), bytes.size()) != bytes.size() || source->failed()) return std::nullopt;
    return bytes;
}

}  // namespace

// Where an entry lies, as the drivers listed it: what a later read needs.
struct Listed {
    int32_t record = 0;
    int32_t offset = 0;
    int32_t stored_size = 0;
    bool control = false;    // a record of the control archive
    bool looked_at = false;  // stored data the listing did not load
};

struct Container::State {
    // Declared first: every block of the members below comes from it.
    Heap heap{kHeapBudget, advise_huge_pages};
    mutable std::mutex lock;  // one call at a time

    TextMode text = TextMode::utf8;
    // The words the drivers take (varnex's command-line forms), the index
    // table's beside a data file's.
    std::vector<std::string> words;
    std::string index_word;
    std::vector<std::string> names;  // the containers' file names, which pack's outputs take
    uint8_t control_group = 0;

    // From memory: the bytes, and the files named by the words.
    std::vector<File> held;
    MemoryFiles memory;
    // From the disk: the host's files, held open from the opening on.
    std::unique_ptr<InputFiles> kept;
    const InputFiles* files = nullptr;

    std::string mode;
    std::vector<std::string> containers;
    std::optional<int32_t> directory_bytes;
    std::optional<Palette> palette;
    std::vector<Entry> entries;
    std::vector<Listed> inventory;  // the same entries as the drivers gave them

    // The containers opened for loads, at the first read; the entries read
    // the opened blocks, so they go first.
    ArchivePair pair;
    DataFile data;
    std::unique_ptr<EntrySource> source;

    Reading reading() { return Reading{*files, heap}; }
    bool archives() const { return words.size() == 2; }
    // The file that holds an entry's stored bytes: a control archive's
    // record lies in the control archive; the others in the conversion
    // archive or the data file.
    const std::string& word_of(const Listed& e) const {
        return archives() && !e.control ? words[1] : words[0];
    }

    size_t index_of(const Entry& e) const {
        if (!entries.empty() && &e >= entries.data() && &e < entries.data() + entries.size())
            return static_cast<size_t>(&e - entries.data());
        // A copy: the entry with its record, place and result (a control
        // archive's record may share its number with one of the walk).
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& x = entries[i];
            if (x.record == e.record && x.offset == e.offset && x.stored_size == e.stored_size && x.result == e.result)
                return i;
        }
        throw Error("no entry of these containers is record " + std::to_string(e.record) + " at offset " +
                    std::to_string(e.offset));
    }

    // Reads an entry under the lock: stored data that the listing looked at
    // straight into into(size), returning false; else its conversion,
    // loaded anew and handed to loaded, returning true. Error when it is
    // damaged or no longer loads.
    bool read_entry(const Entry& entry, const std::function<void*(size_t)>& into,
                    const std::function<void(std::span<const uint8_t>)>& loaded);

    const EntrySource& entry_source() {
        if (source) return *source;
        if (archives()) {
            pair = open_archive_pair(reading(), text, words[0], words[1], control_group, true);
            source = std::make_unique<ArchiveEntries>(conversion_entries(reading(), pair));
        } else {
            data = open_data_file(reading(), text, words[0]);
            source = std::make_unique<DataFileEntries>(data_file_entries(reading(), data));
        }
        return *source;
    }
};

bool Container::State::read_entry(const Entry& entry, const std::function<void*(size_t)>& into,
                                  const std::function<void(std::span<const uint8_t>)>& loaded) {
    const size_t i = index_of(entry);
    if (entries[i].damaged()) throw Error(entries[i].error.value_or("damaged"));
    const std::lock_guard<std::mutex> hold(lock);
    // The containers changed since they were listed.
    const auto no_longer_loads = [&](const std::optional<Diagnostic>& why) {
        return Error("the entry no longer loads" + (why ? ": " + english(*why, text) : std::string()));
    };
    const Listed& listed = inventory[i];
    if (listed.looked_at) {
        // What varnex writes is the stored bytes: read once, where the
        // caller wants them.
        EntryStream in(*files);
        if (auto why = in.open(word_of(listed))) throw no_longer_loads(why);
        if (auto why = in.seek(listed.offset)) throw no_longer_loads(why);
        if (!read_into_callers(in.input(), static_cast<size_t>(listed.stored_size), into))
            throw no_longer_loads(diagnostic_of(msg::block_read_failed));
        return false;
    }
    const LoadedEntry load = load_entry(entry_source(), listed.record);
    if (load.failed()) throw no_longer_loads(load.diagnostic);
    loaded(std::span<const uint8_t>(load.block.data(), static_cast<size_t>(load.size)));
    return true;
}

// The inventory as the walk hands it on, each entry with its loaded bytes
// to the caller's visit.
class Container::Taken final : public InventoryVisitor {
public:
    Taken(State& s, const EntryBytes& each) : s_(s), each_(each) {}
    void head(const InventoryHead& head) override { head_ = head; }
    void entry(const InventoryEntry& e) override {
        s_.entries.push_back(public_entry(e, s_.archives(), s_.text));
        s_.inventory.push_back(Listed{e.record, e.offset, e.stored_size, e.control, e.looked_at});
        if (each_) {
            const bool damaged = e.outcome == EntryOutcome::damaged;
            each_(s_.entries.back(), damaged ? std::span<const uint8_t>() : e.written);
        }
    }
    InventoryHead head_;

private:
    State& s_;
    const EntryBytes& each_;
};

// Checks the words, then takes the inventory that the tool lists: its
// stored data loaded only when each asks for every entry's bytes.
Container Container::opened(std::unique_ptr<State> s, const EntryBytes& each, Loads loads) {
    // The host's calls would take such a path only up to the NUL: another file.
    for (const std::string& word : s->words)
        if (word.find('\0') != std::string::npos) throw Error("a container's name holds a NUL byte");
    std::string why;
    if (!container_words_fit(s->words, s->text, why)) throw Error(utf8_of_text(why, s->text));
    container_mode(s->words[0], s->text, &s->control_group);
    if (!s->archives()) s->index_word = index_table_path(s->words[0], s->text);

    Taken taken(*s, each);
    const LoadMode mode = each && loads == Loads::every_entry ? LoadMode::whole : LoadMode::listing;
    OpenedInventory inventory(Reading{*s->files, s->heap, mode}, s->text, s->words);
    const auto count = static_cast<size_t>(inventory.entries());
    s->entries.reserve(count);
    s->inventory.reserve(count);
    inventory.walk(taken);
    const InventoryHead& head = taken.head_;
    if (head.unreadable_reason != nullptr) {
        std::string why = head.unreadable_reason;
        if (head.unreadable) why += ": " + english(*head.unreadable, s->text);
        throw Error(why);
    }
    s->mode = mode_name(head.mode);
    for (const std::string& word : head.containers) s->containers.push_back(utf8_of_text(word, s->text));
    s->directory_bytes = head.directory_bytes;
    if (head.palette_record) s->palette = Palette{*head.palette_record, utf8_text(head.palette_name)};
    return Container(std::move(s));
}

Container::Container(std::unique_ptr<State> state) : state_(std::move(state)) {}
Container::Container(Container&&) noexcept = default;
Container& Container::operator=(Container&&) noexcept = default;
Container::~Container() = default;

Container Container::open(const std::string& control, const std::string& conversion, Texts texts,
                          const EntryBytes& each, Loads loads) {
    auto s = std::make_unique<State>();
    s->text = mode_of(texts);
    s->words = {control, conversion};
    s->kept = host_files(s->text).held_open();
    s->files = s->kept ? s->kept.get() : &host_files(s->text);
    for (const std::string& word : s->words)
        s->names.emplace_back(file_name_part(host_path(word, s->text), s->text));
    return opened(std::move(s), each, loads);
}

Container Container::open(const std::string& data_file, Texts texts, const EntryBytes& each, Loads loads) {
    auto s = std::make_unique<State>();
    s->text = mode_of(texts);
    s->words = {data_file};
    s->kept = host_files(s->text).held_open();
    s->files = s->kept ? s->kept.get() : &host_files(s->text);
    s->names.emplace_back(file_name_part(host_path(data_file, s->text), s->text));
    s->names.emplace_back(file_name_part(host_path(index_table_path(data_file, s->text), s->text), s->text));
    return opened(std::move(s), each, loads);
}

Container Container::open_memory(File first, File second, Texts texts, const EntryBytes& each, Loads loads) {
    auto s = std::make_unique<State>();
    s->text = mode_of(texts);
    if (container_mode(first.name, s->text) == ContainerMode::data_file) {
        s->words = {first.name};
        // The index table goes under the name the drivers form beside the
        // data file, whatever it was called.
        s->names = {first.name, index_table_path(first.name, s->text)};
    } else {
        s->words = {first.name, second.name};
        s->names = s->words;
    }
    s->memory.add(s->names[0], first.bytes);
    s->memory.add(s->names[1], second.bytes);
    s->held.push_back(std::move(first));
    s->held.push_back(std::move(second));
    s->files = &s->memory;
    return opened(std::move(s), each, loads);
}

const std::string& Container::mode() const { return state_->mode; }
const std::vector<std::string>& Container::containers() const { return state_->containers; }
std::optional<int32_t> Container::directory_bytes() const { return state_->directory_bytes; }
const std::optional<Palette>& Container::palette() const { return state_->palette; }
const std::vector<Entry>& Container::entries() const { return state_->entries; }

const Entry* Container::find(std::string_view name) const {
    // A UTF-8 name is looked up by its DOS bytes too.
    const std::string as_bytes = fold_name(name);
    const std::optional<std::string> dos = dos_name_of(name, TextMode::utf8);
    const std::string as_utf8 = dos ? fold_name(*dos) : std::string();
    for (const Entry& e : state_->entries) {
        if (!e.name_bytes) continue;
        const std::string key = fold_name(*e.name_bytes);
        if (key == as_bytes || (dos && key == as_utf8)) return &e;
    }
    return nullptr;
}

std::vector<uint8_t> Container::read(const Entry& entry) const {
    std::vector<uint8_t> out;
    read_into(entry, filling(out));
    return out;
}

void Container::read(const Entry& entry, const std::function<void(std::span<const uint8_t>)>& take) const {
    std::vector<uint8_t> stored;
    if (!state_->read_entry(entry, filling(stored), take)) take(stored);
}

void Container::read_into(const Entry& entry, const std::function<void*(size_t)>& into) const {
    state_->read_entry(entry, into, [&](std::span<const uint8_t> bytes) { copy_bytes(bytes, into(bytes.size())); });
}

std::vector<uint8_t> Container::raw(const Entry& entry) const {
    std::vector<uint8_t> bytes;
    raw(entry, filling(bytes));
    return bytes;
}

void Container::raw(const Entry& entry, const std::function<void*(size_t)>& into) const {
    State& s = *state_;
    const size_t i = s.index_of(entry);
    const Listed& e = s.inventory[i];
    const std::string& word = s.word_of(e);
    const std::lock_guard<std::mutex> hold(s.lock);
    const int64_t size = s.files->size_of(word);
    if (e.offset < 0 || e.stored_size < 0 || size < 0 || e.offset > size || e.stored_size > size - e.offset)
        throw Error("the entry's stored bytes lie outside its container");
    std::unique_ptr<ByteSource> source = s.files->open(word);
    if (!source || !source->seek(e.offset)) throw Error("the entry's stored bytes cannot be read");
    if (!read_into_callers(*source, static_cast<size_t>(e.stored_size), into))
        throw Error("the entry's stored bytes cannot be read");
}

std::vector<Entry> Container::test() const {
    std::vector<Entry> damaged;
    for (const Entry& e : state_->entries)
        if (e.damaged()) damaged.push_back(e);
    return damaged;
}

bool Container::sound() const { return state_->palette && test().empty(); }

PackResult Container::pack(const std::map<std::string, std::vector<uint8_t>>& files) const {
    const State& s = *state_;
    PackInput input;
    input.text = s.text;
    input.mode = s.mode == "data" ? PackMode::data : s.mode == "shared" ? PackMode::shared : PackMode::pair;
    input.control_group = s.control_group;
    PackResult result;
    const std::lock_guard<std::mutex> hold(s.lock);
    if (s.archives() && s.words[0] == s.words[1]) {
        result.failure = "the control and the conversion archive are one file: pack takes two";
        return result;
    }
    if (s.archives() && s.names[0] == s.names[1]) {
        result.failure = "the control and the conversion archive have one name, " + utf8_of_text(s.names[0], s.text) +
                         ": their outputs would take one file";
        return result;
    }
    std::vector<std::string> words = s.words;
    if (!s.archives()) words.push_back(s.index_word);
    for (size_t k = 0; k < words.size(); ++k) {
        BaseContainer c;
        c.word = words[k];
        c.name = s.names[k];
        c.written = !(input.mode == PackMode::pair && k == 0);
        std::optional<Bytes> bytes = whole_file(*s.files, words[k]);
        if (!bytes) {
            result.failure = utf8_of_text(printable(words[k], s.text), s.text) + ": the file cannot be read whole";
            return result;
        }
        c.bytes = std::move(*bytes);
        input.base.push_back(std::move(c));
    }
    const MapReader reader(files);
    input.reader = &reader;
    for (const auto& [name, bytes] : files)
        input.files.push_back(DirFile{name, dos_name_of(name, s.text), ListedType::regular,
                                      static_cast<int64_t>(bytes.size())});

    // pack's conversions take a heap of their own, as the tool's pack does.
    Heap pack_heap(kHeapBudget, advise_huge_pages);
    std::vector<Bytes> rebuilt;
    const PackOutcome outcome = pack_in_memory(pack_heap, input, rebuilt);
    const auto text = [&](const Finding& f) { return utf8_of_text(finding_text(f, s.text), s.text); };
    for (const Finding& f : outcome.warnings) result.warnings.push_back(text(f));
    for (const Finding& f : outcome.refusals) result.refusals.push_back(text(f));
    if (outcome.failure) result.failure = text(*outcome.failure);
    if (!outcome.summary) {
        // Refused or stopped: nothing is made.
        if (result.refusals.empty() && !result.failure) result.failure = "pack did not prove the result";
        return result;
    }
    const PackSummary& sum = *outcome.summary;
    result.unchanged = sum.unchanged;
    result.changed = sum.changed;
    result.added = sum.added;
    result.kept = sum.kept;
    result.ignored = sum.ignored;
    result.bytes_before = sum.before;
    result.bytes_after = sum.after;
    for (size_t k = 0; k < input.base.size(); ++k) {
        if (!input.base[k].written) continue;
        Bytes& bytes = k < rebuilt.size() && !rebuilt[k].empty() ? rebuilt[k] : input.base[k].bytes;
        result.containers[utf8_of_text(input.base[k].name, s.text)] = std::move(bytes);
    }
    return result;
}

void copy_bytes(std::span<const uint8_t> bytes, void* into) {
    if (bytes.empty()) return;
    advise_huge_pages(into, bytes.size());
    std::memcpy(into, bytes.data(), bytes.size());
}

const char* version() { return VARNEX_VERSION; }

}  // namespace varnex
