#include "core/suggestions/SampledFrameRecord.h"

#include "core/common/Json.h"
#include "core/common/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quillon::core {

std::string SampledFrameRecord::encodeList(const std::vector<SampledFrameRecord>& frames) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& frame : frames)
        array.push_back({{"t", frame.tMs}, {"src", text::sanitizeUtf8(frame.src)}});
    return json::encode(array);
}

std::vector<SampledFrameRecord> SampledFrameRecord::decodeList(const std::optional<std::string>& text) {
    if (!text || text->empty()) return {};
    const auto parsed = json::parse(*text);
    if (!parsed || !parsed->is_array()) return {};
    std::vector<SampledFrameRecord> out;
    out.reserve(parsed->size());
    for (const auto& element : *parsed) {
        if (!element.is_object()) return {};
        const auto t = element.find("t");
        const auto src = element.find("src");
        if (t == element.end() || src == element.end() || !src->is_string()) return {};
        if (t->is_number_integer()) {
            out.push_back({t->get<std::int64_t>(), src->get<std::string>()});
            continue;
        }
        // A whole number written as a float still reads; anything else fails the list.
        if (!t->is_number_float()) return {};
        const double value = t->get<double>();
        if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0) || value != std::trunc(value))
            return {};
        out.push_back({static_cast<std::int64_t>(value), src->get<std::string>()});
    }
    return out;
}

} // namespace quillon::core
