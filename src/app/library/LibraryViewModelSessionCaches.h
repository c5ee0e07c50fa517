#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace quillon::index {
class Database;
}

namespace quillon::app {

class LibraryViewModel;

// Fills the per-clip maps that the grid, its badges, sorting and the inspectors read (the session
// caches) from an open index in one pass, and installs the search engine over that index.
class LibraryViewModelSessionCaches {
public:
    explicit LibraryViewModelSessionCaches(LibraryViewModel& model) : model_(model) {}

    // Main thread: `db` becomes the search engine's index (views are told every time). True when the
    // model had none before and a search is waiting: one typed while no index was open runs now.
    bool adoptSearchEngine(const std::shared_ptr<index::Database>& db);
    // Main thread: empties the per-volume search engines and their side handles; the handles it took
    // are closed one after another by a task of their own. Returns at once.
    void releaseSearchEngineCache();
    // Whether a search is set: text other than white space and line breaks, or any log facet.
    static bool hasPendingSearch(std::string_view searchText, std::size_t logFacetCount);

    // Task side: reads each cache from `db` and assigns it, one after the other. A failed read assigns
    // the empty value; a failed vocabulary load keeps the vocabulary. The rosters and the logged set are
    // read from the model's `database` as it is at that step, and skipped while there is none. Every
    // assignment first checks that `generation` is still the current load; the pass ends at the first
    // one that finds it stale. `fullVolumeScan`: the whole volume's clips were just walked.
    void hydrateSessionCaches(const std::shared_ptr<index::Database>& db, bool fullVolumeScan,
                              std::int64_t generation);

    // Task side: replaces the edited-master verdict cache with the verdicts `db` holds under the current
    // scene-detection token (floor 1.0, frames at their own size, this run's ffmpeg version, asked once
    // and kept), each given to every clip of `db` with that content key. No verdict, or a failed read,
    // empties the cache. False once `generation` is stale.
    bool hydrateKeystoneVerdictCache(const std::shared_ptr<index::Database>& db, std::int64_t generation);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
