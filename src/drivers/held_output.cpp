/*
 * Passes messages straight on, or queues them in order while holding. Positions count from the
 * start of the hold, shown items included, so a mark stays good while the queue shrinks: with 3
 * items told and show_to(2) done, one item is left and mark() still gives 3.
 */
#include "drivers/held_output.h"

#include "platform/console.h"

namespace varnex {

void HeldOutput::diagnostic(const Diagnostic& d) {
    if (holding_)
        items_.push_back(Item{Kind::diagnostic, d, nullptr, {}});
    else
        shown_.diagnostic(d);
}

void HeldOutput::notice(const Message& m) {
    // The queue keeps only the message's address, so the message must live until it is shown or
    // dropped; a diagnostic is copied.
    if (holding_)
        items_.push_back(Item{Kind::notice, {}, &m, {}});
    else
        shown_.notice(m);
}

void HeldOutput::prompt(const Message& m) {
    if (holding_)
        items_.push_back(Item{Kind::prompt, {}, &m, {}});
    else
        shown_.prompt(m);
}

void HeldOutput::text(std::string bytes) {
    if (holding_)
        items_.push_back(Item{Kind::text, {}, nullptr, std::move(bytes)});
    else
        console_out(bytes);
}

void HeldOutput::show(const Item& item) {
    switch (item.kind) {
        case Kind::diagnostic: shown_.diagnostic(item.diagnostic); break;
        case Kind::notice: shown_.notice(*item.message); break;
        case Kind::prompt: shown_.prompt(*item.message); break;
        case Kind::text: console_out(item.text); break;
    }
}

void HeldOutput::show_to(size_t mark) {
    for (; shown_count_ < mark && !items_.empty(); ++shown_count_) {
        show(items_.front());
        items_.pop_front();
    }
}

void HeldOutput::release() {
    show_to(mark());
    drop();
}

// The count returns to 0 with the queue, so marks taken before this call mean nothing in the next
// hold.
void HeldOutput::drop() {
    items_.clear();
    shown_count_ = 0;
    holding_ = false;
}

}  // namespace varnex
