#pragma once

#include <cstddef>
#include <functional>

namespace quillon::core {

// Whether a write goes to the primary index or to the member volume's index.
struct IndexWriteRouting {
    enum class Handle { primary, memberVolume };

    // primary exactly when the primary index is the member's index and is writable.
    static Handle decide(bool primaryIsMemberIndex, bool primaryIsReadOnly) {
        return primaryIsMemberIndex && !primaryIsReadOnly ? Handle::primary : Handle::memberVolume;
    }
};

} // namespace quillon::core
