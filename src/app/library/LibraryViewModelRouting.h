#pragma once

#include "core/common/AssetID.h"
#include "core/projects/ProjectHome.h"
#include "index/db/Database.h"

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::index {
class MemberIndexHandles;
} // namespace quillon::index

namespace quillon::app {

class LibraryViewModel;

// A handle routed to a caller, which closes it only when `shouldClose` is true.
struct RoutedDatabase {
    std::shared_ptr<index::Database> db;
    bool shouldClose = false;
};

// Runs `body` on the routed handle, then closes the handle when the routing says so.
template <class F> auto useRouted(const RoutedDatabase& routed, F body) {
    struct CloseAfter {
        const RoutedDatabase& routed;
        ~CloseAfter() {
            if (routed.shouldClose && routed.db) routed.db->close();
        }
    } closeAfter{routed};
    return body(*routed.db);
}

// Every read and write of a clip reaches the index that owns it: the primary index of the open roots,
// or, for a clip brought in from another volume, that volume's index. Callable from any thread: the
// model's state is read on the main thread, handles open off it.
class LibraryViewModelRouting {
public:
    explicit LibraryViewModelRouting(LibraryViewModel& model);
    ~LibraryViewModelRouting();

    std::optional<RoutedDatabase> resolveReadDatabase(const core::AssetID& id);
    // Empty: no writable index for the clip; the caller refuses the write.
    std::optional<RoutedDatabase> resolveWriteDatabase(const core::AssetID& id);
    // Makes sure the clip has its row in `db` before it is written there; best effort, once per load.
    void ensureAssetRow(const core::AssetID& id, const std::shared_ptr<index::Database>& db);
    std::shared_ptr<index::Database> evidenceWriteHandle(const core::AssetID& id,
                                                         const std::shared_ptr<index::Database>& captured);
    // The member handle of every clip served by an index other than the primary.
    std::unordered_map<core::AssetID, std::shared_ptr<index::Database>>
    resolveReadBucketsForBatch(const std::vector<core::AssetID>& ids);
    // The writable index of each clip that has one open, resolved one after the other. A handle opened
    // for the call alone is closed at once and its clip left out, with a breadcrumb.
    std::unordered_map<core::AssetID, std::shared_ptr<index::Database>>
    resolveWriteBucketsForBatch(const std::vector<core::AssetID>& ids);

    // Task side: when a project opens while no primary index is open, opens the index of the member
    // `volume` ("/" when none), migrates it and makes it the primary, unless by then the task was
    // stopped, `generation` is stale or a primary was set; a handle that loses is closed.
    void adoptAsPrimaryDatabaseIfNeeded(const std::optional<std::filesystem::path>& volume, std::int64_t generation,
                                        std::stop_token stop);
    // Main thread: records where a project's file lives and remembers the home's root folder.
    void adoptHome(const core::ProjectHome& home, const std::string& projectID);

    index::MemberIndexHandles& members() { return *members_; }
    // Drops the member write handles and the row-seeding memory (main thread).
    void releaseMemberWriteIndexes();

private:
    struct Snapshot;
    Snapshot snapshot(const core::AssetID& id);

    LibraryViewModel& model_;
    std::unique_ptr<index::MemberIndexHandles> members_;
};

// Runs `write` on the clip's writable index, closing a handle opened for it; false when the clip has
// none or the write threw. Off the main thread.
template <class F> bool writeRouted(LibraryViewModelRouting& routing, const core::AssetID& id, F write) {
    const auto routed = routing.resolveWriteDatabase(id);
    if (!routed || !routed->db) return false;
    try {
        useRouted(*routed, [&](index::Database& db) { write(db); });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace quillon::app
