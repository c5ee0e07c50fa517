#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::app {

// How far the members of the project being opened have been found.
struct ProjectRecallStatus {
    enum class Phase {
        working,   // members are being matched against the volumes' indexes and checked on disk
        settled,   // the search finished
        abandoned, // the search was interrupted
    };

    std::string projectID;
    Phase phase = Phase::working;
    std::int64_t memberCount = 0;
    std::int64_t resolvedCount = 0;

    // The text shown while the project opens; nothing once some members were found.
    std::optional<std::string> headerLabel() const {
        switch (phase) {
        case Phase::working:
            return memberCount < 1 ? std::string("Finding clips…") : "Finding " + std::to_string(memberCount) + " clips…";
        case Phase::settled:
            if (memberCount < 1) return std::string("No clips in this project");
            if (resolvedCount != 0) return std::nullopt;
            return "Couldn't find any of these " + std::to_string(memberCount) + " clips";
        case Phase::abandoned:
            return std::string("Stopped looking");
        }
        return std::nullopt;
    }

    bool operator==(const ProjectRecallStatus&) const = default;
};

} // namespace quillon::app
