#include "core/reels/ReelCaptureOrder.h"

#include "core/common/Text.h"

#include <algorithm>

namespace quillon::core {

std::vector<std::pair<AssetID, std::int64_t>> ReelCaptureOrder::order(std::vector<ClipInfo> clips) {
    std::stable_sort(clips.begin(), clips.end(), [](const ClipInfo& a, const ClipInfo& b) {
        if (a.captureDate.has_value() != b.captureDate.has_value()) return a.captureDate.has_value();
        if (a.captureDate && *a.captureDate != *b.captureDate) return *a.captureDate < *b.captureDate;
        if (a.timecodeMs.has_value() != b.timecodeMs.has_value()) return a.timecodeMs.has_value();
        if (a.timecodeMs && *a.timecodeMs != *b.timecodeMs) return *a.timecodeMs < *b.timecodeMs;
        if (const int c = text::naturalCompare(a.filename, b.filename); c != 0) return c < 0;
        return a.assetID.rawValue() < b.assetID.rawValue();
    });
    std::vector<std::pair<AssetID, std::int64_t>> out;
    out.reserve(clips.size());
    for (auto& c : clips)
        out.emplace_back(std::move(c.assetID), c.durationMs);
    return out;
}

} // namespace quillon::core
