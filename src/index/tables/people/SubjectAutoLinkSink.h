#pragma once

#include <string>
#include <vector>

namespace quillon::index {

// Handed to a keywords write by a caller that wants to learn which subject names the write linked to
// the clip; the write only appends.
struct SubjectAutoLinkSink {
    std::vector<std::string> linkedNames;
};

} // namespace quillon::index
