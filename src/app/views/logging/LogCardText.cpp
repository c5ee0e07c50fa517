#include "app/views/logging/LogCardText.h"

#include "core/common/Text.h"
#include "core/palette/ShortcutText.h"
#include "core/projects/ProjectTree.h"

#include <filesystem>
#include <set>

namespace quillon::app {

namespace {

std::string plural(std::int64_t n, const char* noun) {
    return std::to_string(n) + noun + (n == 1 ? "" : "s");
}

} // namespace

std::string LogCardText::clipCount(std::int64_t n) {
    return plural(n, " clip");
}

std::int64_t LogCardText::batchCount(bool clipIsSelected, std::size_t selectedCount,
                                     const std::function<std::int64_t()>& selectedFilteredCount) {
    if (!clipIsSelected || selectedCount < 2) return 1;
    return selectedFilteredCount();
}

LogCardText::PaletteOwner LogCardText::paletteOwner(const std::optional<std::string>& activeProjectID,
                                                    const std::vector<core::ClipProject>& projects) {
    if (!activeProjectID) return {};
    if (const auto owner = core::ProjectTree::paletteOwningProject(*activeProjectID, projects)) return {true, owner->name};
    for (const auto& project : projects)
        if (project.id == *activeProjectID && !project.deleted) return {false, project.name};
    return {};
}

std::string LogCardText::pickerTooltip(const PaletteOwner& owner) {
    if (!owner.lockedByProject) return "Active logging palette for this clip";
    return "Palette set by project \u201C" + owner.name +
           "\u201D \u2014 the project owns its palette. Detach or change it from the project, not per clip.";
}

std::string LogCardText::hintText(const core::LogSelectorProfile& palette, const PaletteOwner& owner) {
    std::string text = "\u201C" + palette.name;
    if (owner.lockedByProject) text += "\u201D, set by project \u201C" + owner.name;
    text += "\u201D \u00B7 press a mapped key to log \u00B7 ";
    const auto field = palette.codeLayers.empty() ? std::nullopt : palette.field(palette.codeLayers.front().fieldKey);
    if (!field) return text + "no code layer \u2014 add one in the palette's Data tab";
    const std::string hold = "hold " + std::string(core::glyphs(palette.codeLayers.front().layer)) + " + code \u2192 ";
    return text + core::shortcutText(hold) + field->label;
}

std::string LogCardText::statusPill(bool isLogged) {
    return isLogged ? "Logged" : "Unlogged";
}

std::string LogCardText::reviewHint(std::size_t pendingSuggestions) {
    return plural(static_cast<std::int64_t>(pendingSuggestions), " AI suggestion") +
           core::shortcutText(" \u00B7 Tab to review \u00B7 \u23CE accept \u00B7 \u232B reject");
}

std::string LogCardText::bannerTitle(std::int64_t batchCount) {
    const std::string n = std::to_string(batchCount);
    return n + " clips selected \u2014 your edits apply to all " + n;
}

std::string LogCardText::bannerAccessibleName(std::int64_t batchCount) {
    return "Batch mode: your edits apply to " + std::to_string(batchCount) +
           " selected clips; AI suggestions apply only to the clip they came from";
}

LogCardText::CappedLines LogCardText::capped(const std::vector<std::string>& entries, std::size_t cap) {
    CappedLines out;
    for (std::size_t i = 0; i < entries.size() && i < cap; ++i) out.lines.push_back("\u2022 " + entries[i]);
    if (entries.size() > cap) out.more = "\u2022 \u2026and " + std::to_string(entries.size() - cap) + " more";
    return out;
}

std::string LogCardText::strandedHeadline(std::size_t stranded) {
    return clipCount(static_cast<std::int64_t>(stranded)) +
           " could not be written to disk. The values are safe in your library; the file beside the media is out of date.";
}

LogCardText::CappedLines
LogCardText::strandedLines(const std::vector<core::FieldWriteDurability::StrandedWrite>& stranded) {
    std::vector<std::string> names;
    names.reserve(stranded.size());
    for (const auto& write : stranded)
        names.push_back(std::filesystem::path(write.assetID.rawValue()).filename().string());
    return capped(names);
}

std::optional<std::string> LogCardText::pendingText(std::int64_t pending) {
    if (pending < 1) return std::nullopt;
    return "Writing " + clipCount(pending) + " to disk \u2014 this finishes in the background, even if you leave this tab.";
}

std::string LogCardText::suggestionBarTitle(std::size_t pendingSuggestions) {
    return plural(static_cast<std::int64_t>(pendingSuggestions), " AI suggestion") + " to review";
}

std::string LogCardText::reviewedPerClipNote(std::int64_t batchCount) {
    return "Reviewed per clip \u2014 confirm with \u201CConfirm " + std::to_string(batchCount) +
           " clips\u201D above, or \u2713 a single field below.";
}

std::vector<LogCardText::LegendEntry> LogCardText::legend() {
    return {{Tint::flare, core::shortcutText("AI-suggested \u2014 \u23CE/click \u2713 to confirm")},
            {Tint::green, "confirmed"},
            {Tint::secondary, "empty"}};
}

std::string LogCardText::confirmSelectionTitle(std::int64_t batchCount) {
    return "Confirm " + std::to_string(batchCount) + " clips";
}

std::string LogCardText::confirmSelectionTooltip(std::int64_t batchCount) {
    return "Confirm EACH of the " + std::to_string(batchCount) +
           " selected clips' own suggestions onto that clip. Only fills fields that are still empty \u2014 nothing "
           "already logged is overwritten, and no clip ever receives another clip's values.";
}

LogCardText::CappedLines LogCardText::failureLines(const std::vector<BatchConfirmOutcome::Skipped>& failed) {
    std::vector<std::string> lines;
    lines.reserve(failed.size());
    for (const auto& skipped : failed) lines.push_back(skipped.name + " \u2014 " + skipped.reason);
    return capped(lines);
}

LogCardText::Tint LogCardText::badgeTint(core::ReasoningProvenanceBadge::Style style) {
    using Style = core::ReasoningProvenanceBadge::Style;
    switch (style) {
    case Style::local: return Tint::green;
    case Style::remoteEndpoint:
    case Style::cloud: return Tint::orange;
    case Style::surge: return Tint::flare;
    case Style::unrecorded: return Tint::grey;
    }
    return Tint::grey;
}

std::map<std::string, std::string>
LogCardText::confirmedSubjects(const std::vector<index::AssetSubjectAppearance>& appearances) {
    std::map<std::string, std::string> byName;
    for (const auto& appearance : appearances)
        if (appearance.linkConfirmed == 1 && appearance.name)
            byName.emplace(core::text::lowercased(*appearance.name), appearance.entityID);
    return byName;
}

std::vector<std::string> LogCardText::subjectNames(const std::optional<index::FieldValue>& value,
                                                   const std::optional<index::LogSuggestion>& suggestion) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    auto add = [&](const std::string& name) {
        if (seen.insert(core::text::lowercased(name)).second) names.push_back(name);
    };
    if (value && !value->isCleared())
        for (const auto& name : value->listForm()) add(name);
    if (suggestion)
        if (const auto* list = suggestion->value.listValues())
            for (const auto& name : *list) add(name);
    return names;
}

} // namespace quillon::app
