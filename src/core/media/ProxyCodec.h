#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Whether the player can decode a proxy that the shared storage announces, from its codecs list.
namespace ProxyCodec {

// `codecs`: a comma-separated codecs list (a stream's codecs parameter); `kind`: the proxy's derivative
// kind. Nothing known (absent or empty) is decodable. An "audio_proxy" is decodable when any entry is
// AAC or Opus; a picture proxy when its first entry is H.264 or HEVC. AV1 would need hardware decoding,
// which is not assumed here, so it is not decodable.
bool isDecodable(const std::optional<std::string>& codecs, std::string_view kind);

} // namespace ProxyCodec

} // namespace quillon::core
