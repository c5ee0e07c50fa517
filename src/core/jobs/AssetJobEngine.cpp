#include "core/jobs/AssetJobEngine.h"

#include <algorithm>

namespace quillon::core {

void AssetJobEngine::registerRunner(AssetJobKind kind, Runner runner) {
    std::lock_guard lock(mutex_);
    runners_.insert_or_assign(kind, std::move(runner));
}

bool AssetJobEngine::hasRunner(AssetJobKind kind) const {
    std::lock_guard lock(mutex_);
    return runners_.contains(kind);
}

void AssetJobEngine::setBreadcrumb(Breadcrumb sink) {
    std::lock_guard lock(mutex_);
    breadcrumb_ = std::move(sink);
}

void AssetJobEngine::replayJournal() {
    if (!journalFile_) return;
    std::vector<AssetJobJournal::Interrupted> kept;
    Breadcrumb sink;
    {
        std::lock_guard journal(journalMutex_);
        for (auto& job : AssetJobJournal::replay(AssetJobJournal::readLines(*journalFile_)))
            if (isJournaled(job.description.kind) && hasRunner(job.description.kind)) kept.push_back(std::move(job));
        AssetJobJournal::rewrite(AssetJobJournal::checkpointLines(kept), *journalFile_);
        std::lock_guard lock(mutex_);
        interrupted_ = kept;
        sink = breadcrumb_;
    }
    if (!kept.empty() && sink)
        sink("ai-job journal — " + std::to_string(kept.size()) + " interrupted job(s) from a previous session");
}

std::vector<AssetJobJournal::Interrupted> AssetJobEngine::interrupted() const {
    std::lock_guard lock(mutex_);
    return interrupted_;
}

std::optional<AmbientLane> AssetJobEngine::ambientLane(AssetJobKind kind) const {
    std::lock_guard lock(mutex_);
    const auto it = lanes_.find(kind);
    if (it == lanes_.end()) return std::nullopt;
    return it->second;
}

void AssetJobEngine::noteAmbientWork(AssetJobKind kind, std::int64_t units, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto& lane = lanes_.try_emplace(kind, AmbientLane{kind, now, 0, 0, false}).first->second;
    lane.total += std::max<std::int64_t>(units, 0);
    updateVisibility(lane, now);
}

void AssetJobEngine::noteAmbientProgress(AssetJobKind kind, std::int64_t units, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto it = lanes_.find(kind);
    if (it == lanes_.end()) return;
    auto& lane = it->second;
    lane.done = std::min(lane.total, lane.done + std::max<std::int64_t>(units, 0));
    updateVisibility(lane, now);
}

std::vector<AssetJobKind> AssetJobEngine::refreshAmbientVisibility(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    std::vector<AssetJobKind> shown;
    for (auto& [kind, lane] : lanes_) {
        if (lane.isVisible || lane.done >= lane.total) continue;
        updateVisibility(lane, now);
        if (lane.isVisible) shown.push_back(kind);
    }
    return shown;
}

void AssetJobEngine::updateVisibility(AmbientLane& lane, Clock::time_point now) {
    if (lane.total > kVisibleTotalAbove || (lane.done < lane.total && now - lane.startedAt > kVisibleAfter))
        lane.isVisible = true;
}

} // namespace quillon::core
