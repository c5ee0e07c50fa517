#pragma once

#include "core/common/AssetID.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// Editorial edits of clips: a clip's title, notes and user tags, its rating and review flag, and one verdict (rating, colour label or
// review flag) given to many clips at once. Each lands in the clip's own writable index, then the clip is
// marked for its sidecars and the verdict is pushed to the shared storage. The edits block and run off
// the main thread (callers start them as tasks); refreshRejectedClips runs on the main thread.
class LibraryViewModelEditorial {
public:
    // One attribute to set on clips; an absent value clears it.
    struct EditorialVerdict {
        enum class Field { rating, colorLabel, reviewFlag };
        Field field = Field::rating;
        std::optional<std::int64_t> number; // rating; review flag: 1 pick, -1 reject
        std::optional<std::string> label;   // colour label

        static EditorialVerdict rating(std::optional<std::int64_t> stars) { return {Field::rating, stars, std::nullopt}; }
        static EditorialVerdict colorLabel(std::optional<std::string> name) {
            return {Field::colorLabel, std::nullopt, std::move(name)};
        }
        static EditorialVerdict reviewFlag(std::optional<std::int64_t> flag) {
            return {Field::reviewFlag, flag, std::nullopt};
        }
        // The word the progress row starts with ("Rating", "Clearing ratings on", ...).
        std::string progressLabel() const;
        bool operator==(const EditorialVerdict&) const = default;
    };

    static constexpr std::size_t kChunkSize = 20;

    explicit LibraryViewModelEditorial(LibraryViewModel& model) : model_(model) {}

    // Store the text unchanged in the clip's writable index and mark its sidecars (notes also advance the
    // tags revision). A clip that is not loaded is left alone; without a writable index, or when the
    // write fails, a refusal line and a blocked flash.
    void setTitle(const std::optional<std::string>& title, const core::AssetID& id);
    void setNotes(const std::optional<std::string>& notes, const core::AssetID& id);
    // Adds the trimmed tag (nothing for a blank one); once stored, the vocabulary counts a use, the clip
    // becomes user-annotated, the tags revision advances and the sidecars are marked. Silent otherwise.
    void applyUserTag(const std::string& tag, const core::AssetID& id);
    // Removes the tag as given when the clip has a writable index; in every case the tags revision
    // advances and the sidecars are marked.
    void removeUserTag(const std::string& tag, const core::AssetID& id);

    // Stores the rating (none clears) in the clip's writable index; in every case, also when that fails,
    // advances the tags revision, marks the clip's sidecars and pushes the "rating" assertion. Leaves
    // ratingByAsset to the caller.
    void setRating(std::optional<std::int64_t> rating, const core::AssetID& id);
    // Sets (1 pick, -1 reject) or, for none or 0, removes the clip's review flag: the map, the rejected
    // list when shown, the clip's writable index, the tags revision, the sidecar mark and the "pick"
    // assertion. Nothing without an open index.
    void setReviewFlag(std::optional<std::int64_t> flag, const core::AssetID& id);
    // Clears the clip's review flag when it equals `flag`, else sets it.
    void toggleReviewFlag(std::int64_t flag, const core::AssetID& id);
    // Applies the verdict to the clips in order, in chunks written off the main thread, with a progress
    // row for more than one chunk, one sidecar mark per chunk, the assertions afterwards and one blocked
    // flash counting the clips not saved. `stop` ends it between chunks, writes and pushes.
    void batchSetEditorial(const EditorialVerdict& verdict, const std::vector<core::AssetID>& ids,
                           std::stop_token stop = {});

    // Main thread: rebuilds the rejected clips (loaded clips flagged -1, in grid order).
    void refreshRejectedClips();

private:
    // The refusal of a title or note: its breadcrumb line and blocked flash.
    void refuseText(const std::string& what, const std::string& flash, const core::AssetID& id);

    LibraryViewModel& model_;
};

} // namespace quillon::app
