#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillon::index {

// Who put a tag on a clip; the raw text is stored in `tags.source`.
enum class TagSource {
    xmp,     // "xmp": keywords taken over from an XMP sidecar
    user,    // "user": keywords a person typed
    ai,      // "ai": tags proposed by analysis
    preset,  // "preset": tags applied from a logging preset
    log,     // "log": mirror of log-field values
    subject, // "subject": mirror of confirmed subject links
};

inline constexpr std::array<TagSource, 6> kAllTagSources{
    TagSource::xmp, TagSource::user, TagSource::ai, TagSource::preset, TagSource::log, TagSource::subject};

std::string_view toString(TagSource source);
// Exactly the raw texts (case-sensitive).
std::optional<TagSource> tagSourceFromString(std::string_view raw);

} // namespace quillon::index
