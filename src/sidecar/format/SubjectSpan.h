#pragma once

#include "core/time/UnixTime.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::sidecar {

// One time range of a subject in a clip (milliseconds from the clip start).
struct SubjectSpan {
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    double confidence = 0;
    std::vector<std::string> sources; // in their stored order
    core::UnixTime updatedAt{};

    bool operator==(const SubjectSpan&) const = default;
};

void to_json(nlohmann::json& j, const SubjectSpan& span);
// "from_ms" and "to_ms" are required integers; "sources" that is no array of strings reads as empty.
void from_json(const nlohmann::json& j, SubjectSpan& span);

} // namespace quillon::sidecar
