#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// A cheap identity of a media file: XXH64 of a few sampled windows followed by the size.
struct MediaFingerprint {
    enum class Strategy { beginMiddleEnd, firstMB };

    std::string hash; // 16 lower-case hexadecimal digits
    std::int64_t size = 0;
    Strategy strategy = Strategy::beginMiddleEnd;

    // hash ":" size; the strategy is not part of it.
    std::string identityKey() const;

    bool operator==(const MediaFingerprint&) const = default;
};

std::string_view toString(MediaFingerprint::Strategy strategy);
std::optional<MediaFingerprint::Strategy> strategyFromString(std::string_view text);

} // namespace quillon::core

template <> struct std::hash<quillon::core::MediaFingerprint> {
    std::size_t operator()(const quillon::core::MediaFingerprint& f) const noexcept {
        std::size_t h = std::hash<std::string>{}(f.hash);
        h ^= std::hash<std::int64_t>{}(f.size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= static_cast<std::size_t>(f.strategy) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
