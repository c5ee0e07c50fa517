#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// What binning a clip would take out of the library.
struct BinReferenceReport {
    std::vector<std::string> projectNames;
    std::int64_t confirmedSubjects = 0;
    std::int64_t logFields = 0;
    std::int64_t markers = 0;
    std::int64_t tags = 0;
    bool hasTranscript = false;
    bool hasNotes = false;
    std::int64_t aiAnalyses = 0;
    std::optional<std::int64_t> rating;
    std::optional<std::int64_t> reviewFlag;
    std::optional<std::int64_t> sizeBytes;

    bool operator==(const BinReferenceReport&) const = default;
};

} // namespace quillon::core
