#pragma once

#include <string>
#include <string_view>

namespace quillon::core {

// Reads how hand-made file names are built.
class FilenameStrategyLearner {
public:
    FilenameStrategyLearner() = delete;

    // The stem of a file name or path that is parsed: the last "/" component, without a short letter
    // and digit extension (at most five characters; a leading "." is never one), without one trailing
    // "_" and digits run, trimmed of spaces and tabs.
    static std::string normalizeStem(std::string_view name);
};

} // namespace quillon::core
