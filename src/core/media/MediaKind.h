#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// The kind of a media file, from its name. The raw values are the persisted form.
enum class MediaKind { video, image, rawImage, audio, sidecar, unknown };

inline constexpr std::array<MediaKind, 6> allMediaKinds{MediaKind::video,    MediaKind::image,
                                                        MediaKind::rawImage, MediaKind::audio,
                                                        MediaKind::sidecar,  MediaKind::unknown};

std::string_view toString(MediaKind kind);
// Exact, case-sensitive match of a raw value.
std::optional<MediaKind> mediaKindFromString(std::string_view text);

// The raw value as a single string; any other string fails with DecodingError.
void to_json(nlohmann::json& j, MediaKind kind);
void from_json(const nlohmann::json& j, MediaKind& kind);

} // namespace quillon::core
