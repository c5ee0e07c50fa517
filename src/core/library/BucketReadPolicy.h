#pragma once

#include "core/common/AssetID.h"

#include <filesystem>
#include <optional>
#include <unordered_map>

namespace quillon::core {

// Which index a clip's rows are read from.
struct BucketReadPolicy {
    struct Target {
        enum class Kind {
            primary, // the index of the library's open roots
            bucket,  // the index of the member volume recorded for the clip
        };
        Kind kind = Kind::primary;
        std::optional<std::filesystem::path> volume; // bucket only; a clip can be recorded without one

        static Target primary() { return {}; }
        static Target bucket(std::optional<std::filesystem::path> volume) {
            return {Kind::bucket, std::move(volume)};
        }
        bool operator==(const Target&) const = default;
    };

    using RecordedVolumes = std::unordered_map<AssetID, std::optional<std::filesystem::path>>;

    // bucket with the recorded volume (which may be absent) when the clip has an entry; else primary.
    static Target target(const AssetID& id, const RecordedVolumes& recordedVolumes) {
        const auto it = recordedVolumes.find(id);
        if (it == recordedVolumes.end()) return Target::primary();
        return Target::bucket(it->second);
    }
};

} // namespace quillon::core
