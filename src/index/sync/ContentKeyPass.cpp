#include "index/sync/ContentKeyPass.h"

#include "core/concurrency/Deadline.h"
#include "core/media/MediaAsset.h"
#include "core/media/MediaFingerprinter.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseContentKeys.h"

#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace quillon::index {
namespace {

// The identity key of the file's fingerprint, or none when it cannot be read within the limit.
std::optional<std::string> fingerprintKey(const std::filesystem::path& file) {
    try {
        return core::Deadline::bounded(ContentKeyPass::kFingerprintLimit, [file] {
            return core::MediaFingerprinter::fingerprint(file, core::MediaFingerprint::Strategy::beginMiddleEnd)
                .identityKey();
        });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <class F> void ignoringErrors(F&& write) {
    try {
        write();
    } catch (const std::exception&) {
    }
}

} // namespace

ContentKeyPassOutcome ContentKeyPass::runContentKeyPass(Database& db, const std::vector<core::MediaAsset>& snapshot,
                                                        const IsCurrent& isCurrent, const ReportDone& reportDone) {
    ContentKeyPassOutcome outcome;
    if (snapshot.empty()) {
        outcome.finished = true;
        return outcome;
    }
    DatabaseContentKeys keys(db);
    std::int64_t sinceReport = 0;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        const core::MediaAsset& asset = snapshot[i];
        const std::string& path = asset.urlText();
        const double mtime = core::unixSeconds(asset.modifiedAt());
        if (const auto cached = keys.cachedContentKey(path, asset.size(), mtime)) {
            ignoringErrors([&] { keys.setContentKey(cached, asset.id()); });
        } else {
            const auto key = fingerprintKey(asset.url());
            if (key) {
                ignoringErrors([&] { keys.putContentKeyCache(path, asset.size(), mtime, *key); });
                outcome.computedAny = true;
            }
            ignoringErrors([&] { keys.setContentKey(key, asset.id()); });
            std::this_thread::yield();
        }
        ++sinceReport;
        if (i + 1 == snapshot.size()) {
            reportDone(sinceReport);
            outcome.processed += sinceReport;
            outcome.finished = true;
            return outcome;
        }
        if (sinceReport == kReportStep) {
            reportDone(kReportStep);
            outcome.processed += kReportStep;
            sinceReport = 0;
            if (!isCurrent()) return outcome;
        }
    }
    return outcome;
}

} // namespace quillon::index
