#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The AI check's answer whether two angles show the same moment.
enum class MulticamSameMomentVerdict { yes, no, uncertain };

std::string_view toString(MulticamSameMomentVerdict verdict);
std::optional<MulticamSameMomentVerdict> multicamSameMomentVerdictFromString(std::string_view text);
// "no" and "uncertain" add to a stack's warning.
inline bool strengthensWarning(MulticamSameMomentVerdict verdict) {
    return verdict != MulticamSameMomentVerdict::yes;
}
void to_json(nlohmann::json& j, MulticamSameMomentVerdict verdict);
void from_json(const nlohmann::json& j, MulticamSameMomentVerdict& verdict);

// The aligned angles of one event on a common stack timeline.
struct MulticamStack {
    using Clock = std::chrono::system_clock;

    // What produced the alignment.
    enum class Provenance { audio, tc, fused, manual };

    struct Member {
        std::string assetID;
        // A time s of the member's clip lies at stack time s + offsetMs + s × driftPPM / 1e6.
        double offsetMs = 0;
        double driftPPM = 0;
        double confidence = 0;
        std::optional<double> tcDisagreementMs;
        std::optional<MulticamSameMomentVerdict> aiVerdict;
        std::optional<std::string> aiVerdictReason;

        Member() = default;
        Member(std::string assetID, double offsetMs, double driftPPM, double confidence,
               std::optional<double> tcDisagreementMs, std::optional<MulticamSameMomentVerdict> aiVerdict,
               std::optional<std::string> aiVerdictReason);

        // A copy with the verdict and reason set (replacing any earlier ones).
        Member applyingVerdict(MulticamSameMomentVerdict verdict, std::string reason) const;

        bool operator==(const Member&) const = default;
    };

    std::string id;
    std::vector<Member> members; // in the order the aligner wrote them
    double confidence = 0;
    Provenance provenance = Provenance::audio;
    Clock::time_point createdAt;
    Clock::time_point updatedAt;

    MulticamStack() = default;
    MulticamStack(std::string id, std::vector<Member> members, double confidence, Provenance provenance,
                  Clock::time_point createdAt, Clock::time_point updatedAt);

    bool operator==(const MulticamStack&) const = default;
};

std::string_view toString(MulticamStack::Provenance provenance);
std::optional<MulticamStack::Provenance> multicamProvenanceFromString(std::string_view text);

// Keys are the field names; dates are Unix seconds. A member's optional keys are left out when absent and
// may be missing or null; every other key is required. Failures throw DecodingError.
void to_json(nlohmann::json& j, MulticamStack::Provenance provenance);
void from_json(const nlohmann::json& j, MulticamStack::Provenance& provenance);
void to_json(nlohmann::json& j, const MulticamStack::Member& member);
void from_json(const nlohmann::json& j, MulticamStack::Member& member);
void to_json(nlohmann::json& j, const MulticamStack& stack);
void from_json(const nlohmann::json& j, MulticamStack& stack);

} // namespace quillon::core
