#include "core/projects/OfflineMemberPlaceholder.h"

#include "core/media/MediaClassifier.h"
#include "core/platform/StandardPath.h"

#include <charconv>

namespace quillon::core {

std::optional<MediaAsset> OfflineMemberPlaceholder::asset(const std::optional<std::string>& contentKey,
                                                          std::string_view pathHint) {
    if (pathHint.empty()) return std::nullopt;
    const std::filesystem::path url = detail::standardizedFilePath(pathHint);
    const MediaKind kind = MediaClassifier::classify(url);
    if (kind == MediaKind::sidecar || kind == MediaKind::unknown) return std::nullopt;
    return MediaAsset(AssetID(url.native()), url, kind, size(contentKey).value_or(0), std::nullopt,
                      MediaAsset::Clock::time_point{});
}

std::optional<std::int64_t> OfflineMemberPlaceholder::size(const std::optional<std::string>& contentKey) {
    if (!contentKey) return std::nullopt;
    const auto colon = contentKey->rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string_view digits = std::string_view(*contentKey).substr(colon + 1);
    if (digits.empty()) return std::nullopt;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    // Read as unsigned so that the most negative value still parses.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive + 1) return std::nullopt;
    if (magnitude == maxPositive + 1) return INT64_MIN;
    return -static_cast<std::int64_t>(magnitude);
}

} // namespace quillon::core
