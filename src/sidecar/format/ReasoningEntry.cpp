#include "sidecar/format/ReasoningEntry.h"

#include "core/common/JsonFields.h"
#include "sidecar/format/detail/JsonRead.h"
#include "sidecar/format/detail/Lenient.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

ReasoningEntry::ReasoningEntry(std::string profileID_, std::optional<std::string> model_,
                               std::optional<std::string> provider_, core::UnixTime createdAt_,
                               std::string status_, std::optional<ClipReasoning> payload_,
                               std::optional<std::string> error_)
    : profileID(std::move(profileID_)), model(std::move(model_)), provider(std::move(provider_)),
      createdAt(detail::floorToSecond(createdAt_)), status(std::move(status_)), payload(std::move(payload_)),
      error(std::move(error_)) {}

void to_json(nlohmann::json& j, const ReasoningEntry& e) {
    j = nlohmann::json::object();
    j["profile_id"] = e.profileID;
    if (e.model) j["model"] = *e.model;
    if (e.provider) j["provider"] = *e.provider;
    j["created_at"] = core::unixSeconds(detail::floorToSecond(e.createdAt));
    j["status"] = e.status;
    if (e.payload) j["payload"] = *e.payload;
    if (e.error) j["error"] = *e.error;
}

void from_json(const nlohmann::json& j, ReasoningEntry& entry) {
    detail::requireObject(j, "reasoning entry");
    ReasoningEntry e;
    e.profileID = detail::requiredString(j, "profile_id");
    e.model = detail::optionalString(j, "model");
    e.provider = detail::optionalString(j, "provider");
    e.createdAt = detail::wholeSecondNumber(j, "created_at");
    if (const nlohmann::json* payload = core::JsonFields::member(j, "payload")) {
        ClipReasoning reasoning;
        if (detail::tryRead(*payload, reasoning)) e.payload = std::move(reasoning);
    }
    e.error = detail::optionalString(j, "error");
    const auto status = detail::optionalString(j, "status");
    e.status =
        status ? *status
               : std::string(e.payload ? ReasoningEntry::statusOK : ReasoningEntry::statusFailedPermanent);
    entry = std::move(e);
}

} // namespace quillon::sidecar
