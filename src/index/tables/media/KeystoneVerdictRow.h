#pragma once

#include "core/time/UnixTime.h"
#include "core/timeline/KeystoneVerdict.h"

#include <optional>
#include <string>

namespace quillon::index {

// An edited-master verdict stored for a content key under one scene-detection parameter token, with the
// admission facts of its pass.
struct KeystoneVerdictRow {
    std::string contentKey;
    std::string paramsToken;
    core::KeystoneVerdict verdict;
    std::optional<double> bitsPerSecond;
    core::KeystoneCostClass costClass = core::KeystoneCostClass::unknown;
    core::UnixTime decidedAt{};
    bool operator==(const KeystoneVerdictRow&) const = default;
};

} // namespace quillon::index
