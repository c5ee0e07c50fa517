#pragma once

#include "app/library/LibraryState.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The user preferences the model mirrors (the preference group of LibraryState). Each is read once
// from its key when the model is built; from then on the member is the truth, and every assignment
// through set() stores it (views are told when it differs), writes it back to its key as its rule says
// and runs its reaction.
class LibraryViewModelPreferences {
public:
    explicit LibraryViewModelPreferences(LibraryViewModel& model) : model_(model) {}

    // Reads every preference from the model's user defaults, in key order, without notifying views.
    void readAll();

    // Assigns a preference. Throws std::invalid_argument for a member that is no preference or that
    // changes only through its own operation below.
    template <class T> void set(T LibraryState::*member, std::type_identity_t<T> value);

    // Adds or removes an expanded sidebar row (by standardized path) and writes the expanded rows.
    void setSidebarExpanded(const std::filesystem::path& path, bool expanded);
    // Makes `profileID` the active logging profile, writes it and advances profilesRevision.
    void setActiveLogProfile(std::string profileID);

    // The one-time migration of the AI frame settings, judged from the keys the defaults held before
    // this launch; the values it keeps go through set().
    void applyAIFrameDefaultsStampIfNeeded(const std::vector<std::string>& keysBeforeLaunch);

private:
    template <class Entry> void assign(const Entry& entry, typename Entry::Value value);

    LibraryViewModel& model_;
};

} // namespace quillon::app
