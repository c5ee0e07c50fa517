#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::core {

// What one shortcut of a legacy preset bundle does: tags to add, a rating and a colour label to set.
struct PresetAction {
    std::vector<std::string> tags;
    std::optional<std::int64_t> rating;
    std::optional<std::string> color;

    PresetAction() = default;
    PresetAction(std::vector<std::string> tags, std::optional<std::int64_t> rating,
                 std::optional<std::string> color)
        : tags(std::move(tags)), rating(rating), color(std::move(color)) {}
    // One tag, no rating, no colour.
    explicit PresetAction(std::string tag) : tags{std::move(tag)} {}

    bool operator==(const PresetAction&) const = default;
};

// {"tags"?, "rating"?, "color"?}; reading also takes an older "tag" as the first tag. Reading throws
// ProfileDocumentError.
void to_json(nlohmann::json& j, const PresetAction& action);
void from_json(const nlohmann::json& j, PresetAction& action);

} // namespace quillon::core
