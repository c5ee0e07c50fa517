#pragma once

#include <QTimer>

namespace quillon::app {

class LibraryViewModel;

// The metadata manifests of the open folder (grading CSV, FCPXML, ALE), each written into the first root
// while its setting is on and rebuilt from the index after edits. Main thread.
class LibraryViewModelManifests {
public:
    explicit LibraryViewModelManifests(LibraryViewModel& model);
    ~LibraryViewModelManifests();

    static constexpr int kDebounceMs = 500;

    // Replaces any pending export with one that runs kDebounceMs later, so a burst of edits leads to one
    // export after the last. A pending export dies with the model.
    void scheduleFolderManifestExport();

private:
    // With a setting on, an index and a root: reads the tags (and, for FCPXML, the live markers and
    // segments) of the loaded clips off the main thread and rewrites each enabled file in the order CSV,
    // FCPXML, ALE. A failed query counts as empty; a failed write leaves that file as it was and the next
    // one is still written. Reports nothing.
    void exportFolderManifests();

    LibraryViewModel& model_;
    QTimer manifestExportTask_;
};

} // namespace quillon::app
