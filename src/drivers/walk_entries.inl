// The one walk over the records of an entry source.
#pragma once
#include <utility>

#include "base/heap.h"

namespace varnex {

template <class Visit>
bool walk_entries(const EntrySource& source, const HeapCheck* heap_check, Visit&& visit) {
    for (int32_t i = 0; i < source.records(); ++i) {
        const uint32_t figure_before = heap_check != nullptr ? free_heap_figure(heap_check->heap) : 0;
        if (!source.selected(i)) continue;
        bool go_on;
        {
            LoadedEntry entry = load_entry(source, i);
            go_on = visit(entry);
        }
        if (!go_on) return false;
        if (heap_check != nullptr && free_heap_figure(heap_check->heap) != figure_before)
            heap_check->reporter.notice(msg::heap_unmatch);
    }
    return true;
}

}  // namespace varnex
