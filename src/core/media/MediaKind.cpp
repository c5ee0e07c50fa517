#include "core/media/MediaKind.h"

#include "core/common/DecodingError.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quillon::core {

std::string_view toString(MediaKind kind) {
    switch (kind) {
    case MediaKind::video:
        return "video";
    case MediaKind::image:
        return "image";
    case MediaKind::rawImage:
        return "rawImage";
    case MediaKind::audio:
        return "audio";
    case MediaKind::sidecar:
        return "sidecar";
    case MediaKind::unknown:
        return "unknown";
    }
    return "unknown";
}

std::optional<MediaKind> mediaKindFromString(std::string_view text) {
    for (const MediaKind kind : allMediaKinds)
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

void to_json(nlohmann::json& j, MediaKind kind) {
    j = std::string(toString(kind));
}

void from_json(const nlohmann::json& j, MediaKind& kind) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("media kind is not a string");
    const auto& text = j.get_ref<const std::string&>();
    const auto parsed = mediaKindFromString(text);
    if (!parsed) throw DecodingError::dataCorrupted("not a media kind: " + text);
    kind = *parsed;
}

} // namespace quillon::core
