#include "app/views/logging/LogCardText.h"

#include "core/palette/CodeLayer.h"
#include "core/palette/FieldDef.h"

#include <gtest/gtest.h>

namespace quillon::app {
namespace {

using core::ModifierLayer;
using Owner = LogCardText::PaletteOwner;
using Lines = LogCardText::CappedLines;

core::ClipProject project(std::string id, std::string name, std::optional<std::string> parent = std::nullopt,
                          bool withPalette = false, bool deleted = false) {
    core::ClipProject::Init init;
    init.id = std::move(id);
    init.name = std::move(name);
    init.parentID = std::move(parent);
    init.deleted = deleted;
    core::ClipProject p(std::move(init));
    if (withPalette) p.palette = core::LogSelectorProfile(core::LogSelectorProfile::Init{.name = "Doc"});
    return p;
}

core::LogSelectorProfile palette(std::vector<core::CodeLayer> layers) {
    core::LogSelectorProfile::Init init;
    init.name = "Sports";
    init.fields = {core::FieldDef(core::FieldDef::Init{.key = "player", .label = "Player", .kind = core::FieldKind::text}),
                   core::FieldDef(core::FieldDef::Init{.key = "shot", .label = "Shot", .kind = core::FieldKind::select})};
    init.codeLayers = std::move(layers);
    return core::LogSelectorProfile(std::move(init));
}

TEST(LogCardTextTest, BatchCountAsksTheFilteredCountOnlyForAMultiClipSelectionHoldingTheClip) {
    struct Case {
        bool selected;
        std::size_t selectedCount;
        std::int64_t filtered;
        std::int64_t expected;
        bool asks;
    };
    for (const Case& c : {Case{false, 5, 4, 1, false}, Case{true, 1, 1, 1, false}, Case{true, 0, 0, 1, false},
                          Case{true, 3, 3, 3, true}, Case{true, 3, 1, 1, true}}) {
        bool asked = false;
        const auto count = LogCardText::batchCount(c.selected, c.selectedCount, [&] {
            asked = true;
            return c.filtered;
        });
        EXPECT_EQ(count, c.expected) << c.selected << " " << c.selectedCount;
        EXPECT_EQ(asked, c.asks) << c.selected << " " << c.selectedCount;
    }
}

TEST(LogCardTextTest, PaletteOwnerWalksUpToTheProjectWithAPalette) {
    const std::vector<core::ClipProject> projects{project("root", "Season", std::nullopt, true), project("child", "Match 3", "root"),
                                                  project("plain", "Loose ends"), project("gone", "Binned", std::nullopt, false, true)};
    struct Case {
        std::optional<std::string> active;
        Owner expected;
    };
    for (const Case& c : {Case{std::nullopt, {}}, Case{"root", {true, "Season"}}, Case{"child", {true, "Season"}},
                          Case{"plain", {false, "Loose ends"}}, Case{"gone", {}}, Case{"missing", {}}})
        EXPECT_EQ(LogCardText::paletteOwner(c.active, projects), c.expected) << c.active.value_or("none");
}

TEST(LogCardTextTest, HintAndPickerTooltipNameTheOwnerAndTheFirstCodeLayerInDesktopKeys) {
    const Owner free;
    const Owner locked{true, "Season"};
    struct Case {
        std::vector<core::CodeLayer> layers;
        Owner owner;
        std::string expected;
    };
    const std::string freePart = "\u201CSports\u201D \u00B7 press a mapped key to log \u00B7 ";
    const std::string none = "no code layer \u2014 add one in the palette's Data tab";
    for (const Case& c : {
             Case{{}, free, freePart + none},
             Case{{{ModifierLayer::shift, "unknown", "t"}}, free, freePart + none},
             Case{{{ModifierLayer::shift, "player", "t"}}, free, freePart + "hold Shift + code \u2192 Player"},
             Case{{{ModifierLayer::commandShift, "shot", "t"}, {ModifierLayer::shift, "player", "t"}}, free,
                  freePart + "hold Ctrl+Shift + code \u2192 Shot"},
             Case{{{ModifierLayer::base, "player", "t"}}, free, freePart + "hold  + code \u2192 Player"},
             Case{{{ModifierLayer::option, "player", "t"}}, locked,
                  "\u201CSports\u201D, set by project \u201CSeason\u201D \u00B7 press a mapped key to log \u00B7 hold Alt + code \u2192 Player"},
             Case{{{ModifierLayer::control, "shot", "t"}, {ModifierLayer::command, "player", "t"}}, free,
                  freePart + "hold Meta + code \u2192 Shot"},
         })
        EXPECT_EQ(LogCardText::hintText(palette(c.layers), c.owner), c.expected);
    EXPECT_EQ(LogCardText::pickerTooltip(free), "Active logging palette for this clip");
    EXPECT_EQ(LogCardText::pickerTooltip(locked),
              "Palette set by project \u201CSeason\u201D \u2014 the project owns its palette. Detach or change it from the "
              "project, not per clip.");
}

TEST(LogCardTextTest, CountsAreSingularOnlyForOne) {
    struct Case {
        std::int64_t n;
        std::string clips, review, bar, pending;
    };
    for (const Case& c : {
             Case{1, "1 clip", "1 AI suggestion \u00B7 Tab to review \u00B7 Return accept \u00B7 \u232B reject", "1 AI suggestion to review",
                  "Writing 1 clip to disk \u2014 this finishes in the background, even if you leave this tab."},
             Case{2, "2 clips", "2 AI suggestions \u00B7 Tab to review \u00B7 Return accept \u00B7 \u232B reject", "2 AI suggestions to review",
                  "Writing 2 clips to disk \u2014 this finishes in the background, even if you leave this tab."},
             Case{12, "12 clips", "12 AI suggestions \u00B7 Tab to review \u00B7 Return accept \u00B7 \u232B reject",
                  "12 AI suggestions to review",
                  "Writing 12 clips to disk \u2014 this finishes in the background, even if you leave this tab."},
         }) {
        EXPECT_EQ(LogCardText::clipCount(c.n), c.clips);
        EXPECT_EQ(LogCardText::reviewHint(static_cast<std::size_t>(c.n)), c.review);
        EXPECT_EQ(LogCardText::suggestionBarTitle(static_cast<std::size_t>(c.n)), c.bar);
        EXPECT_EQ(LogCardText::pendingText(c.n), c.pending);
        EXPECT_EQ(LogCardText::strandedHeadline(static_cast<std::size_t>(c.n)),
                  c.clips + " could not be written to disk. The values are safe in your library; the file beside the media is out of date.");
    }
    EXPECT_EQ(LogCardText::pendingText(0), std::nullopt);
    EXPECT_EQ(LogCardText::statusPill(true), "Logged");
    EXPECT_EQ(LogCardText::statusPill(false), "Unlogged");
}

TEST(LogCardTextTest, StrandedAndFailedLinesStopAtEightAndCountTheRest) {
    auto stranded = [](int n) {
        std::vector<core::FieldWriteDurability::StrandedWrite> out;
        for (int i = 1; i <= n; ++i) out.push_back({core::AssetID("/media/card/DCIM/C" + std::to_string(i) + ".mov"), 4});
        return out;
    };
    auto names = [](int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back("\u2022 C" + std::to_string(i) + ".mov");
        return out;
    };
    EXPECT_EQ(LogCardText::strandedLines(stranded(1)), (Lines{names(1, 1), std::nullopt}));
    EXPECT_EQ(LogCardText::strandedLines(stranded(8)), (Lines{names(1, 8), std::nullopt}));
    EXPECT_EQ(LogCardText::strandedLines(stranded(9)), (Lines{names(1, 8), "\u2022 \u2026and 1 more"}));

    std::vector<BatchConfirmOutcome::Skipped> failed;
    for (int i = 1; i <= 12; ++i) failed.push_back({"C" + std::to_string(i) + ".mov", "no writable index"});
    const auto lines = LogCardText::failureLines(failed);
    ASSERT_EQ(lines.lines.size(), 8U);
    EXPECT_EQ(lines.lines.front(), "\u2022 C1.mov \u2014 no writable index");
    EXPECT_EQ(lines.lines.back(), "\u2022 C8.mov \u2014 no writable index");
    EXPECT_EQ(lines.more, "\u2022 \u2026and 4 more");
}

TEST(LogCardTextTest, BatchTextsCarryTheCount) {
    EXPECT_EQ(LogCardText::bannerTitle(3), "3 clips selected \u2014 your edits apply to all 3");
    EXPECT_EQ(LogCardText::bannerAccessibleName(3),
              "Batch mode: your edits apply to 3 selected clips; AI suggestions apply only to the clip they came from");
    EXPECT_EQ(LogCardText::confirmSelectionTitle(4), "Confirm 4 clips");
    EXPECT_EQ(LogCardText::confirmSelectionTooltip(4),
              "Confirm EACH of the 4 selected clips' own suggestions onto that clip. Only fills fields that are still "
              "empty \u2014 nothing already logged is overwritten, and no clip ever receives another clip's values.");
    EXPECT_EQ(LogCardText::reviewedPerClipNote(4),
              "Reviewed per clip \u2014 confirm with \u201CConfirm 4 clips\u201D above, or \u2713 a single field below.");
    using Tint = LogCardText::Tint;
    EXPECT_EQ(LogCardText::legend(), (std::vector<LogCardText::LegendEntry>{
                                         {Tint::flare, "AI-suggested \u2014 Return/click \u2713 to confirm"},
                                         {Tint::green, "confirmed"},
                                         {Tint::secondary, "empty"}}));
}

TEST(LogCardTextTest, ProvenanceBadgesByProviderText) {
    using Tint = LogCardText::Tint;
    namespace Badge = core::ReasoningProvenanceBadge;
    struct Case {
        std::optional<std::string> provider;
        std::string label;
        Tint tint;
    };
    for (const Case& c : {Case{"local", "local", Tint::green}, Case{"apple-ondevice", "local", Tint::green},
                          Case{"remote-endpoint", "remote server", Tint::orange}, Case{"cloud", "cloud", Tint::orange},
                          Case{"apple-pcc", "cloud", Tint::orange}, Case{"surge", "Quillon Surge", Tint::flare},
                          Case{std::nullopt, "provenance unrecorded", Tint::grey}, Case{"Local", "provenance unrecorded", Tint::grey}}) {
        const auto style = Badge::style(c.provider);
        EXPECT_EQ(Badge::label(style), c.label) << c.provider.value_or("none");
        EXPECT_EQ(LogCardText::badgeTint(style), c.tint) << c.provider.value_or("none");
    }
}

TEST(LogCardTextTest, ConfirmedSubjectsKeepTheFirstEntityPerNameIgnoringCase) {
    auto seen = [](std::string entity, std::optional<std::string> name, std::optional<std::int64_t> confirmed) {
        index::AssetSubjectAppearance a;
        a.entityID = std::move(entity);
        a.name = std::move(name);
        a.linkConfirmed = confirmed;
        return a;
    };
    const auto byName = LogCardText::confirmedSubjects({seen("e1", "Ana", 0), seen("e2", "ana", 1), seen("e3", "ANA", 1),
                                                        seen("e4", std::nullopt, 1), seen("e5", "Bo", std::nullopt),
                                                        seen("e6", "Cy", -1), seen("e7", "Dee", 1)});
    EXPECT_EQ(byName, (std::map<std::string, std::string>{{"ana", "e2"}, {"dee", "e7"}}));
}

TEST(LogCardTextTest, SubjectNamesTakeTheValueThenNewSuggestedNames) {
    using index::FieldValue;
    auto suggested = [](FieldValue value) { return std::optional(index::LogSuggestion{"who", std::move(value), 0.9}); };
    struct Case {
        std::optional<FieldValue> value;
        std::optional<index::LogSuggestion> suggestion;
        std::vector<std::string> expected;
    };
    for (const Case& c : {
             Case{std::nullopt, std::nullopt, {}},
             Case{FieldValue::cleared(), suggested(FieldValue::scalar("Ana")), {}},
             Case{FieldValue::scalar("Ana"), std::nullopt, {"Ana"}},
             Case{FieldValue::list({"Ana", "bo", "ANA"}), suggested(FieldValue::list({"Bo", "Cy"})), {"Ana", "bo", "Cy"}},
             Case{std::nullopt, suggested(FieldValue::list({"Cy", "cy", "Dee"})), {"Cy", "Dee"}},
         })
        EXPECT_EQ(LogCardText::subjectNames(c.value, c.suggestion), c.expected);
}

} // namespace
} // namespace quillon::app
