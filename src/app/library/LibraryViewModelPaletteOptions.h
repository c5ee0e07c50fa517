#pragma once

#include "core/palette/LogSelectorProfile.h"

#include <string>

namespace quillon::app {

class LibraryViewModel;

// Growing the palettes while logging: new options for a field, saving a palette and finding a free
// palette name. Main thread; nothing here reports an error (a palette, field or value that does not
// qualify ends the operation silently).
class LibraryViewModelPaletteOptions {
public:
    explicit LibraryViewModelPaletteOptions(LibraryViewModel& model) : model_(model) {}

    // Adds the value (trimmed of spaces and tabs only) to the active palette's field, saved as a user
    // palette that stays active, and forgets the AI values of that field dropped for equal text.
    void addOptionToActiveProfile(const std::string& fieldKey, const std::string& value);
    // Adds the value (trimmed of white space) to the palette's field; a built-in palette is saved as a
    // user palette with its id, and projects carrying a copy of it take the new copy. True when added.
    bool addFieldOption(const std::string& paletteID, const std::string& fieldKey, const std::string& value);
    // Stores the palette (a refused or failed save keeps what is on disk) and reloads logProfiles.
    void saveLogProfile(const core::LogSelectorProfile& profile);
    // `base`, or `base` + " 2", " 3", ... : the first whose slug no loaded palette has as its id.
    std::string uniqueProfileName(const std::string& base) const;

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
