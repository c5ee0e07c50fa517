#pragma once

#include "core/common/AssetID.h"
#include "core/library/BucketReadPolicy.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

class Database;

// Reads over a population of clips whose rows lie in several indexes: the clips a project recorded on
// another volume are read from that volume's own index, all others from the primary index.
struct ReelSubjectScopedReads {
    // The clips read from one other volume's index.
    struct Bucket {
        // The recorded volume of the first clip planned into the bucket; none when that clip has none.
        std::optional<std::filesystem::path> volume;
        // The volume's standardized path, or "/" without a volume.
        std::string key;
        // In population order; a clip listed twice is listed twice here.
        std::vector<core::AssetID> ids;
        bool operator==(const Bucket&) const = default;
    };
    struct Plan {
        std::vector<core::AssetID> primary; // in population order
        std::vector<Bucket> buckets;        // one per key, ascending by key (byte order)
        bool operator==(const Plan&) const = default;
    };

    // An index handed out for one bucket. `shouldClose`: it was opened for this read alone and is
    // closed once the bucket's reads are done; otherwise it stays the caller's.
    struct OpenedBucket {
        std::shared_ptr<Database> db;
        bool shouldClose = false;
    };
    // Given a bucket's volume, the index to read it from, or none when none can be read. May block;
    // called on the reading thread, once per bucket, in plan order.
    using OpenBucket =
        std::function<std::optional<OpenedBucket>(const std::optional<std::filesystem::path>&)>;

    // Splits `ids` by the volume recorded for each clip: a clip without an entry goes to the primary
    // list, every other clip to its volume's bucket (an entry without a volume counts as recorded).
    static Plan plan(const std::vector<core::AssetID>& ids,
                     const core::BucketReadPolicy::RecordedVolumes& recordedVolumes);
};

} // namespace quillon::index
