#pragma once

#include "app/library/KeyFlash.h"
#include "app/library/LibraryTasks.h"
#include "app/library/LibraryTypes.h"
#include "core/common/AssetID.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/PaletteKeyGate.h"
#include "core/palette/PaletteKeyJournal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::app {

class LibraryViewModel;

// Keyboard logging and keyboard navigation: the key flash, the palette in force, select all and
// stepping through the clips, ratings by digit. Main thread.
class LibraryViewModelKeyboard {
public:
    explicit LibraryViewModelKeyboard(LibraryViewModel& model) : model_(model) {}

    // Raises a new flash with the next sequence number.
    void raiseFlash(KeyFlash flash);
    // Clears the flash only while it is the one raised with `seq`.
    void clearFlash(std::int64_t seq);
    // The palette's command binding of `digit` (1 to 9) applied to the selection targets of `anchor` (else
    // of the selected clip): every field value through the write funnel, then a stamp flash naming the
    // texts that landed, or a blocked flash when nothing landed. Other digits do nothing; a digit without
    // a binding flashes a miss. The writes run off the main thread; none when nothing is started.
    LibraryTasks::Handle applyProfileCommandDigit(int digit, std::optional<core::AssetID> anchor);
    // Journals a palette key decision: a flash for what the journal shows, a breadcrumb for what it logs.
    void recordPaletteKey(const std::string& label, const core::PaletteKeyGate::Decision& decision);


    // Steps through the filtered clips (or the selected ones when two or more are), wrapping around.
    std::optional<core::AssetID> selectRelative(int offset, SelectionWriteReason reason);
    // Shows the rating (none clears) in ratingByAsset, starts storing it (the editorial setRating) and at
    // once selects the next clip.
    LibraryTasks::Handle setRatingAndAdvance(std::optional<std::int64_t> rating, const core::AssetID& id);

private:
    LibraryViewModel& model_;
    core::PaletteKeyJournal journal_;
};

} // namespace quillon::app
