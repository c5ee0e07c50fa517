#pragma once

#include "app/library/LibraryTasks.h"

#include <QTimer>

#include <cstdint>

namespace quillon::app {

class LibraryViewModel;

// What follows a logging edit: the tags revision every landed edit advances, and the set of clips with
// user annotations, recomputed from the open index 0.25 s after the last request of a burst. Main thread.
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
    // With logged names off, empties the display names at once.
    void scheduleDisplayNameRefresh();

private:
    void refreshUserAnnotations(std::int64_t request);

    LibraryViewModel& model_;
    QTimer annotationQuiet_;
    std::int64_t annotationRequest_ = 0;
    LibraryTasks::Handle annotationRefreshTask_;
};

} // namespace quillon::app
