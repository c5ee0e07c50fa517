#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// A place a folder walk could not read. Only the path is kept, not the error text.
struct ScanReadFailure {
    enum class Kind {
        rootOpen,         // the root is missing, not a folder, or cannot be opened
        directoryListing, // a folder's entries cannot be listed
        entryStat,        // one entry's values cannot be read, or its name cannot be an id
    };

    std::string path;
    Kind kind = Kind::directoryListing;

    bool operator==(const ScanReadFailure&) const = default;
};

std::string_view toString(ScanReadFailure::Kind kind);
std::optional<ScanReadFailure::Kind> scanReadFailureKindFromString(std::string_view text);

// {"path": ..., "kind": ...}; an ordered document keeps that key order. A path that is not valid
// UTF-8 is written with U+FFFD in place of its bad bytes.
void to_json(nlohmann::json& j, const ScanReadFailure& failure);
void to_json(nlohmann::ordered_json& j, const ScanReadFailure& failure);
void from_json(const nlohmann::json& j, ScanReadFailure& failure);

} // namespace quillon::core
