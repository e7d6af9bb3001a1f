// The one walk over the records of an entry source.
#pragma once
#include <utility>

#include "platform/heap.h"

namespace varnex {

template <class Visit>
bool walk_entries(const EntrySource& source, Reporter* heap_warnings, Visit&& visit) {
    for (int32_t i = 0; i < source.records(); ++i) {
        const uint32_t figure_before = free_heap_figure();
        if (!source.selected(i)) continue;
        bool go_on;
        {
            LoadedEntry entry = load_entry(source, i);
            go_on = visit(entry);
        }
        if (!go_on) return false;
        if (heap_warnings != nullptr && free_heap_figure() != figure_before) heap_warnings->notice(msg::heap_unmatch);
    }
    return true;
}

}  // namespace varnex
