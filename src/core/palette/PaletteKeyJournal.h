#pragma once

#include "core/palette/PaletteKeyGate.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Turns palette key decisions into on-screen flashes and breadcrumb lines, reporting a run of the
// same quiet refusal once. Owned by one view model and used on its thread.
class PaletteKeyJournal {
public:
    struct Emission {
        std::optional<std::string> flash;      // shown briefly on screen
        std::optional<std::string> breadcrumb; // for the diagnostics breadcrumb journal

        static Emission silent() { return {}; }
        bool operator==(const Emission&) const = default;
    };

    // `key` is the label made by PaletteKeyGate::keyLabel.
    Emission record(std::string_view key, const PaletteKeyGate::Decision& decision);

    // The reason of the last decision when it was a refusal; absent after a fire.
    const std::optional<PaletteKeyGate::Refusal>& lastRefusal() const { return lastRefusal_; }

private:
    std::optional<PaletteKeyGate::Refusal> lastRefusal_;
};

} // namespace quillon::core
