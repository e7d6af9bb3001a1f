/*
 * Runs the steps over one PackWork in a fixed order: survey, match, lay out, prove. Each later
 * step works on the slots the earlier ones filled, so none of them runs when the survey fails.
 * What the steps recorded is then moved into the outcome, and the summary and the rebuilt bytes
 * are handed out only when no failure or refusal was recorded.
 */
#include "pack/pack.h"
#include "pack/steps.h"

namespace varnex {
namespace {

PackSummary summary_of(const PackWork& work) {
    PackSummary s;
    for (const Slot& slot : work.slots) {
        // A record the walk of the base did not reach counts only when a file was added for it.
        if (!slot.in_base && slot.state != SlotState::added) continue;
        switch (slot.state) {
            case SlotState::kept:
                ++s.kept;
                if (slot.damaged) ++s.damaged;
                break;
            case SlotState::unchanged: ++s.unchanged; break;
            case SlotState::changed: ++s.changed; break;
            case SlotState::added: ++s.added; break;
            case SlotState::refused: break;
        }
    }
    s.ignored = work.ignored;
    for (size_t k = 0; k < work.input.base.size(); ++k) {
        // Containers that pack does not write are left out of both sums, so before and after
        // measure the same set.
        if (!work.input.base[k].written) continue;
        s.before += static_cast<int64_t>(work.input.base[k].bytes.size());
        s.after += static_cast<int64_t>(work.result_bytes(k).size());
    }
    return s;
}

}  // namespace

PackOutcome pack_in_memory(Heap& heap, const PackInput& input, std::vector<Bytes>& rebuilt) {
    PackWork work{input, heap};
    PackOutcome outcome;
    outcome.text = input.text;
    rebuilt.clear();
    if (survey_base(work)) {
        match_files(work);
        lay_out(work);
        prove(work);
    }
    outcome.warnings = std::move(work.warnings);
    outcome.refusals = std::move(work.refusals);
    outcome.failure = std::move(work.failure);
    // The edits are told beside any refusal (status lists them all); only
    // a proven result has a summary, which pack's lines wait for.
    for (const Slot& s : work.slots)
        if (s.edited())
            outcome.changes.push_back(PackChange{input.files[static_cast<size_t>(s.file)].subject(),
                                                 s.state == SlotState::added, s.stored_size, s.offset, s.in_place});
    if (outcome.failure || !outcome.refusals.empty()) return outcome;
    for (const Slot& s : work.slots)
        if (s.damaged && s.state == SlotState::kept)
            outcome.kept_damaged.push_back(finding(record_subject(s.record),
                                                   "damaged, kept as the base stores it", {},
                                                   s.damage));
    // Must come before the move below, since the sizes are read through work.
    outcome.summary = summary_of(work);
    rebuilt = std::move(work.result);
    // Gives rebuilt one element for each base container, so callers can index it as they index
    // input.base.
    rebuilt.resize(input.base.size());
    return outcome;
}

}  // namespace varnex
