/*
 * Lists the records of an archive pair or a data file without writing them. An OpenedInventory
 * opens the container and fills in the head; its walk then gives the visitor that head, followed
 * by one InventoryEntry per selected record, and adds each to a summary. Both kinds of container
 * share list_entries and differ only in how they open and in the directory details they add. A
 * damaged record becomes an entry with its diagnostic instead of ending the walk.
 */
#include "drivers/inventory.h"

#include "containers/archive.h"
#include "containers/data_file.h"
#include "drivers/archive_pair.h"
#include "drivers/container_mode.h"
#include "drivers/data_file_run.h"
#include "output/output_file.h"

namespace varnex {
namespace {

// Stored data counts as expanded when its loaded size differs from the size in the table: 100
// stored bytes that load as 250 are expanded, 100 that load as 100 are stored.
EntryOutcome outcome_of(EntryResult result, int32_t stored_size, int32_t size) {
    switch (result) {
        case EntryResult::sg_image: return EntryOutcome::sg_image;
        case EntryResult::sprite_set: return EntryOutcome::sprite_set;
        case EntryResult::stored: return size == stored_size ? EntryOutcome::stored : EntryOutcome::expanded;
        case EntryResult::failed: break;
    }
    return EntryOutcome::damaged;
}

// An entry as the walk met it, with its load's diagnostic.
InventoryEntry entry_of(LoadedEntry& e) {
    // Takes the diagnostic out of e when the load failed. Otherwise written only points into e's
    // block, so the result must be used before e goes.
    InventoryEntry out;
    out.record = e.index;
    out.stored_size = e.stored_size;
    out.outcome = outcome_of(e.result, e.stored_size, e.size);
    if (out.outcome != EntryOutcome::damaged) {
        out.name = e.name;
        out.written_size = e.size;
        out.looked_at = e.looked_at;
        if (!e.looked_at) out.written = std::span<const uint8_t>(e.block.data(), static_cast<size_t>(e.size));
        // varnex stops when the name would leave its output directory.
        if (is_unsafe_output_name(e.name)) {
            // The load itself succeeded, but the entry is turned into a damaged one here, which
            // also keeps its sizes out of the summary's byte counts.
            out.outcome = EntryOutcome::damaged;
            out.written = {};
            out.error = Diagnostic{&msg::unsafe_name, e.name, 0, 0, 0, nullptr};
        }
    } else {
        out.error = std::move(e.diagnostic);
    }
    return out;
}

// Every selected record of entries, damaged ones included, handed on with
// what describe adds (a record's kind and offset, and its group letter).
template <class Describe>
void list_entries(const EntrySource& entries, InventoryVisitor& visit, InventorySummary& summary,
                  Describe&& describe) {
    // The visitor returns true even for a damaged record, so the walk reaches the end. describe
    // runs before the entry is counted and handed on, so the visitor sees it complete.
    walk_entries(entries, nullptr, [&](LoadedEntry& e) {
        InventoryEntry entry = entry_of(e);
        describe(entry);
        summary.add(entry);
        visit.entry(entry);
        return true;
    });
}

// A pair opened as far as it goes, the head filled in; false when it cannot
// be read at all (nothing to walk).
bool open_pair(const Reading& io, TextMode text, InventoryHead& head, std::optional<ArchivePair>& opened) {
    const std::string& control = head.containers[0];
    uint8_t control_group = 0;
    container_mode(control, text, &control_group);
    const ArchivePair& pair =
        opened.emplace(open_archive_pair(io, text, control, head.containers[1], control_group, true));
    head.mode = pair.names.shared ? InventoryMode::shared : InventoryMode::pair;
    head.directory_bytes = pair.names.dir_bytes;

    // Shared ending for a directory that cannot be read: it keeps the pair's diagnostic and
    // withdraws the directory size set above, which has no meaning then.
    const auto unreadable = [&](const char* reason) {
        head.unreadable_reason = reason;
        head.unreadable = pair.diagnostic;
        head.directory_bytes.reset();
        return false;
    };
    switch (pair.stage) {
        case PairStage::bad_conversion_name:
            head.directory_bytes.reset();
            head.unreadable_reason = "the conversion archive's name has no extension letter";
            return false;
        case PairStage::no_control_directory: return unreadable("the control archive's directory cannot be read");
        case PairStage::no_conversion_directory:
            return unreadable("the conversion archive's directory cannot be read");
        // A missing palette does not stop the listing; only the stages above, which leave no
        // directory to walk, return false.
        case PairStage::palette_entry_failed:
        case PairStage::no_palette: head.palette_missing = true; break;
        case PairStage::ready: break;
    }
    // Record 0 is a valid place for the palette; -1 means that none was found. The name is built
    // for a stored result because the search accepts no other kind.
    if (pair.palette_record >= 0) {
        head.palette_record = pair.palette_record;
        // As varnex would name the palette's record, were the control archive converted.
        const PairNames control_names = pair_names(control, text).value_or(PairNames{});
        head.palette_name =
            archive_output_name(control_names, pair.search_entry.kind, pair.palette_record, EntryResult::stored);
    }
    return true;
}

void walk_pair(const Reading& io, const ArchivePair& pair, InventoryVisitor& visit, InventorySummary& summary) {
    if (pair.stage == PairStage::palette_entry_failed) {
        // The control archive's record at which the search failed comes
        // first: varnex stops there.
        InventoryEntry entry;
        // The outcome keeps its default, damaged. Marked as a control record, the entry raises the
        // damaged count but not the number of listed entries.
        entry.control = true;
        entry.record = pair.failed_record;
        entry.group = pair.control_group;
        entry.kind = pair.search_entry.kind;
        entry.offset = pair.search_entry.offset;
        entry.stored_size = pair.search_entry.stored_size;
        entry.error = pair.diagnostic;
        summary.add(entry);
        visit.entry(entry);
    }
    const ArchiveEntries entries = conversion_entries(io, pair);
    const uint8_t* directory = pair.walked_directory();
    const uint8_t group = pair.names.conversion_group;
    list_entries(entries, visit, summary, [&](InventoryEntry& entry) {
        // The loaded entry carries no kind or offset, so both are read again from the directory by
        // record number.
        const DirEntry d = dir_entry_at(directory, entry.record);
        entry.group = group;
        entry.kind = d.kind;
        entry.offset = d.offset;
    });
}

// Returns false only without an index table. When the palette search failed, the failing record is
// not added here, unlike in walk_pair: the walk over the same file meets it by itself.
bool open_data(const Reading& io, TextMode text, InventoryHead& head, std::optional<DataFile>& opened) {
    head.mode = InventoryMode::data;
    const DataFile& data = opened.emplace(open_data_file(io, text, head.containers[0]));
    switch (data.stage) {
        case DataStage::no_index:
            head.unreadable_reason = "the index table cannot be read";
            head.unreadable = data.diagnostic;
            return false;
        // The search walks the data file's own records: the one at which it
        // failed is the listing's first damaged entry.
        case DataStage::palette_entry_failed: head.palette_missing = true; break;
        case DataStage::no_palette: head.palette_missing = true; break;
        case DataStage::ready: break;
    }
    if (data.palette_record >= 0) {
        head.palette_record = data.palette_record;
        std::string name;
        std::string extension;
        index_entry_name(data.index_table.data(), data.palette_record, name, extension);
        // The palette is stored data, so it keeps the extension from the index table, as
        // DataFileEntries::output_name would give it.
        head.palette_name = name + extension;
    }
    return true;
}

void walk_data(const Reading& io, const DataFile& data, InventoryVisitor& visit, InventorySummary& summary) {
    const uint8_t* table = data.index_table.data();
    list_entries(data_file_entries(io, data), visit, summary,
                 [&](InventoryEntry& entry) { entry.offset = index_entry_offset(table, entry.record); });
}

// Asks only which records are selected and loads none, so it can give a total before the walk.
long long selected_records(const EntrySource& entries) {
    long long n = 0;
    for (int32_t i = 0; i < entries.records(); ++i) n += entries.selected(i) ? 1 : 0;
    return n;
}

// Keeps every entry, for the whole inventory at once.
class Collector final : public InventoryVisitor {
public:
    explicit Collector(Inventory& inv) : inv_(inv) {}
    // Assigns only the InventoryHead part of the inventory; the entries are left as they are.
    void head(const InventoryHead& head) override { static_cast<InventoryHead&>(inv_) = head; }
    void entry(const InventoryEntry& e) override {
        inv_.entries.push_back(e);
        // The copied span still points into the block of the record being visited, which does not
        // outlive the visit, so it is emptied in the kept copy.
        inv_.entries.back().written = {};
    }

private:
    Inventory& inv_;
};

}  // namespace

// Example: a failed control record, a good entry of 100 stored and 250 written bytes, and a
// damaged entry give entries 2, damaged 2, stored_bytes 100 and written_bytes 250.
void InventorySummary::add(const InventoryEntry& e) {
    const bool is_damaged = e.outcome == EntryOutcome::damaged;
    if (is_damaged) ++damaged;
    // A control archive's record is no entry of the listed container.
    if (e.control) return;
    ++entries;
    if (is_damaged) return;
    stored_bytes += e.stored_size;
    written_bytes += e.written_size;
}

InventorySummary Inventory::summary() const {
    InventorySummary s;
    for (const InventoryEntry& e : entries) s.add(e);
    return s;
}

OpenedInventory::OpenedInventory(const Reading& io, TextMode text, const std::vector<std::string>& words)
    : io_(io) {
    // Set before opening, since open_pair and open_data take their paths from the head. With a
    // word count other than 1 or 2 nothing is opened, and walkable_ stays false.
    head_.containers = words;
    // The palette search keeps the block it finds.
    const Reading whole{io.files, io.heap};
    if (words.size() == 2)
        walkable_ = open_pair(whole, text, head_, pair_);
    else if (words.size() == 1)
        walkable_ = open_data(whole, text, head_, data_);
}

OpenedInventory::~OpenedInventory() = default;

long long OpenedInventory::entries() const {
    if (!walkable_) return 0;
    // Which optional is filled tells the kind of container. Being walkable guarantees that one of
    // them is.
    return pair_ ? selected_records(conversion_entries(io_, *pair_)) : selected_records(data_file_entries(io_, *data_));
}

InventorySummary OpenedInventory::walk(InventoryVisitor& visit, const InputFiles* files) {
    InventorySummary summary;
    // The head goes out even when the container cannot be read, so the visitor still learns the
    // reason; the summary is then all zeros.
    visit.head(head_);
    if (!walkable_) return summary;
    // Only the file access can be replaced; heap and mode stay those given at opening, so a
    // listing walk remains one.
    const Reading io{files != nullptr ? *files : io_.files, io_.heap, io_.mode};
    if (pair_)
        walk_pair(io, *pair_, visit, summary);
    else
        walk_data(io, *data_, visit, summary);
    return summary;
}

InventorySummary take_inventory(const Reading& io, TextMode text, const std::vector<std::string>& words,
                                InventoryVisitor& visit) {
    OpenedInventory opened(io, text, words);
    return opened.walk(visit);
}

Inventory take_inventory(const Reading& io, TextMode text, const std::vector<std::string>& words) {
    Inventory inv;
    Collector collect(inv);
    // The returned summary is not kept, because Inventory::summary works it out again from the
    // collected entries.
    take_inventory(io, text, words, collect);
    return inv;
}

}  // namespace varnex
