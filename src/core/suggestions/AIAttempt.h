#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// The file-by-file AI passes whose attempts are recorded.
enum class AutoAIWorkKind { ocr, transcript, jersey, framing, embedding, prepare, aesthetics };
std::string_view rawValue(AutoAIWorkKind kind);
std::optional<AutoAIWorkKind> autoAIWorkKind(std::string_view raw);

// The terminal outcome of an attempt.
enum class AIAttemptOutcome { produced, empty, failed, failedPermanent };
std::string_view rawValue(AIAttemptOutcome outcome);
std::optional<AIAttemptOutcome> aiAttemptOutcome(std::string_view raw);
inline bool isFailure(AIAttemptOutcome o) {
    return o == AIAttemptOutcome::failed || o == AIAttemptOutcome::failedPermanent;
}
inline bool retriesOnReopen(AIAttemptOutcome o) {
    return o == AIAttemptOutcome::failed;
}
inline bool suppressesRedo(AIAttemptOutcome o) {
    return o != AIAttemptOutcome::failed;
}

// The in-flight state of a preparation dispatch.
enum class AIAttemptDispatchState { queued, evidenceReady, dispatched };
std::string_view rawValue(AIAttemptDispatchState state);
std::optional<AIAttemptDispatchState> aiAttemptDispatchState(std::string_view raw);

// One terminal attempt of a pass on a file.
struct AIAttemptRecord {
    std::string standardizedPath;
    AutoAIWorkKind kind = AutoAIWorkKind::ocr;
    std::int64_t size = 0;
    double mtime = 0; // seconds since 1970
    std::string paramsToken;
    AIAttemptOutcome outcome = AIAttemptOutcome::produced;
    bool operator==(const AIAttemptRecord&) const = default;
};

} // namespace quillon::core
