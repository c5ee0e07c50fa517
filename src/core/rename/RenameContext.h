#pragma once

#include "core/time/UnixTime.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// Everything a file-name template may write for one file. A plain value: a changed context is a new
// copy made by one of the with…() operations. Lists are never absent (empty stands for none),
// `logFields` holds no empty lists.
struct RenameContext {
    std::filesystem::path originalURL;        // the file being named
    std::optional<UnixTime> captureDate;      // none: date and time tokens format the current time
    std::optional<std::string> cameraModel;
    std::optional<std::string> reel;
    std::optional<std::string> scene;         // none: the scene token falls back to the "scene" log field
    std::optional<std::string> shot;          // none: the shot token falls back to the "shot" log field
    std::optional<std::int64_t> take;         // the review verdict: 1 flagged, -1 rejected
    std::vector<std::string> tags;
    std::optional<std::int64_t> rating;
    std::optional<std::string> colorLabel;
    std::optional<std::string> title;
    std::optional<std::string> contentKey;
    std::optional<std::string> action;
    std::vector<std::string> players;
    std::optional<std::string> note;
    std::optional<std::string> aiDescription;
    std::map<std::string, std::vector<std::string>> logFields; // by field key as the palette writes it
    std::optional<std::string> actionFragment;
    std::vector<std::string> subjectFieldKeys;
    std::vector<std::string> subjectStripNames; // no two equal ignoring case
    std::int64_t index = 0;                     // the seq token's default value
    std::int64_t sequenceOffset = 0;            // names numbered before this one in a batch

    RenameContext with(std::filesystem::path originalURL, std::int64_t index) const;
    RenameContext withSequenceOffset(std::int64_t offset) const;
    RenameContext withScopedNaming(std::optional<std::string> actionFragment, std::vector<std::string> subjectFieldKeys,
                                   std::vector<std::string> subjectStripNames,
                                   std::map<std::string, std::vector<std::string>> reorderedLogFields) const;
};

} // namespace quillon::core
