#include "app/library/LibraryViewModelPrompts.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModelReasoning.h"
#include "app/library/LibraryViewModelVaultManifest.h"
#include "core/common/Log.h"
#include "core/common/Text.h"
#include "core/palette/FieldDef.h"
#include "core/suggestions/FilenameStrategyLearner.h"
#include "core/suggestions/LearnedStrategy.h"
#include "core/suggestions/TermLexicon.h"

#include <algorithm>
#include <utility>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

// Values seen fewer times than this do not become a field of a learned palette.
constexpr std::int64_t kLearnMinValueCount = 2;
constexpr std::size_t kLearnMinClips = 3;

bool paletteNameTaken(const std::vector<core::LogSelectorProfile>& palettes, const std::string& name) {
    const std::string id = core::FieldDef::slug(name);
    return std::any_of(palettes.begin(), palettes.end(),
                       [&](const auto& palette) { return palette.name == name || palette.id == id; });
}

} // namespace

void LibraryViewModelPrompts::markSuggestionsHandled(const core::AssetID& id) {
    if (!model_.state().suggestedPendingIDs.contains(id)) return;
    AssetIDSet pending = model_.state().suggestedPendingIDs;
    pending.erase(id);
    model_.assign(&LibraryState::suggestedPendingIDs, std::move(pending), Property::suggestedPendingIDs);
}

void LibraryViewModelPrompts::performReset(const std::vector<core::AssetID>& ids, bool abTest) {
    if (ids.empty()) return;
    AssetIDSet pending = model_.state().suggestedPendingIDs;
    for (const auto& id : ids) pending.erase(id);
    model_.assign(&LibraryState::suggestedPendingIDs, std::move(pending), Property::suggestedPendingIDs);
    model_.tasks().start("performReset", [this, ids, abTest](std::stop_token stop) {
        for (const auto& id : ids) {
            if (stop.stop_requested()) return;
            model_.reasoning().clearReasoningEverywhere(id, std::nullopt);
        }
        core::log::info("[ai] reset {} clip(s){}", ids.size(), abTest ? " for an A/B test" : "");
        model_.tasks().onMain([this] { model_.bump(&LibraryState::suggestionsRevision, Property::suggestionsRevision); });
    });
}

void LibraryViewModelPrompts::presentLogFormatGate(LogFormatGatePrompt prompt,
                                                   std::function<void(const core::LogFormatGate::Choice&)> resume) {
    model_.mutableState().logFormatGateContinuation = std::move(resume);
    model_.assign(&LibraryState::logFormatGatePrompt, std::optional(std::move(prompt)), Property::logFormatGatePrompt);
}

void LibraryViewModelPrompts::resolveLogFormatGate(const core::LogFormatGate::Choice& choice) {
    // Taken before views hear of the cleared prompt, so a sheet closing on it finds no caller to cancel.
    auto resume = std::exchange(model_.mutableState().logFormatGateContinuation, nullptr);
    model_.assign(&LibraryState::logFormatGatePrompt, std::optional<LogFormatGatePrompt>(), Property::logFormatGatePrompt);
    if (resume) resume(choice);
}

std::string LibraryViewModelPrompts::defaultLearnName() const {
    const auto& folder = model_.state().selectedFolder;
    if (!folder) return "Learned Profile";
    auto path = *folder;
    if (!path.has_filename()) path = path.parent_path();
    return path.filename().string();
}

std::optional<std::string> LibraryViewModelPrompts::learnLogProfile(const std::string& name) {
    const auto& shown = model_.filter().filteredAssets();
    if (shown.size() < kLearnMinClips) return std::nullopt;

    core::LearnedStrategy strategy;
    strategy.fileCount = static_cast<std::int64_t>(shown.size());
    for (const auto& asset : shown) {
        core::LearnedFile file;
        file.filename = core::FilenameStrategyLearner::normalizeStem(asset.urlText());
        strategy.files.push_back(std::move(file));
    }

    std::string base = core::text::trimmed(name);
    if (base.empty()) base = defaultLearnName();
    const auto& palettes = model_.state().logProfiles;
    std::string unique = base;
    for (int n = 2; paletteNameTaken(palettes, unique); ++n) unique = base + " " + std::to_string(n);

    const core::LogSelectorProfile palette = strategy.toProfile(unique, core::TermLexicon{}, kLearnMinValueCount);
    try {
        model_.vaultManifest().logProfileStore().save(palette, true);
    } catch (const std::exception& error) {
        core::log::warning("Learned palette not stored: {}", error.what());
        return std::nullopt;
    }
    model_.vaultManifest().loadLogProfiles();
    model_.preferences().setActiveLogProfile(palette.id);
    return palette.id;
}

} // namespace quillon::app
