#include "core/suggestions/AIAttempt.h"

#include <array>
#include <utility>

namespace quillon::core {

namespace {

template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw) {
    for (const auto& [value, text] : table)
        if (text == raw) return value;
    return std::nullopt;
}

template <class E, std::size_t N>
std::string_view toRaw(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [v, text] : table)
        if (v == value) return text;
    return {};
}

constexpr std::array<std::pair<AutoAIWorkKind, std::string_view>, 7> kKinds{{
    {AutoAIWorkKind::ocr, "ocr"},
    {AutoAIWorkKind::transcript, "transcript"},
    {AutoAIWorkKind::jersey, "jersey"},
    {AutoAIWorkKind::framing, "framing"},
    {AutoAIWorkKind::embedding, "embedding"},
    {AutoAIWorkKind::prepare, "prepare"},
    {AutoAIWorkKind::aesthetics, "aesthetics"},
}};
constexpr std::array<std::pair<AIAttemptOutcome, std::string_view>, 4> kOutcomes{{
    {AIAttemptOutcome::produced, "produced"},
    {AIAttemptOutcome::empty, "empty"},
    {AIAttemptOutcome::failed, "failed"},
    {AIAttemptOutcome::failedPermanent, "failed_permanent"},
}};
constexpr std::array<std::pair<AIAttemptDispatchState, std::string_view>, 3> kStates{{
    {AIAttemptDispatchState::queued, "queued"},
    {AIAttemptDispatchState::evidenceReady, "evidence_ready"},
    {AIAttemptDispatchState::dispatched, "dispatched"},
}};

} // namespace

std::string_view rawValue(AutoAIWorkKind kind) {
    return toRaw(kKinds, kind);
}
std::optional<AutoAIWorkKind> autoAIWorkKind(std::string_view raw) {
    return fromRaw(kKinds, raw);
}
std::string_view rawValue(AIAttemptOutcome outcome) {
    return toRaw(kOutcomes, outcome);
}
std::optional<AIAttemptOutcome> aiAttemptOutcome(std::string_view raw) {
    return fromRaw(kOutcomes, raw);
}
std::string_view rawValue(AIAttemptDispatchState state) {
    return toRaw(kStates, state);
}
std::optional<AIAttemptDispatchState> aiAttemptDispatchState(std::string_view raw) {
    return fromRaw(kStates, raw);
}

} // namespace quillon::core
