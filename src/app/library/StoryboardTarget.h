#pragma once

#include <string>

namespace quillon::app {

// The sequence whose storyboard sheet is asked for.
struct StoryboardTarget {
    std::string projectID;
    std::string sequenceID;

    bool operator==(const StoryboardTarget&) const = default;
};

} // namespace quillon::app
