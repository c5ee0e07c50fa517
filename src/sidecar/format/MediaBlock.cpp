#include "sidecar/format/MediaBlock.h"

#include "sidecar/format/detail/JsonRead.h"

#include <nlohmann/json.hpp>

namespace quillon::sidecar {

void to_json(nlohmann::json& j, const MediaBlock& m) {
    j = nlohmann::json::object();
    j["filename"] = m.filename;
    j["type"] = m.type;
    if (m.codec) j["codec"] = *m.codec;
    if (m.durationMs) j["duration_ms"] = *m.durationMs;
    if (m.width) j["width"] = *m.width;
    if (m.height) j["height"] = *m.height;
    if (m.fps) j["fps"] = *m.fps;
    if (m.colorSpace) j["color_space"] = *m.colorSpace;
    if (m.logFormat) j["log_format"] = *m.logFormat;
    if (m.hashXXH3) j["hash_xxh3"] = *m.hashXXH3;
    if (m.sizeBytes) j["size_bytes"] = *m.sizeBytes;
    if (m.modifiedAt) j["modified_at"] = *m.modifiedAt;
    if (m.contentKey) j["content_key"] = *m.contentKey;
}

void from_json(const nlohmann::json& j, MediaBlock& media) {
    detail::requireObject(j, "media block");
    MediaBlock m;
    m.filename = detail::requiredString(j, "filename");
    m.type = detail::requiredString(j, "type");
    m.codec = detail::optionalString(j, "codec");
    m.durationMs = detail::optionalInt64(j, "duration_ms");
    m.width = detail::optionalInt64(j, "width");
    m.height = detail::optionalInt64(j, "height");
    m.fps = detail::optionalDouble(j, "fps");
    m.colorSpace = detail::optionalString(j, "color_space");
    m.logFormat = detail::optionalString(j, "log_format");
    m.hashXXH3 = detail::optionalString(j, "hash_xxh3");
    m.sizeBytes = detail::optionalInt64(j, "size_bytes");
    m.modifiedAt = detail::optionalDouble(j, "modified_at");
    m.contentKey = detail::optionalString(j, "content_key");
    media = std::move(m);
}

} // namespace quillon::sidecar
