#pragma once

#include "app/library/FieldWriteFunnel.h"
#include "core/common/AssetID.h"
#include "core/palette/TagStampConfirmation.h"
#include "index/tables/logging/FieldWrite.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// Palette field values written to clips with the library's policy: an AI value never fans out over
// several clips, the palette's own fields need an active project, every value goes through the one
// funnel (each clip's own writable index, or a refusal line), and the stamps of one palette key press
// make one confirmation. fireFieldWrite(s) block and run off the main thread; the rest is main-thread.
class LibraryViewModelFieldWrites {
public:
    explicit LibraryViewModelFieldWrites(LibraryViewModel& model) : model_(model) {}

    // A new funnel over the model's write routing, its write-through and the palette in force.
    FieldWriteFunnel fieldWriteFunnel();

    // Writes the values in order, each to every clip; returns each clip on which a value landed, once, in
    // the order they first landed. `announce` bumps the tags revision.
    std::vector<core::AssetID> fireFieldWrites(const std::vector<index::FieldWrite>& writes,
                                               const std::vector<core::AssetID>& ids, bool announce);
    // The single-value form; always bumps the tags revision.
    std::vector<core::AssetID> fireFieldWrite(const index::FieldWrite& write, const std::vector<core::AssetID>& ids);

    // One clip's values read from its file name.
    struct BakeItem {
        core::AssetID id;
        std::vector<index::FieldWrite> writes;
    };
    // Clips on which at least one value landed, values that landed, clips without a writable index.
    struct BakeResult {
        std::int64_t clips = 0;
        std::int64_t values = 0;
        std::int64_t refused = 0;
        bool operator==(const BakeResult&) const = default;
    };
    static constexpr std::size_t kBakeChunkSize = 20;
    // Writes each clip's values into its own writable index, in chunks of clips, under the project guard,
    // with a progress row for more than one chunk and one sidecar mark per chunk. `stop` ends the batch at
    // a chunk boundary.
    BakeResult bakeFieldWritesBatch(std::vector<BakeItem> items, std::stop_token stop = {});

    // Re-reads from the clip's index whether it carries log data, for the grid's logged marks.
    void refreshLoggedStatus(const core::AssetID& id);

    // Opens a stamp batch (the oldest dropped beyond nine) and returns its number.
    std::int64_t beginStampBatch();
    // Records a field that landed in the batch and flashes all the batch's fields so far.
    void confirmStamp(std::int64_t batch, core::StampedField field);
    // A field whose write landed on no clip: a blocked flash and a journal line.
    void reportStampRefused(const std::string& field);
    // The selected clips that the filtered view shows.
    std::int64_t selectedFilteredCount();

    static constexpr const char* kProjectReason = "The logging palette's special fields belong to a project.";

private:
    // The writes that pass the AI fan-out and project guards, in order.
    std::vector<index::FieldWrite> guarded(const std::vector<index::FieldWrite>& writes, std::size_t clipCount);
    std::vector<core::AssetID> land(const FieldWriteFunnel& funnel, const index::FieldWrite& write,
                                    const std::vector<core::AssetID>& ids, index::SubjectAutoLinkSink& sink);
    void bumpTagsRevision();

    LibraryViewModel& model_;
};

} // namespace quillon::app
