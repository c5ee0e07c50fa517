#pragma once

#include "core/time/UnixTime.h"
#include "sidecar/format/ClipReasoning.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quillon::sidecar {

// The result of one reasoning run for one logging profile.
struct ReasoningEntry {
    static constexpr std::string_view statusOK = "ok";
    static constexpr std::string_view statusFailedPermanent = "failed_permanent";

    ReasoningEntry() = default;
    // Member-wise; createdAt is rounded down to a whole second.
    ReasoningEntry(std::string profileID, std::optional<std::string> model,
                   std::optional<std::string> provider, core::UnixTime createdAt, std::string status,
                   std::optional<ClipReasoning> payload, std::optional<std::string> error);

    std::string profileID;
    std::optional<std::string> model;
    std::optional<std::string> provider;
    core::UnixTime createdAt{}; // whole seconds
    std::string status = std::string(statusFailedPermanent);
    std::optional<ClipReasoning> payload;
    std::optional<std::string> error;

    bool operator==(const ReasoningEntry&) const = default;
};

void to_json(nlohmann::json& j, const ReasoningEntry& entry);
// "created_at" and "payload" never fail the entry; a missing "status" follows from the payload.
void from_json(const nlohmann::json& j, ReasoningEntry& entry);

} // namespace quillon::sidecar
