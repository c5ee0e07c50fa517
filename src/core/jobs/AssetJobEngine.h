#pragma once

#include "core/jobs/AmbientLane.h"
#include "core/jobs/AssetJobJournal.h"
#include "core/jobs/AssetJobKind.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// The library's job engine: the runners of the job kinds, the job journal and the jobs an earlier run
// left unfinished, and the ambient lanes that show background passes as one line of progress each.
// Thread-safe.
class AssetJobEngine {
public:
    using Clock = std::chrono::system_clock;
    // Runs one job and returns its one-line summary.
    using Runner = std::function<std::string(const AssetJobDescription& description)>;
    // Receives each event the engine reports, as one line of text.
    using Breadcrumb = std::function<void(const std::string& event)>;

    // Without a journal file nothing is journaled or replayed.
    explicit AssetJobEngine(std::optional<std::filesystem::path> journalFile = std::nullopt)
        : journalFile_(std::move(journalFile)) {}

    // Binds `kind` to the runner of its jobs, replacing an earlier one.
    void registerRunner(AssetJobKind kind, Runner runner);
    bool hasRunner(AssetJobKind kind) const;
    void setBreadcrumb(Breadcrumb sink);

    // Reads the journal and keeps, in its order, the unfinished jobs of journaled kinds that have a
    // runner; rewrites the journal to just those (ended jobs never cross a launch) and, when any remain,
    // reports "ai-job journal — N interrupted job(s) from a previous session". Starts no job. Blocks on
    // the file; nothing without a journal file.
    void replayJournal();
    // The jobs of an earlier run waiting to be resumed or dismissed.
    std::vector<AssetJobJournal::Interrupted> interrupted() const;

    // A lane shows once its total exceeds this many units...
    static constexpr std::int64_t kVisibleTotalAbove = 11;
    // ...or once it is older than this with work outstanding.
    static constexpr std::chrono::seconds kVisibleAfter{2};

    // The current lane of `kind`; none before any work was announced.
    std::optional<AmbientLane> ambientLane(AssetJobKind kind) const;
    // Adds `units` (negative counts as none) to the lane's total, first creating the lane (started at
    // `now`, hidden) when there is none. Both notes re-check visibility; a shown lane stays shown.
    void noteAmbientWork(AssetJobKind kind, std::int64_t units, Clock::time_point now);
    // Adds `units` to the lane's done count, capped at its total; nothing without a lane.
    void noteAmbientProgress(AssetJobKind kind, std::int64_t units, Clock::time_point now);
    // Re-applies the visibility rule at `now` to every hidden lane with work remaining (time alone can
    // make a lane visible); answers the kinds this call made visible.
    std::vector<AssetJobKind> refreshAmbientVisibility(Clock::time_point now);

private:
    static void updateVisibility(AmbientLane& lane, Clock::time_point now);

    mutable std::mutex mutex_;
    std::map<AssetJobKind, AmbientLane> lanes_;
    std::map<AssetJobKind, Runner> runners_;
    Breadcrumb breadcrumb_;
    std::vector<AssetJobJournal::Interrupted> interrupted_;
    // Journal writes go one at a time, in the order they were made.
    std::mutex journalMutex_;
    const std::optional<std::filesystem::path> journalFile_;
};

} // namespace quillon::core
