#pragma once

#include "core/library/SortField.h"

#include <algorithm>
#include <vector>

namespace quillon::core {

// The rules that make the project's own order the grid's sort while a project is open.
struct ProjectSortPolicy {
    // projectOrder while a project is active and no explicit choice was made for it; else the stored field.
    static SortField effectiveField(SortField stored, bool hasExplicitChoice, bool projectActive) {
        return projectActive && !hasExplicitChoice ? SortField::projectOrder : stored;
    }
    // The list unchanged when ascending, else reversed.
    template <class T> static std::vector<T> projectOrdered(std::vector<T> items, bool ascending) {
        if (!ascending) std::reverse(items.begin(), items.end());
        return items;
    }
    // Reordering clips by hand first switches the sort to the project's order.
    static bool moveNeedsProjectOrderSwitch(SortField effectiveField) {
        return effectiveField != SortField::projectOrder;
    }
    // Every field in menu order; projectOrder only while a project is active or when it is stored.
    static std::vector<SortField> menuFields(bool projectActive, SortField stored) {
        std::vector<SortField> out;
        for (SortField f : allSortFields)
            if (f != SortField::projectOrder || projectActive || stored == SortField::projectOrder)
                out.push_back(f);
        return out;
    }
};

} // namespace quillon::core
