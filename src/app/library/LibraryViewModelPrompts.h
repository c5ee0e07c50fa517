#pragma once

#include "core/common/AssetID.h"
#include "core/media/LogFormatGate.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;
struct LogFormatGatePrompt;

// What the main window's confirmations and prompts call: the reset of AI results, the log-format gate
// before an AI run, and learning a logging palette from the clips on screen. Main thread.
class LibraryViewModelPrompts {
public:
    explicit LibraryViewModelPrompts(LibraryViewModel& model) : model_(model) {}

    // Takes the clips' AI suggestions off the grid at once, then clears their stored reasoning under
    // every profile in every index that holds them and advances suggestionsRevision. Nothing for no ids.
    void performReset(const std::vector<core::AssetID>& ids, bool abTest);
    // The user dealt with the clip's suggestions: it leaves suggestedPendingIDs (told only when it was there).
    void markSuggestionsHandled(const core::AssetID& id);

    // Shows `prompt` and holds `resume` until the gate is resolved.
    void presentLogFormatGate(LogFormatGatePrompt prompt, std::function<void(const core::LogFormatGate::Choice&)> resume);
    // Clears the prompt; a waiting caller is let go and resumed with `choice`.
    void resolveLogFormatGate(const core::LogFormatGate::Choice& choice);

    // The name a learned palette takes when the user gives none: the selected folder's name, else
    // "Learned Profile".
    std::string defaultLearnName() const;
    // With at least three clips shown: a palette built from the shown clips' file names, named after
    // the trimmed `name` (blank: defaultLearnName()) made unique among the palettes, stored, reloaded
    // and made active. Its id, or none with fewer clips or when it cannot be stored.
    std::optional<std::string> learnLogProfile(const std::string& name);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
