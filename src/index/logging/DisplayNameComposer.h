#pragma once

#include "core/palette/LogSelectorProfile.h"
#include "core/rename/RenameContext.h"

#include <optional>
#include <string>

namespace quillon::index {

// A clip's display name: the file name a rename with the palette's display-name template would give it.
class DisplayNameComposer {
public:
    DisplayNameComposer() = delete;

    // The full name, extension included; none when the palette has no template and nothing is logged,
    // or when the name comes out empty, equal to the current name or longer than a file name may be.
    static std::optional<std::string> composedName(const core::RenameContext& context,
                                                   const core::LogSelectorProfile& profile);
};

} // namespace quillon::index
