#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
struct ClipEvidence;
} // namespace quillon::core

namespace quillon::sidecar {

// A model's decoded reply for one clip, as far as it travels in a sidecar reasoning entry.
struct ClipReasoning {
    std::vector<std::string> actions;
    std::optional<std::string> shot;
    std::optional<std::string> side;
    std::optional<std::string> team;
    std::optional<bool> good;
    std::optional<std::string> rationale;
    std::map<std::string, std::vector<std::string>> fields;
    std::optional<std::string> actionFragment; // the "action" key
    std::vector<std::string> principals;
    // The text the model read on screen; held in memory only, never written to or read from JSON.
    std::optional<std::string> screenText;

    // `into` with this reasoning laid over it: what the model named replaces what the evidence had;
    // blank prose, empty lists and absent values leave the evidence's own. Players, passer, slow motion
    // and keywords stay as they were.
    core::ClipEvidence merged(const core::ClipEvidence& into) const;

    bool operator==(const ClipReasoning&) const = default;
};

// Empty lists and maps are left out.
void to_json(nlohmann::json& j, const ClipReasoning& reasoning);
// A missing or empty "actions" takes fields["action"]; a missing "shot", "side" or "team" takes the
// first value of that field. A key of the wrong type throws DecodingError.
void from_json(const nlohmann::json& j, ClipReasoning& reasoning);

} // namespace quillon::sidecar
