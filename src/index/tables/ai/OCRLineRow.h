#pragma once

#include "core/models/ArtifactTier.h"
#include "core/time/UnixTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::index {

// One line of text read on screen in a clip: a row of `ocr_text`.
struct OCRLineRow {
    std::string text;
    double confidence = 0;
    std::int64_t tMs = 0;
    std::int64_t framesSeen = 0;
    core::UnixTime detectedAt{};
    core::ArtifactTier tier = core::ArtifactTier::onDeviceModel;
    std::optional<std::string> engine;
    bool operator==(const OCRLineRow&) const = default;
};

} // namespace quillon::index
