#include "index/routing/ReelSubjectScopedReads.h"
#include "index/db/StandardizedPath.h"

#include "index/routing/IndexLocator.h"

#include <map>

namespace quillon::index {

ReelSubjectScopedReads::Plan
ReelSubjectScopedReads::plan(const std::vector<core::AssetID>& ids,
                             const core::BucketReadPolicy::RecordedVolumes& recordedVolumes) {
    Plan result;
    // std::map<std::string, ...> orders keys by their bytes: plain, case-sensitive, not localised.
    std::map<std::string, Bucket> byKey;
    for (const auto& id : ids) {
        auto target = core::BucketReadPolicy::target(id, recordedVolumes);
        if (target.kind == core::BucketReadPolicy::Target::Kind::primary) {
            result.primary.push_back(id);
            continue;
        }
        std::string key = target.volume ? standardizedPath(*target.volume) : std::string("/");
        auto [it, inserted] = byKey.try_emplace(key);
        if (inserted) {
            it->second.key = std::move(key);
            it->second.volume = std::move(target.volume);
        } else if (!it->second.volume && target.volume) {
            // A key first seen without a volume takes the first volume seen for it.
            it->second.volume = std::move(target.volume);
        }
        it->second.ids.push_back(id);
    }
    result.buckets.reserve(byKey.size());
    for (auto& [key, bucket] : byKey)
        result.buckets.push_back(std::move(bucket));
    return result;
}

} // namespace quillon::index
