#pragma once

#include "core/time/UnixTime.h"

#include <cstdint>

namespace quillon::index {

// One jersey number read in a clip.
struct NumberedSubjectRow {
    std::int64_t number = 0;
    double confidence = 0;
    std::int64_t framesSeen = 0;
    core::UnixTime detectedAt{};
    bool operator==(const NumberedSubjectRow&) const = default;
};

} // namespace quillon::index
