#include "app/library/LibraryViewModelPaletteOptions.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelVaultManifest.h"
#include "core/common/Log.h"
#include "core/common/Text.h"
#include "core/palette/DefaultLogSelectorProfiles.h"

#include <algorithm>
#include <set>

namespace quillon::app {

using Property = LibraryViewModel::Property;

namespace {

core::FieldDef* firstField(core::LogSelectorProfile& palette, const std::string& key) {
    const auto it = std::find_if(palette.fields.begin(), palette.fields.end(),
                                 [&](const core::FieldDef& field) { return field.key == key; });
    return it == palette.fields.end() ? nullptr : &*it;
}

} // namespace

void LibraryViewModelPaletteOptions::addOptionToActiveProfile(const std::string& fieldKey, const std::string& value) {
    auto palette = model_.projects().activeLogProfile();
    auto* field = firstField(palette, fieldKey);
    if (!field) return;
    const auto trimmed = core::text::trimSpacesAndTabs(value);
    if (trimmed.empty()) return;
    const auto folded = core::text::caseFold(trimmed);
    if (std::any_of(field->options.begin(), field->options.end(),
                    [&](const std::string& option) { return core::text::caseFold(option) == folded; }))
        return;
    field->options.push_back(trimmed);
    // An active built-in palette becomes a user palette with its id, so the store keeps the option.
    palette.isBuiltin = false;
    saveLogProfile(palette);
    model_.preferences().setActiveLogProfile(palette.id);

    auto dropped = model_.state().aiDroppedByAsset;
    for (auto& [asset, entries] : dropped) {
        std::erase_if(entries, [&](const DroppedAISuggestion& entry) {
            return entry.key == fieldKey && core::text::caseFold(entry.value) == folded;
        });
    }
    model_.assign(&LibraryState::aiDroppedByAsset, std::move(dropped), Property::aiDroppedByAsset);
}

bool LibraryViewModelPaletteOptions::addFieldOption(const std::string& paletteID, const std::string& fieldKey,
                                                    const std::string& value) {
    const auto trimmed = core::text::trimmed(value);
    if (trimmed.empty()) return false;
    std::optional<core::LogSelectorProfile> palette;
    for (const auto& loaded : model_.state().logProfiles) {
        if (loaded.id == paletteID) {
            palette = loaded;
            break;
        }
    }
    if (!palette) {
        for (auto& builtin : core::DefaultLogSelectorProfiles::all()) {
            if (builtin.id == paletteID) {
                palette = std::move(builtin);
                break;
            }
        }
    }
    if (!palette) return false;
    auto* field = firstField(*palette, fieldKey);
    if (!field) return false;
    auto grown = field->appendingOption(trimmed);
    if (!grown) return false;
    *field = std::move(*grown);
    palette->isBuiltin = false;
    saveLogProfile(*palette);

    std::vector<std::string> carriers;
    for (const auto& [id, project] : model_.state().projects) {
        if (project.deleted || project.smartQuery) continue;
        if (project.palette && project.palette->id == palette->id) carriers.push_back(id);
    }
    for (const auto& id : carriers) model_.projects().attachPalette(palette->id, id);
    return true;
}

void LibraryViewModelPaletteOptions::saveLogProfile(const core::LogSelectorProfile& profile) {
    try {
        model_.vaultManifest().logProfileStore().save(profile, true);
    } catch (const std::exception& error) {
        core::log::warning("Palette {} not saved: {}", profile.id, error.what());
    }
    model_.vaultManifest().loadLogProfiles();
}

std::string LibraryViewModelPaletteOptions::uniqueProfileName(const std::string& base) const {
    std::set<std::string> ids;
    for (const auto& profile : model_.state().logProfiles) ids.insert(profile.id);
    if (!ids.contains(core::FieldDef::slug(base))) return base;
    for (int n = 2;; ++n) {
        auto candidate = base + " " + std::to_string(n);
        if (!ids.contains(core::FieldDef::slug(candidate))) return candidate;
    }
}

} // namespace quillon::app
