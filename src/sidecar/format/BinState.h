#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace quillon::sidecar {

// A clip's recycle-bin state.
struct BinState {
    bool binned = false;                   // false once restored
    std::string tier = "binned";           // "binned" or "staged"
    std::optional<std::string> stagedPath; // a hint from the file; never a place to write or delete
    std::optional<std::string> reason;
    std::optional<std::string> device;
    core::UnixTime updatedAt{};

    bool operator==(const BinState&) const = default;
};

void to_json(nlohmann::json& j, const BinState& bin);
// "binned" is required; a typed key of the wrong type throws DecodingError.
void from_json(const nlohmann::json& j, BinState& bin);

} // namespace quillon::sidecar
