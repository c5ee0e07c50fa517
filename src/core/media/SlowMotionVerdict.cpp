#include "core/media/SlowMotionVerdict.h"

#include "core/common/DecodingError.h"
#include "core/common/DecodeFields.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace quillon::core {

void to_json(nlohmann::json& j, const SlowMotionVerdict& verdict) {
    j = nlohmann::json::object();
    j["isSlowMotion"] = verdict.isSlowMotion;
    j["confidence"] = verdict.confidence;
    j["reason"] = verdict.reason;
    if (verdict.effectiveFPS) j["effectiveFPS"] = *verdict.effectiveFPS;
}

void from_json(const nlohmann::json& j, SlowMotionVerdict& verdict) {
    SlowMotionVerdict out;
    const nlohmann::json& flag = detail::requireMember(j, "isSlowMotion");
    if (!flag.is_boolean()) throw DecodingError::dataCorrupted("\"isSlowMotion\" is not a Boolean");
    out.isSlowMotion = flag.get<bool>();
    out.confidence = detail::readDouble(detail::requireMember(j, "confidence"), "confidence");
    out.reason = detail::readString(detail::requireMember(j, "reason"), "reason");
    if (const nlohmann::json* fps = detail::optionalMember(j, "effectiveFPS"))
        out.effectiveFPS = detail::readDouble(*fps, "effectiveFPS");
    verdict = std::move(out);
}

} // namespace quillon::core
