#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// How a stored reasoning failure is treated by later runs.
struct ReasoningBatch {
    enum class FailureClass { retryable, permanent };

    // Carried by a "no frames" failure on an external or network source that is still to be retried.
    static constexpr std::string_view networkDemotionMarkerFragment =
        "first failed decode on an external/network source";

    // Lower-cased: "no frames" is permanent unless it carries the demotion marker; else "not a video"
    // or "non-video" is permanent; everything else, an absent text included, is retryable.
    static FailureClass classifyFailure(const std::optional<std::string>& error);
};

} // namespace quillon::core
