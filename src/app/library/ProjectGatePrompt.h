#pragma once

#include "core/common/Uuid.h"

#include <string>

namespace quillon::app {

// Asks the user to choose or create a project: work that needs one was refused for `reason`.
struct ProjectGatePrompt {
    core::Uuid id;
    std::string reason;
    bool operator==(const ProjectGatePrompt&) const = default;
};

} // namespace quillon::app
