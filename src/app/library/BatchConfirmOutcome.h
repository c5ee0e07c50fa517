#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

// The result of one batch confirmation of AI suggestions: how many clips and field values were
// verified as written, the clips that had nothing left to confirm, the clips that could not be
// confirmed (or not fully), and, when the whole batch was refused before anything was written, why.
struct BatchConfirmOutcome {
    struct Skipped {
        std::string name; // the clip's file name
        std::string reason;
        bool operator==(const Skipped&) const = default;
    };

    std::int64_t clips = 0;
    std::int64_t fields = 0;
    std::vector<std::string> nothingToConfirm{};
    std::vector<Skipped> failed{};
    std::optional<std::string> blocked{};

    bool operator==(const BatchConfirmOutcome&) const = default;
};

} // namespace quillon::app
