#pragma once

#include "app/library/BatchConfirmOutcome.h"
#include "core/library/FieldWriteDurability.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/projects/ClipProject.h"
#include "core/suggestions/ReasoningProvenanceBadge.h"
#include "index/suggest/LogSuggestion.h"
#include "index/tables/logging/FieldValue.h"
#include "index/tables/people/AssetSubjectAppearance.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

// The texts and counts of the log card. No widget here; key names are the desktop's ("Ctrl+Shift").
class LogCardText {
public:
    LogCardText() = delete;

    // The colour roles the card draws its texts and fills in.
    enum class Tint { flare, green, orange, grey, secondary };

    // n, " clip" and "s" unless n is 1.
    static std::string clipCount(std::int64_t n);

    // How many clips an edit on the card reaches: 1 unless the card's clip is one of two or more selected
    // clips, else the selected clips the grid shows (asked only then).
    static std::int64_t batchCount(bool clipIsSelected, std::size_t selectedCount,
                                   const std::function<std::int64_t()>& selectedFilteredCount);

    // Whether a project owns the palette in force, and the project named in the header.
    struct PaletteOwner {
        bool lockedByProject = false;
        std::string name;
        bool operator==(const PaletteOwner&) const = default;
    };
    // The nearest project up the active one's parents that has a palette; without one, the active
    // project's own name (deleted projects are not found); without an active project, nothing.
    static PaletteOwner paletteOwner(const std::optional<std::string>& activeProjectID,
                                     const std::vector<core::ClipProject>& projects);
    static std::string pickerTooltip(const PaletteOwner& owner);
    // The palette, the logging prompt and the first code layer, joined with " · ".
    static std::string hintText(const core::LogSelectorProfile& palette, const PaletteOwner& owner);
    static std::string statusPill(bool isLogged);
    static std::string reviewHint(std::size_t pendingSuggestions);

    static std::string bannerTitle(std::int64_t batchCount);
    static constexpr const char* kBannerNote = "AI suggestions stay on their own clip";
    static std::string bannerAccessibleName(std::int64_t batchCount);

    // Bulleted lines of at most `cap` entries, then "• …and N more" for the rest.
    struct CappedLines {
        std::vector<std::string> lines;
        std::optional<std::string> more;
        bool operator==(const CappedLines&) const = default;
    };
    static constexpr std::size_t kLineCap = 8;
    static CappedLines capped(const std::vector<std::string>& entries, std::size_t cap = kLineCap);

    static std::string strandedHeadline(std::size_t stranded);
    // The file name of each stranded clip, capped.
    static CappedLines strandedLines(const std::vector<core::FieldWriteDurability::StrandedWrite>& stranded);
    // The pending row's text; nothing when no clip is pending.
    static std::optional<std::string> pendingText(std::int64_t pending);

    static std::string suggestionBarTitle(std::size_t pendingSuggestions);
    static std::string reviewedPerClipNote(std::int64_t batchCount);
    struct LegendEntry {
        Tint tint;
        std::string text;
        bool operator==(const LegendEntry&) const = default;
    };
    static std::vector<LegendEntry> legend();
    static std::string confirmSelectionTitle(std::int64_t batchCount);
    static std::string confirmSelectionTooltip(std::int64_t batchCount);
    static constexpr const char* kConfirmSelectionNote = "each clip gets its own values";
    // "name — reason" per failed clip, capped.
    static CappedLines failureLines(const std::vector<BatchConfirmOutcome::Skipped>& failed);
    static Tint badgeTint(core::ReasoningProvenanceBadge::Style style);

    // The clip's confirmed subjects with a name: lower-cased name to entity id, the first record winning.
    static std::map<std::string, std::string>
    confirmedSubjects(const std::vector<index::AssetSubjectAppearance>& appearances);
    // The names a subject field shows, first form kept per lower-cased name: the value's (a scalar, or
    // each element of a list), then the elements of a suggested list not yet met.
    static std::vector<std::string> subjectNames(const std::optional<index::FieldValue>& value,
                                                 const std::optional<index::LogSuggestion>& suggestion);
};

} // namespace quillon::app
