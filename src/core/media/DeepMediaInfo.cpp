#include "core/media/DeepMediaInfo.h"

#include "core/common/Json.h"
#include "core/common/JsonFields.h"

#include <nlohmann/json.hpp>

#include <type_traits>

namespace quillon::core {

std::optional<double> DeepVideoTrack::fps() const {
    if (!fpsNum || !fpsDen || *fpsDen == 0) return std::nullopt;
    return static_cast<double>(*fpsNum) / static_cast<double>(*fpsDen);
}

std::optional<DeepVideoTrack> DeepMediaInfo::primaryVideo() const {
    if (videoTracks.empty()) return std::nullopt;
    return videoTracks.front();
}

std::map<std::string, std::string> DeepMediaInfo::colourRelevantTags() const {
    auto tags = containerTags.value_or(std::map<std::string, std::string>());
    if (const auto video = primaryVideo(); video && video->streamTags) {
        for (const auto& [key, value] : *video->streamTags)
            tags.insert_or_assign(key, value);
    }
    return tags;
}

namespace {

// An optional integer or text key: absent or null gives none; a value of another type fails the decode.
template <class T> bool optionalKey(const nlohmann::json& object, const char* key, std::optional<T>& out) {
    const nlohmann::json* value = JsonFields::member(object, key);
    if (!value) return true;
    if (std::is_same_v<T, std::string> ? !value->is_string() : !value->is_number_integer()) return false;
    out = value->get<T>();
    return true;
}

// An optional object of texts: absent or null gives none; anything else that is not such an object
// fails the decode.
bool optionalTags(const nlohmann::json& object, const char* key,
                  std::optional<std::map<std::string, std::string>>& out) {
    const nlohmann::json* value = JsonFields::member(object, key);
    if (!value) return true;
    if (!value->is_object()) return false;
    std::map<std::string, std::string> tags;
    for (const auto& [name, text] : value->items()) {
        if (!text.is_string()) return false;
        tags.emplace(name, text.get<std::string>());
    }
    out = std::move(tags);
    return true;
}

} // namespace

std::optional<DeepMediaInfo> DeepMediaInfo::decode(std::string_view json) {
    const std::optional<nlohmann::json> parsed = json::parse(json);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& doc = *parsed;
    const auto video = doc.find("videoTracks");
    const auto audio = doc.find("audioTracks");
    if (video == doc.end() || !video->is_array() || audio == doc.end() || !audio->is_array())
        return std::nullopt;
    for (const auto& track : *audio) {
        if (!track.is_object() || !track.contains("streamIndex") || !track.contains("isDefault"))
            return std::nullopt;
    }
    DeepMediaInfo info;
    for (const auto& track : *video) {
        if (!track.is_object()) return std::nullopt;
        const auto index = track.find("streamIndex");
        const auto color = track.find("color");
        const auto isDefault = track.find("isDefault");
        if (index == track.end() || !index->is_number_integer() || color == track.end() ||
            !color->is_object() || isDefault == track.end() || !isDefault->is_boolean())
            return std::nullopt;
        DeepVideoTrack row;
        row.streamIndex = index->get<std::int64_t>();
        if (!optionalKey(track, "fpsNum", row.fpsNum) || !optionalKey(track, "fpsDen", row.fpsDen) ||
            !optionalKey(track, "bitDepth", row.bitDepth) || !optionalKey(*color, "primaries", row.color.primaries) ||
            !optionalKey(*color, "transfer", row.color.transfer) || !optionalKey(*color, "range", row.color.range) ||
            !optionalTags(track, "streamTags", row.streamTags))
            return std::nullopt;
        info.videoTracks.push_back(row);
    }
    if (!optionalTags(doc, "containerTags", info.containerTags)) return std::nullopt;
    return info;
}

} // namespace quillon::core
