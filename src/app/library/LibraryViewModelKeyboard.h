#pragma once

#include "app/library/KeyFlash.h"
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
    // Journals a palette key decision: a flash for what the journal shows, a breadcrumb for what it logs.
    void recordPaletteKey(const std::string& label, const core::PaletteKeyGate::Decision& decision);

    // The user's chosen palette: the loaded one with activeLogProfileID, else the built-in for that id.
    core::LogSelectorProfile activeLogProfile() const;
    // The palette of the nearest palette-owning project up the project tree, else the active palette.
    core::LogSelectorProfile resolvedPalette(const std::optional<std::string>& projectID) const;

    // Steps through the filtered clips (or the selected ones when two or more are), wrapping around.
    std::optional<core::AssetID> selectRelative(int offset, SelectionWriteReason reason);
    // Stores the rating (none clears) in the clip's index, off the main thread.
    void setRating(std::optional<std::int64_t> rating, const core::AssetID& id);
    // Starts the rating and at once selects the next clip.
    void setRatingAndAdvance(std::optional<std::int64_t> rating, const core::AssetID& id);

private:
    LibraryViewModel& model_;
    core::PaletteKeyJournal journal_;
};

} // namespace quillon::app
