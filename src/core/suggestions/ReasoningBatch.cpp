#include "core/suggestions/ReasoningBatch.h"

#include "core/common/Text.h"

namespace quillon::core {

ReasoningBatch::FailureClass ReasoningBatch::classifyFailure(const std::optional<std::string>& error) {
    if (!error) return FailureClass::retryable;
    const std::string m = text::lowercased(*error);
    if (m.find("no frames") != std::string::npos)
        return m.find(networkDemotionMarkerFragment) != std::string::npos ? FailureClass::retryable
                                                                          : FailureClass::permanent;
    if (m.find("not a video") != std::string::npos || m.find("non-video") != std::string::npos)
        return FailureClass::permanent;
    return FailureClass::retryable;
}

} // namespace quillon::core
