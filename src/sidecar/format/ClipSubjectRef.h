#pragma once

#include "core/time/UnixTime.h"
#include "sidecar/format/SubjectSpan.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// One subject link of a clip within a project.
struct ClipSubjectRef {
    ClipSubjectRef() = default;
    // Member-wise; the uid is stored lower-cased.
    ClipSubjectRef(std::string uid, std::int64_t confirmed, std::int64_t bestTMs, double confidence,
                   core::UnixTime updatedAt, std::optional<std::vector<SubjectSpan>> spans = std::nullopt);

    std::string uid;
    std::int64_t confirmed = 0; // 1 confirmed, -1 rejected, 0 a suggestion
    std::int64_t bestTMs = 0;
    double confidence = 0;
    core::UnixTime updatedAt{};
    std::optional<std::vector<SubjectSpan>> spans;

    bool operator==(const ClipSubjectRef&) const = default;
};

void to_json(nlohmann::json& j, const ClipSubjectRef& subject);
// Spans are read one by one (a bad span is dropped); no surviving span is no spans.
void from_json(const nlohmann::json& j, ClipSubjectRef& subject);

} // namespace quillon::sidecar
