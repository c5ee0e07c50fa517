#include "index/routing/ReasoningScopedReads.h"

#include "index/db/IndexReadHealth.h"

#include <utility>

namespace quillon::index {
namespace {

using Ids = std::vector<core::AssetID>;

// Closes an index opened for one bucket when its reads are done, whatever they threw. Never closes
// the primary index, even when the opener handed it out as closable.
class BucketHandle {
public:
    BucketHandle(ReelSubjectScopedReads::OpenedBucket opened, const Database* primary)
        : opened_(std::move(opened)), primary_(primary) {}
    ~BucketHandle() { close(); }
    BucketHandle(const BucketHandle&) = delete;
    BucketHandle& operator=(const BucketHandle&) = delete;

    Database& db() const { return *opened_.db; }
    void close() {
        if (opened_.shouldClose && opened_.db && opened_.db.get() != primary_) opened_.db->close();
        opened_.shouldClose = false;
    }

private:
    ReelSubjectScopedReads::OpenedBucket opened_;
    const Database* primary_;
};

// The opener's index for the bucket; none when it has none or throws (recorded under `site`).
std::optional<ReelSubjectScopedReads::OpenedBucket>
openBucketGuarded(const ReasoningScopedReads::OpenBucket& openBucket,
                  const ReelSubjectScopedReads::Bucket& bucket, std::string_view site) {
    if (!openBucket) return std::nullopt;
    auto opened = IndexReadHealth::shared().noting(site, [&] { return openBucket(bucket.volume); });
    if (!opened || !*opened || !(*opened)->db) return std::nullopt;
    return std::move(**opened);
}

template <class T, class F> T guarded(std::string_view site, F&& read) {
    auto value = IndexReadHealth::shared().noting(site, std::forward<F>(read));
    return value ? std::move(*value) : T{};
}

// The bucket's clips, in bucket order, without an entry in `statuses`.
Ids leftover(const Ids& ids, const ReasoningScopedReads::StatusMap& statuses) {
    Ids result;
    for (const auto& id : ids)
        if (!statuses.contains(id)) result.push_back(id);
    return result;
}

} // namespace

std::set<core::AssetID>
ReasoningScopedReads::restorableAssetIDs(const std::vector<core::AssetID>& population,
                                         const core::BucketReadPolicy::RecordedVolumes& recordedVolumes,
                                         Database* primary, const std::string& profileID,
                                         const OpenBucket& openBucket) {
    using Result = std::set<core::AssetID>;
    const auto plan = ReelSubjectScopedReads::plan(population, recordedVolumes);
    Result result;
    const auto readPrimary = [&](std::string_view site, const Ids& ids) {
        if (!primary || ids.empty()) return;
        result.merge(guarded<Result>(site, [&] {
            return DatabaseReasoning(*primary).assetIDsWithRestorableReasoning(profileID, ids);
        }));
    };

    readPrimary("restorable.primary", plan.primary);
    for (const auto& bucket : plan.buckets) {
        Ids rest = bucket.ids;
        if (auto opened = openBucketGuarded(openBucket, bucket, "restorable.bucket")) {
            BucketHandle handle(std::move(*opened), primary);
            auto restorable = guarded<Result>("restorable.bucket", [&] {
                return DatabaseReasoning(handle.db()).assetIDsWithRestorableReasoning(profileID, bucket.ids);
            });
            const auto statuses = guarded<StatusMap>("restorable.bucketStatus", [&] {
                return DatabaseReasoning(handle.db()).reasoningStatusByAsset(profileID, bucket.ids);
            });
            handle.close();
            result.merge(restorable);
            rest = leftover(bucket.ids, statuses);
        }
        readPrimary("restorable.legacy", rest);
    }
    return result;
}

ReasoningScopedReads::StatusMap
ReasoningScopedReads::statusByAsset(const std::vector<core::AssetID>& population,
                                    const core::BucketReadPolicy::RecordedVolumes& recordedVolumes,
                                    Database* primary, const std::string& profileID,
                                    const OpenBucket& openBucket) {
    const auto plan = ReelSubjectScopedReads::plan(population, recordedVolumes);
    StatusMap result;
    // Merging keeps the value already there.
    const auto merge = [&](StatusMap&& more) {
        for (auto& [id, row] : more)
            result.try_emplace(id, std::move(row));
    };
    const auto readPrimary = [&](std::string_view site, const Ids& ids) {
        if (!primary || ids.empty()) return;
        merge(guarded<StatusMap>(
            site, [&] { return DatabaseReasoning(*primary).reasoningStatusByAsset(profileID, ids); }));
    };

    readPrimary("reasoningStatus.primary", plan.primary);
    for (const auto& bucket : plan.buckets) {
        Ids rest = bucket.ids;
        if (auto opened = openBucketGuarded(openBucket, bucket, "reasoningStatus.bucket")) {
            BucketHandle handle(std::move(*opened), primary);
            auto statuses = guarded<StatusMap>("reasoningStatus.bucket", [&] {
                return DatabaseReasoning(handle.db()).reasoningStatusByAsset(profileID, bucket.ids);
            });
            handle.close();
            rest = leftover(bucket.ids, statuses);
            merge(std::move(statuses));
        }
        readPrimary("reasoningStatus.legacy", rest);
    }
    return result;
}

std::unordered_map<core::AssetID, std::string> ReasoningScopedReads::failedErrors(const StatusMap& statuses) {
    std::unordered_map<core::AssetID, std::string> result;
    for (const auto& [id, row] : statuses)
        if (row.status == "failed") result.emplace(id, row.error.value_or(""));
    return result;
}

} // namespace quillon::index
