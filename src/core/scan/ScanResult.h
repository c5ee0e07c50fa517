#pragma once

#include "core/media/MediaAsset.h"
#include "core/scan/ScanReadFailure.h"

#include <cstdint>
#include <vector>

namespace quillon::core {

// What a blocking folder walk found.
struct ScanResult {
    std::vector<MediaAsset> assets;               // in walk order
    std::int64_t skipped = 0;                     // entries read that were neither folders nor records
    std::int64_t totalBytes = 0;                  // sum of the assets' sizes
    std::vector<ScanReadFailure> incompleteReads; // in the order they happened
};

} // namespace quillon::core
