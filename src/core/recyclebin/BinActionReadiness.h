#pragma once

#include "core/platform/VolumeLocator.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::core {

// Whether a recycle-bin file action may run on a file, and if not, why.
struct BinActionReadiness {
    enum class Kind {
        blockedIdentityChanged,   // text: how the file differs
        blockedInsufficientSpace, // needed, free
        blockedUnknown,           // text: the reason
        ready,
        blockedVolumeOffline,
        blockedFileMissing,
        blockedReadOnly,
        blockedLocked,
        blockedDestinationUnwritable,
    };

    Kind kind = Kind::ready;
    std::string text;
    std::int64_t needed = 0;
    std::int64_t free = 0;

    static BinActionReadiness identityChanged(std::string detail) {
        return {Kind::blockedIdentityChanged, std::move(detail), 0, 0};
    }
    static BinActionReadiness insufficientSpace(std::int64_t needed, std::int64_t free) {
        return {Kind::blockedInsufficientSpace, {}, needed, free};
    }
    static BinActionReadiness unknown(std::string text) {
        return {Kind::blockedUnknown, std::move(text), 0, 0};
    }
    static BinActionReadiness of(Kind kind) { return {kind, {}, 0, 0}; }

    bool isReady() const { return kind == Kind::ready; }
    // The sentence for the user: what blocks the action on `path` and what to do. `destination` is the
    // folder the file was to go to, when known. The volume is named from the mount table.
    std::string message(const std::string& path, const std::optional<std::string>& destination,
                        VolumeLocator& volumes = VolumeLocator::shared()) const;

    bool operator==(const BinActionReadiness&) const = default;
};

} // namespace quillon::core
