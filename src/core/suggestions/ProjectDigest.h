#pragma once

#include <string_view>

namespace quillon::core {

// The project digest: a model's overview of a whole project.
struct ProjectDigest {
    // The source of the field suggestions that come from digest inconsistencies.
    static constexpr std::string_view suggestionSource = "digest";
};

} // namespace quillon::core
