#pragma once

#include "core/palette/LogSelectorProfile.h"
#include "core/rename/RenameContext.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// A file-name template predicted from what is logged on a set of clips.
class BestNameComposer {
public:
    BestNameComposer() = delete;

    // The template when nothing is logged.
    static constexpr std::string_view minimalTemplate = "{date:YYYY-MM-DD}_{original}";

    // The date and the original name, then who (the first subject field with values, else the first
    // players field), what (the field keyed "action", else {action} for an action fragment, else the
    // first select field) and {compact_description} when a context has an AI description; fields in
    // ascending order, joined with "_".
    static std::string templateFor(const LogSelectorProfile& profile, const std::vector<RenameContext>& contexts);
};

} // namespace quillon::core
