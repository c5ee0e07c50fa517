#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::index {

// The content of "index.lock".
struct IndexLeaseLockPayload {
    std::string hostID;
    std::string hostName;
    std::int32_t pid = 0;
    std::optional<std::string> leaseToken; // absent in files written without one
    std::chrono::system_clock::time_point acquiredAt;
    std::chrono::system_clock::time_point heartbeatAt;
    bool operator==(const IndexLeaseLockPayload&) const = default;

    // Pretty JSON with sorted keys, dates to the whole second in UTC ("...Z"); empty when it cannot
    // be encoded.
    std::string encode() const;
    // None when a required key is missing or of the wrong type, or a date is not in that form
    // (fractional seconds included).
    static std::optional<IndexLeaseLockPayload> decode(std::string_view bytes);
};

} // namespace quillon::index
