// What a run says while files written ahead wait for their names: kept in
// order, shown up to a mark once the files before the mark are named, or
// dropped when the run stops before it (a run that writes one file at a
// time would never have said it).
#pragma once
#include <cstddef>
#include <deque>
#include <string>

#include "diagnostics/reporter.h"

namespace varnex {

class HeldOutput final : public Reporter {
public:
    explicit HeldOutput(Reporter& shown) : shown_(shown) {}

    void diagnostic(const Diagnostic& d) override;
    void notice(const Message& m) override;
    void prompt(const Message& m) override;
    // Text for standard output (a progress line).
    void text(std::string bytes);

    // Where it shows what it is told: the console, or while holding its
    // own list.
    Reporter& shown() { return shown_; }
    void hold() { holding_ = true; }
    bool holding() const { return holding_; }
    // The position after what was told so far.
    size_t mark() const { return shown_count_ + items_.size(); }
    // Shows what was told before the mark and is not shown yet.
    void show_to(size_t mark);
    // Shows the rest, and shows what comes from now on at once.
    void release();
    // Forgets what is not shown yet, and shows what comes at once.
    void drop();

private:
    enum class Kind { diagnostic, notice, prompt, text };
    struct Item {
        Kind kind;
        Diagnostic diagnostic;
        const Message* message;
        std::string text;
    };
    void show(const Item& item);

    Reporter& shown_;
    bool holding_ = false;
    std::deque<Item> items_;  // what is not shown yet, each let go once shown
    size_t shown_count_ = 0;  // items shown since holding began
};

}  // namespace varnex
