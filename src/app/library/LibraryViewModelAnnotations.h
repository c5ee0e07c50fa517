#pragma once

#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"
#include "core/common/RevisionedMemo.h"

#include <QTimer>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// What follows a logging edit: the tags revision every landed edit advances, the set of clips with user
// annotations and the logged display names of the grid's clips, each recomputed from the open index
// 0.25 s after the last request of a burst. Main thread.
class LibraryViewModelAnnotations {
public:
    explicit LibraryViewModelAnnotations(LibraryViewModel& model);
    ~LibraryViewModelAnnotations();

    static constexpr int kQuietMs = 250;

    // Stores the revision (views are told only when it changed) and, on every set, schedules the
    // annotation and display-name refreshes.
    void setTagsRevision(std::int64_t revision);
    // A new request replaces the pending one; the read runs off the main thread, and its result is
    // dropped when a newer request came meanwhile.
    void scheduleUserAnnotationRefresh();
    // With logged names off, empties the display names at once. With them on, composes the names of the
    // grid's clips with the palette in force 0.25 s after the last request, unless the last composition
    // was made for the same switch, revisions and clips in the same order; a newer request, a changed
    // index or a failure leaves the names as they are. Also runs on every change of profilesRevision.
    void scheduleDisplayNameRefresh();
    // Whether a display-name refresh is waiting for its quiet period or composing.
    bool hasPendingDisplayNameRefresh() const;

private:
    // What a composition of display names depends on.
    struct DisplayNameEpoch {
        bool showLoggedNames = false;
        std::int64_t tagsRevision = 0;
        std::int64_t suggestionsRevision = 0;
        std::int64_t profilesRevision = 0;
        std::int64_t projectsRevision = 0;
        std::vector<core::AssetID> assetIDs; // in grid order
        bool operator==(const DisplayNameEpoch&) const = default;
    };
    using DisplayNames = std::unordered_map<core::AssetID, std::string>;

    void refreshUserAnnotations(std::int64_t request);
    void refreshDisplayNames(std::int64_t request);

    LibraryViewModel& model_;
    QTimer annotationQuiet_;
    std::int64_t annotationRequest_ = 0;
    LibraryTasks::Handle annotationRefreshTask_;
    QTimer displayNameQuiet_;
    std::int64_t displayNameRequest_ = 0;
    LibraryTasks::Handle displayNameRefreshTask_;
    core::RevisionedMemo<DisplayNameEpoch, DisplayNames> displayNameMemo_;
};

} // namespace quillon::app
