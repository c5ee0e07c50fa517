#include "sidecar/format/ClipSubjectRef.h"

#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "sidecar/format/detail/JsonRead.h"
#include "sidecar/format/detail/Lenient.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

ClipSubjectRef::ClipSubjectRef(std::string uid_, std::int64_t confirmed_, std::int64_t bestTMs_,
                               double confidence_, core::UnixTime updatedAt_,
                               std::optional<std::vector<SubjectSpan>> spans_)
    : uid(core::text::lowercased(uid_)), confirmed(confirmed_), bestTMs(bestTMs_), confidence(confidence_),
      updatedAt(updatedAt_), spans(std::move(spans_)) {}

void to_json(nlohmann::json& j, const ClipSubjectRef& s) {
    j = nlohmann::json::object();
    j["uid"] = s.uid;
    j["confirmed"] = s.confirmed;
    j["best_t_ms"] = s.bestTMs;
    j["confidence"] = s.confidence;
    j["updated_at"] = core::unixSeconds(s.updatedAt);
    if (s.spans && !s.spans->empty()) j["spans"] = *s.spans;
}

void from_json(const nlohmann::json& j, ClipSubjectRef& subject) {
    detail::requireObject(j, "subject reference");
    ClipSubjectRef s;
    s.uid = core::text::lowercased(detail::requiredString(j, "uid"));
    s.confirmed = detail::optionalInt64(j, "confirmed").value_or(0);
    s.bestTMs = detail::optionalInt64(j, "best_t_ms").value_or(0);
    s.confidence = detail::optionalDouble(j, "confidence").value_or(0.0);
    s.updatedAt = detail::timestamp(j, "updated_at");
    if (const nlohmann::json* spans = core::JsonFields::member(j, "spans"); spans && spans->is_array()) {
        auto list = detail::eachOf<SubjectSpan>(*spans);
        if (!list.empty()) s.spans = std::move(list);
    }
    subject = std::move(s);
}

} // namespace quillon::sidecar
