#include "app/library/LibraryViewModelSidecarWrites.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/shell/Diagnostics.h"
#include "core/common/Uuid.h"
#include "core/jobs/AssetJobKind.h"
#include "core/library/SidecarExportSettings.h"
#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"

#include <filesystem>
#include <string>
#include <thread>
#include <utility>

namespace quillon::app {

namespace {

std::string fileName(const std::filesystem::path& url) {
    return url.filename().string();
}

} // namespace

SidecarWriteThrough::Options LibraryViewModelSidecarWrites::writeThroughOptions() {
    SidecarWriteThrough::Options options;
    options.delay = 3.0;
    options.retry = {4, 2.0, 30.0};
    options.formats = [this] {
        const auto settings = core::SidecarExportSettings::read(model_.services().defaults);
        return SidecarWriteThrough::Formats{settings.emitXMP, settings.emitQuillJSON};
    };
    options.write = [this](const std::vector<core::AssetID>& ids) { return writeSidecarsNow(ids); };
    options.onChange = [this] { refreshSidecarWriteBackStatus(); };
    constexpr auto kind = core::AssetJobKind::sidecarWriteThrough;
    options.ambient = SidecarWriteThrough::AmbientRowFeed{
        [this](std::int64_t units) { model_.jobs().noteAmbientWork(kind, units, std::chrono::system_clock::now()); },
        [this](std::int64_t units) { model_.jobs().noteAmbientProgress(kind, units, std::chrono::system_clock::now()); },
        [this]() -> std::optional<bool> {
            const auto lane = model_.jobs().ambientLane(kind);
            if (!lane) return std::nullopt;
            return lane->isVisible;
        }};
    options.breadcrumb = [this](const std::string& line) { model_.diagnostics().breadcrumb(line); };
    return options;
}

std::vector<core::AssetID> LibraryViewModelSidecarWrites::writeSidecarsNow(const std::vector<core::AssetID>& assetIDs) {
    if (assetIDs.empty()) return {};
    auto& tasks = model_.tasks();
    const auto settings = tasks.onMain([this] { return core::SidecarExportSettings::read(model_.services().defaults); });
    if (!settings.emitXMP && !settings.emitQuillJSON) return {};
    const auto buckets = model_.routing().resolveWriteBucketsForBatch(assetIDs);

    struct Job {
        core::AssetID id;
        std::filesystem::path url;
        std::shared_ptr<index::Database> db;
    };
    std::vector<Job> jobs;
    std::vector<core::AssetID> retry;
    tasks.onMain([&] {
        const auto& byID = model_.state().assetByID;
        for (const auto& id : assetIDs) {
            const auto asset = byID.find(id);
            const std::filesystem::path url = asset != byID.end() ? asset->second.url() : std::filesystem::path(id.mediaPath());
            const auto bucket = buckets.find(id);
            if (bucket != buckets.end()) {
                jobs.push_back({id, url, bucket->second});
                continue;
            }
            model_.diagnostics().breadcrumb("write-through sidecar NOT WRITTEN, will retry \u2014 " + fileName(url));
            retry.push_back(id);
        }
    });

    // The file work of the batch, one clip after another, in the batch's order.
    std::vector<std::string> lines;
    for (const auto& job : jobs) {
        std::error_code error;
        if (!std::filesystem::exists(job.url, error)) {
            lines.push_back("write-through sidecar DROPPED (file is gone) \u2014 " + fileName(job.url));
            continue;
        }
        try {
            index::SidecarBridge(*job.db).writeSidecarsReportingCAS(job.id, job.url, settings.emitXMP, settings.emitQuillJSON);
            lines.push_back("write-through sidecar \u2014 " + fileName(job.url));
        } catch (const std::exception& failure) {
            lines.push_back("write-through sidecar FAILED \u2014 " + fileName(job.url) + ": " + failure.what());
            retry.push_back(job.id);
        }
    }
    tasks.onMain([&] {
        for (const auto& line : lines) model_.diagnostics().breadcrumb(line);
    });
    return retry;
}

void LibraryViewModelSidecarWrites::refreshSidecarWriteBackStatus() {
    using P = LibraryViewModel::Property;
    auto& through = model_.sidecarWriteThrough();
    model_.assign(&LibraryState::sidecarWriteBackPending, through.coalescer().pendingCount(), P::sidecarWriteBackPending);
    model_.assign(&LibraryState::strandedSidecarWrites, through.stranded(), P::strandedSidecarWrites);
}

LibraryTasks::Handle LibraryViewModelSidecarWrites::writeSidecarsForVisible() {
    const auto settings = core::SidecarExportSettings::read(model_.services().defaults);
    if (!settings.emitXMP && !settings.emitQuillJSON) return {};
    std::vector<std::pair<core::AssetID, std::filesystem::path>> clips;
    for (const auto& asset : model_.filter().filteredAssets()) clips.emplace_back(asset.id(), asset.url());
    if (clips.empty()) return {};
    const auto total = static_cast<std::int64_t>(clips.size());
    const auto activityID = core::Uuid::random();
    model_.activity().start({activityID, "Writing sidecars\u2026", core::ActivityCenter::Activity::Kind::other,
                             std::chrono::system_clock::now(), 0, total, 0});
    model_.diagnostics().breadcrumb("sidecar batch write start \u2014 " + std::to_string(total) + " in view");
    return model_.tasks().start("writeSidecarsForVisible", [this, clips = std::move(clips), total, activityID,
                                                           settings](std::stop_token) {
        std::int64_t i = 0;
        for (const auto& [id, url] : clips) {
            ++i;
            if (const auto routed = model_.routing().resolveWriteDatabase(id); routed && routed->db) {
                useRouted(*routed, [&](index::Database& db) {
                    try {
                        index::SidecarBridge(db).writeSidecarsReportingCAS(id, url, settings.emitXMP, settings.emitQuillJSON);
                    } catch (const std::exception&) {
                        // The batch goes on; it reports nothing per clip.
                    }
                });
            }
            if (i % 64 == 0) {
                model_.tasks().onMain([&] {
                    model_.activity().relabel(activityID, "Writing sidecars\u2026 " + std::to_string(i) + "/" +
                                                              std::to_string(total));
                });
                std::this_thread::yield();
            }
        }
        model_.tasks().onMain([&] {
            model_.diagnostics().breadcrumb("sidecar batch write done \u2014 " + std::to_string(total) + "/" +
                                            std::to_string(total));
            model_.activity().finish(activityID);
        });
    });
}

} // namespace quillon::app
