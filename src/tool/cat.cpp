/*
 * Finds one entry of a container by its output name and hands its converted or stored bytes to
 * write. run_cat refuses a terminal first, then sends the whole inventory through a Finder, which
 * keeps the best match and a copy of its converted bytes. Only after that does it report
 * unreadable containers, a missing entry or a missing palette block. With raw, the match's offset
 * and stored size are used to read the container again.
 */
#include "tool/cat.h"

#include "base/folded_names.h"
#include "base/printable.h"
#include "containers/region_loader.h"
#include "diagnostics/english.h"
#include "drivers/inventory.h"
#include "base/block.h"
#include "platform/input_files.h"

namespace varnex {
namespace {

// The entry varnex's folder would hold under the name: the last one of
// that name, as a later file replaces an earlier one; spelled exactly,
// else in any case.
class Finder final : public InventoryVisitor {
public:
    // options is kept by reference and must outlive the Finder; the name is folded once here for
    // the comparison with the entries.
    Finder(const CatOptions& options) : options_(options), folded_(fold_name(options.name, options.text)) {}

    void head(const InventoryHead& h) override { head_ = h; }
    void entry(const InventoryEntry& e) override {
        if (e.control) return;
        // A damaged entry has no name to compare, so it is only counted, for the message when
        // nothing is found.
        if (e.outcome == EntryOutcome::damaged) {
            ++damaged;
            return;
        }
        const std::string host = host_name(e.name, options_.text);
        const bool exact = host == options_.name;
        if (!exact && fold_name(host, options_.text) != folded_) return;
        // An exact spelling beats a folded one, whether it comes before or after it; among equals
        // the last wins. Asked for a.bmp, the entries A.BMP, a.bmp, A.BMP give the second.
        if (!exact && found_exact) return;
        found_exact = found_exact || exact;
        found = e;
        // The content goes into bytes and the copy's written is emptied, so that the kept entry
        // only describes the record.
        bytes.assign(e.written.begin(), e.written.end());
        found->written = {};
    }

    const InventoryHead& head() const { return head_; }
    std::optional<InventoryEntry> found;
    bool found_exact = false;
    std::string bytes;
    int damaged = 0;

private:
    const CatOptions& options_;
    std::string folded_;
    InventoryHead head_;
};

}  // namespace

int run_cat(const CatOptions& options, bool terminal, std::ostream& err,
            const std::function<void(std::string_view)>& write) {
    const std::string shown = printable(options.containers.back(), options.text);
    if (terminal && !options.force) {
        err << "varnex-tool: standard output is a terminal: cat writes binary data only to a file or a pipe "
               "(--force writes it anyway)\n";
        return 1;
    }
    Heap heap;
    const Reading io{host_files(options.text), heap};
    Finder finder(options);
    take_inventory(io, options.text, options.containers, finder);
    const InventoryHead& head = finder.head();
    if (head.unreadable_reason != nullptr) {
        err << "varnex-tool: " << head.unreadable_reason;
        if (head.unreadable) err << ": " << english_text(*head.unreadable, options.text);
        err << "\n";
        return 1;
    }
    if (!finder.found) {
        err << "varnex-tool: " << shown << ": no entry is written as " << printable(options.name, options.text);
        if (finder.damaged > 0)
            err << "; " << finder.damaged << (finder.damaged == 1 ? " damaged entry has" : " damaged entries have")
                << " no name (varnex-tool test lists them)";
        err << "\n";
        return 1;
    }
    if (!options.raw) {
        if (head.palette_missing) {
            err << "varnex-tool: " << shown << ": no palette block: varnex converts none of its entries (--raw gives "
                   "the stored bytes)\n";
            return 1;
        }
        write(finder.bytes);
        return 0;
    }
    // The stored bytes, from the file that holds the record's data.
    const InventoryEntry& e = *finder.found;
    if (e.stored_size == 0) return 0;
    // The record's offset counts in the last container: CONV.xGK of a pair, or the one FILE.DAT.
    const Load region = load_file_region(io, options.containers.back(), e.stored_size, e.offset);
    if (region.failed()) {
        err << "varnex-tool: " << shown << ": record " << e.record << " cannot be read";
        if (region.diagnostic) err << ": " << english_text(*region.diagnostic, options.text);
        err << "\n";
        return 1;
    }
    write(std::string_view(reinterpret_cast<const char*>(region.block.data()), static_cast<size_t>(region.size)));
    return 0;
}

}  // namespace varnex
