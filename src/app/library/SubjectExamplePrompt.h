#pragma once

#include "core/common/AssetID.h"

#include <string>

namespace quillon::app {

// A pending request to mark a visual example of a subject that a subject field named on a clip.
struct SubjectExamplePrompt {
    std::string entityID;
    std::string name;
    core::AssetID assetID;
    std::string fieldKey; // the palette field that named the subject

    bool operator==(const SubjectExamplePrompt&) const = default;
};

} // namespace quillon::app
