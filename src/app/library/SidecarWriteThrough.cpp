#include "app/library/SidecarWriteThrough.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>

namespace quillon::app {

namespace {

// The pump never sleeps less than this, so deadlines already past cannot spin it.
constexpr auto kSleepFloor = std::chrono::milliseconds(50);

} // namespace

SidecarWriteThrough::SidecarWriteThrough(LibraryTasks& tasks, Options options, QObject* parent)
    : QObject(parent), tasks_(tasks), options_(std::move(options)), coalescer_(options_.delay) {
    pumpTimer_.setSingleShot(true);
    pumpTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pumpTimer_, &QTimer::timeout, this, &SidecarWriteThrough::fire);
}

SidecarWriteThrough::~SidecarWriteThrough() = default;

void SidecarWriteThrough::mark(const std::vector<core::AssetID>& ids, core::SidecarCarrier carrier) {
    const auto on = formats();
    if (!((carrier == core::SidecarCarrier::jsonAndXMP && on.xmp) || on.quillJSON)) return;
    const auto now = Clock::now();
    for (const auto& id : ids) coalescer_.mark(id.rawValue(), now);
    publishStatus();
    notifyChange();
    pump();
}

void SidecarWriteThrough::mark(const core::AssetID& id, core::SidecarCarrier carrier) {
    mark(std::vector<core::AssetID>{id}, carrier);
}

void SidecarWriteThrough::retryStranded() {
    if (stranded_.empty()) return;
    const auto ids = std::exchange(stranded_, {});
    const auto now = Clock::now();
    for (const auto& write : ids) {
        failuresByID_.erase(write.assetID.rawValue());
        coalescer_.mark(write.assetID.rawValue(), 0.0, now);
    }
    publishStatus();
    notifyChange();
    pump();
}

void SidecarWriteThrough::dismissStranded() {
    stranded_.clear();
    notifyChange();
}

LibraryTasks::Handle SidecarWriteThrough::flush() {
    pumpTimer_.stop();
    armedDeadline_.reset();
    const auto all = coalescer_.drain();
    if (!all.empty()) {
        std::vector<core::AssetID> ids;
        ids.reserve(all.size());
        for (const auto& path : all) ids.emplace_back(path);
        perform(std::move(ids), [this] { pump(); });
    }
    // Ends once nothing is in flight: the batch above and any batch the pump had already started.
    return tasks_.start("sidecarWriteThrough.flush", [this](std::stop_token stop) {
        while (!stop.stop_requested() && tasks_.onMain([this] { return inFlightCount_ > 0; }))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
}

void SidecarWriteThrough::pump() {
    const auto next = coalescer_.nextDeadline();
    if (!next) return;
    if (pumpTimer_.isActive()) {
        if (armedDeadline_ && *armedDeadline_ <= *next) return;
        pumpTimer_.stop();
    }
    armedDeadline_ = next;
    const auto wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()), kSleepFloor);
    pumpTimer_.start(wait);
}

void SidecarWriteThrough::fire() {
    armedDeadline_.reset();
    std::vector<core::AssetID> batch;
    for (auto& path : coalescer_.due(Clock::now())) batch.emplace_back(std::move(path));
    perform(std::move(batch), [this] { pump(); });
}

void SidecarWriteThrough::perform(std::vector<core::AssetID> ids, std::function<void()> then) {
    if (ids.empty()) {
        if (then) then();
        return;
    }
    inFlightCount_ += static_cast<std::int64_t>(ids.size());
    publishStatus();
    tasks_.start("sidecarWriteThrough", [this, ids = std::move(ids), then = std::move(then)](std::stop_token) {
        std::vector<core::AssetID> failed;
        try {
            if (options_.write) failed = options_.write(ids);
        } catch (const LibraryShutdown&) {
            throw;
        } catch (const std::exception&) {
            failed = ids; // a writer that gives up on the batch failed every clip of it
        }
        tasks_.onMain([&] {
            finishBatch(ids, failed);
            if (then) then();
        });
    });
}

void SidecarWriteThrough::finishBatch(const std::vector<core::AssetID>& ids, const std::vector<core::AssetID>& failed) {
    inFlightCount_ = std::max<std::int64_t>(inFlightCount_ - static_cast<std::int64_t>(ids.size()), 0);
    std::set<std::string> failedPaths;
    for (const auto& id : failed) failedPaths.insert(id.rawValue());
    for (const auto& id : ids)
        if (!failedPaths.contains(id.rawValue())) failuresByID_.erase(id.rawValue());
    const auto now = Clock::now();
    for (const auto& path : failedPaths) {
        const std::int64_t attempts = failuresByID_[path] + 1;
        if (attempts < options_.retry.maxAttempts) {
            failuresByID_[path] = attempts;
            coalescer_.mark(path, options_.retry.delayAfter(attempts), now);
            continue;
        }
        failuresByID_.erase(path);
        const core::AssetID id(path);
        if (std::none_of(stranded_.begin(), stranded_.end(), [&](const auto& write) { return write.assetID == id; }))
            stranded_.push_back({id, attempts});
        if (options_.breadcrumb)
            options_.breadcrumb("sidecar write-back STRANDED after " + std::to_string(attempts) + " tries \u2014 " +
                                std::filesystem::path(path).filename().string());
    }
    publishStatus();
    notifyChange();
}

void SidecarWriteThrough::publishStatus() {
    const std::int64_t outstanding = coalescer_.pendingCount() + inFlightCount_;
    syncAmbientRow(outstanding);
    Status next;
    next.queuedCount = outstanding;
    next.isWriting = inFlightCount_ > 0;
    next.willRetryCount = static_cast<std::int64_t>(failuresByID_.size());
    next.isRowDelegated = options_.ambient && options_.ambient->laneIsVisible && options_.ambient->laneIsVisible() == true;
    next.isDismissed = ambientSuppressed_;
    if (next == status_) return;
    status_ = next;
    emit statusChanged();
}

void SidecarWriteThrough::syncAmbientRow(std::int64_t outstanding) {
    if (!options_.ambient) return;
    auto& feed = *options_.ambient;
    if (!ambientSuppressed_) {
        if (ambientOutstanding_ > 0 && !(feed.laneIsVisible && feed.laneIsVisible().has_value())) {
            ambientSuppressed_ = true;
            ambientOutstanding_ = 0;
            return;
        }
        if (outstanding > ambientOutstanding_ && feed.addWork) feed.addWork(outstanding - ambientOutstanding_);
        if (outstanding < ambientOutstanding_ && feed.reportDone) feed.reportDone(ambientOutstanding_ - outstanding);
        ambientOutstanding_ = outstanding;
    }
    if (ambientSuppressed_ && outstanding == 0) ambientSuppressed_ = false;
}

void SidecarWriteThrough::notifyChange() {
    if (options_.onChange) options_.onChange();
}

} // namespace quillon::app
