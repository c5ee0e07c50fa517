#pragma once

#include "core/media/SlowMotionVerdict.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// Everything known about one clip when its field suggestions are composed.
struct ClipEvidence {
    std::vector<std::string> players;
    std::optional<std::string> passer;
    std::vector<std::string> actions;
    std::optional<std::string> shot;
    std::optional<std::string> side;
    std::optional<std::string> team;
    std::optional<bool> good;
    std::optional<SlowMotionVerdict> slomo;
    std::vector<std::string> keywords;
    std::optional<std::string> rationale;
    std::optional<std::string> actionFragment;
    std::vector<std::string> principals;
    std::map<std::string, std::vector<std::string>> extraFields;

    bool operator==(const ClipEvidence&) const = default;
};

} // namespace quillon::core
