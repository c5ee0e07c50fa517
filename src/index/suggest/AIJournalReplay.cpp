#include "index/suggest/AIJournalReplay.h"
#include "core/time/UnixTime.h"

#include "core/models/ArtifactTier.h"
#include "core/models/ModelRegistry.h"
#include "index/db/Database.h"
#include "index/db/IndexReadHealth.h"
#include "index/db/WholeSeconds.h"
#include "index/tables/ai/DatabaseCloudScreenText.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <chrono>
#include <map>
#include <unordered_map>

namespace quillon::index {
namespace {

using Entry = core::AIReplyJournalEntry;

bool isCloudEngine(std::string_view engineID) {
    return engineID == core::ModelRegistry::EngineID::cloudOpenAI ||
           engineID == core::ModelRegistry::EngineID::cloudOpenRouter;
}

// Runs a write; a failure is recorded under `site` (nothing for a cancellation) and goes no further.
template <class F> void attempt(std::string_view site, F&& write) {
    IndexReadHealth::shared().noting(site, [&] {
        write();
        return true;
    });
}

} // namespace

std::string AIJournalReplay::replayKey(const Entry& entry) {
    std::string key = entry.assetID;
    key += '\x01';
    key += entry.profileID;
    return key;
}

AIJournalReplay::Summary AIJournalReplay::replay(const std::vector<Entry>& entries, Database& db,
                                                 const Parse& parse, const SilentEmptyJudge& silentEmptyJudge,
                                                 bool allowCloudScreenText, std::int64_t maxReplays,
                                                 double deadline, core::UnixTime now) {
    Summary summary;
    if (entries.empty()) return summary;

    // One entry per clip and profile: the last in journal order, at the position of the first.
    std::vector<std::string> keys;
    std::unordered_map<std::string, const Entry*> latest;
    for (const auto& entry : entries) {
        auto [it, inserted] = latest.try_emplace(replayKey(entry), &entry);
        if (inserted)
            keys.push_back(it->first);
        else
            it->second = &entry;
    }

    // Markers that cannot be read count as none for the whole run.
    const auto markers =
        IndexReadHealth::shared()
            .noting("aiReplay.resetMarkers", [&] { return DatabaseReasoning(db).fetchAIResetMarkers(); })
            .value_or(std::map<std::string, core::UnixTime>{});

    // Compared as doubles, so no deadline (huge, negative or not a number) can overflow a clock.
    const double stopSeconds = core::unixSeconds(now) + deadline;

    for (const auto& key : keys) {
        if (summary.replayed >= maxReplays || !(core::unixSeconds() < stopSeconds)) {
            summary.truncated = true;
            break;
        }
        const Entry& entry = *latest.at(key);
        const core::AssetID assetID(entry.assetID);
        const auto skip = [&summary] { ++summary.skipped; };
        const auto replayed = [&summary, &assetID, &key] {
            ++summary.replayed;
            summary.replayedAssetIDs.push_back(assetID);
            summary.replayedGateKeys.push_back(key);
        };

        // A time a damaged journal line could carry (not finite, beyond 64-bit seconds) is unreadable.
        if (!wholeSeconds(entry.ts)) {
            skip();
            continue;
        }
        const double ts = core::unixSeconds(entry.ts);
        if (const auto marker = markers.find(entry.assetID);
            marker != markers.end() && ts <= core::unixSeconds(marker->second)) {
            skip();
            continue;
        }
        const auto asset = IndexReadHealth::shared().noting(
            "aiReplay.fetchAsset", [&] { return DatabaseAssets(db).fetchAsset(assetID); });
        if (!asset || !*asset) {
            skip();
            continue;
        }
        // A failed read counts as no row; a row that exists after all is replaced by the write.
        const auto stored = IndexReadHealth::shared().noting("aiReplay.reasoning", [&] {
            return DatabaseReasoning(db).fetchReasoning(assetID, entry.profileID);
        });
        if (stored && *stored) {
            skip();
            continue;
        }

        const auto storeFailure = [&](const std::string& error) {
            attempt("aiReplay.storeReasoningFailure", [&] {
                DatabaseReasoning(db).storeReasoningFailure(assetID, entry.profileID, error, entry.model,
                                                            entry.raw, std::nullopt, entry.provider, {},
                                                            entry.ts);
            });
        };

        if (entry.status == Entry::statusOK) {
            std::optional<sidecar::ClipReasoning> reasoning;
            bool silent = false;
            try {
                reasoning = parse ? parse(entry) : std::nullopt;
                silent = reasoning && silentEmptyJudge && silentEmptyJudge(*reasoning);
            } catch (const std::exception&) {
                reasoning.reset();
            }
            if (!reasoning) {
                skip();
                continue;
            }
            if (silent) {
                storeFailure(std::string(silentReplyError));
                replayed();
                continue;
            }
            attempt("aiReplay.storeReasoning", [&] {
                DatabaseReasoning(db).storeReasoning(assetID, entry.profileID, *reasoning, entry.model,
                                                     entry.raw, std::nullopt, entry.provider, {}, entry.ts);
            });
            if (allowCloudScreenText && reasoning->screenText && isCloudEngine(entry.engineID)) {
                // A failed stamp read counts as no stored reading.
                const auto stamp = IndexReadHealth::shared()
                                       .noting("aiReplay.newestOCRStamp",
                                               [&] {
                                                   return DatabaseCloudScreenText(db).newestOCRStamp(
                                                       assetID, core::ArtifactTier::cloudModel);
                                               })
                                       .value_or(std::nullopt);
                if (!stamp || core::unixSeconds(*stamp) < ts)
                    attempt("aiReplay.upsertCloudScreenText", [&] {
                        DatabaseCloudScreenText(db).upsertCloudScreenText(*reasoning->screenText, assetID,
                                                                          entry.engineID, entry.ts);
                    });
            }
            replayed();
        } else if (entry.status == Entry::statusFailed) {
            storeFailure(entry.error.value_or(std::string(failedReplyError)));
            replayed();
        } else {
            skip();
        }
    }
    return summary;
}

} // namespace quillon::index
