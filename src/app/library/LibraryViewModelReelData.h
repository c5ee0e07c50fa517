#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quillon::core {
class ReelMap;
}

namespace quillon::app {

class LibraryViewModel;
struct ReelRailData;

// The reel data: the filtered clips end to end in capture order (reelMap) with their segments
// (reelRailData), rebuilt on demand when the reel-data key moved. Main thread.
class LibraryViewModelReelData {
public:
    explicit LibraryViewModelReelData(LibraryViewModel& model) : model_(model) {}

    // filterVersion, markersRevision, segmentsRevision, subjectsRevision and subjectSpansRevision in
    // decimal, joined by "|".
    std::string currentKey() const;
    // Calls `done` once the reel data match the key of now, or once one rebuild for that key ended; at
    // once when they already match. A rebuild in flight is waited for, never doubled. A rebuild
    // publishes only while its key is still current.
    void ensureReelDataFresh(std::function<void()> done = {});

private:
    void rebuildThen(const std::string& key, std::function<void()> done);
    void startRebuild(const std::string& key);
    void publish(const std::string& key, core::ReelMap map, ReelRailData rail);
    void finishRebuild();

    LibraryViewModel& model_;
    bool inFlight_ = false;
    // Run when the rebuild in flight ends.
    std::vector<std::function<void()>> waiters_;
};

} // namespace quillon::app
