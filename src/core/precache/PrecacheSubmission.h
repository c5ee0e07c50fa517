#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// What a pre-cache submission asks to have made ahead of need.
enum class PrecacheArtifactKind { thumbnail, filmstrip, waveform, metadata, sortKeyProbe, surgePacket };
// The stored text of a kind is its case name.
std::optional<PrecacheArtifactKind> precacheArtifactKindFromString(std::string_view text);
// How urgent: what the user sees first.
enum class PrecacheTier { visible, hover, nearViewport, background };

// The file state an artifact is made for: its size and modification time in whole seconds since 1970.
struct PrecacheIdentity {
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    bool operator==(const PrecacheIdentity&) const = default;
};

// One piece of work handed to the pre-cache coordinator.
struct PrecacheSubmission {
    std::string url; // the file's path
    PrecacheArtifactKind kind = PrecacheArtifactKind::thumbnail;
    PrecacheTier tier = PrecacheTier::background;
    PrecacheIdentity identity;
    bool operator==(const PrecacheSubmission&) const = default;
};

} // namespace quillon::core
