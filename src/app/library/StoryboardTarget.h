#pragma once

#include <string>

namespace quillon::app {

// The sequence the storyboard sheet shows; a value asks for the sheet.
struct StoryboardTarget {
    std::string projectID;
    std::string sequenceID;
    bool operator==(const StoryboardTarget&) const = default;
};

} // namespace quillon::app
