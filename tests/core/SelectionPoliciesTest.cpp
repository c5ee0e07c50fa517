#include "core/library/AutoplayChainPolicy.h"
#include "core/library/ConfirmAllAffordance.h"
#include "core/library/ContextMenuScope.h"
#include "core/library/DragDropSelectionPolicy.h"
#include "core/models/ArtifactTier.h"

#include "core/common/DecodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

using namespace quillon::core;

namespace {

using Ids = std::vector<std::string>;
using IdSet = std::unordered_set<std::string>;

std::vector<AssetID> assetIDs(const Ids& raw) {
    std::vector<AssetID> ids;
    for (const std::string& r : raw)
        ids.emplace_back(r);
    return ids;
}

std::unordered_set<AssetID> assetSet(const Ids& raw) {
    std::unordered_set<AssetID> ids;
    for (const std::string& r : raw)
        ids.emplace(r);
    return ids;
}

} // namespace

TEST(DragDropSelectionPolicy, ResolveTargetIDs) {
    struct Case {
        const char* what;
        Ids dragged;
        IdSet selected;
        Ids display;
        Ids expected;
    };
    const IdSet abc{"A", "B", "C"};
    const Case cases[] = {
        {"a selected clip carries the selection in display order", {"B"}, abc, {"C", "A", "B"}, {"C", "A", "B"}},
        {"an unselected clip carries itself", {"D"}, abc, {"C", "A", "B"}, {"D"}},
        {"a drag that includes an unselected clip", {"B", "D"}, abc, {"C", "A", "B"}, {"B", "D"}},
        {"nothing selected", {"B", "A"}, {}, {"A", "B"}, {"B", "A"}},
        {"nothing dragged", {}, abc, {"A"}, {}},
        {"selected clips not displayed are left out", {"A"}, abc, {"B", "X", "A"}, {"B", "A"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragDropSelectionPolicy::resolveTargetIDs<std::string>(c.dragged, c.selected, c.display), c.expected)
            << c.what;
}

TEST(DragDropSelectionPolicy, DragOutAlwaysCarriesTheDraggedClip) {
    struct Case {
        const char* what;
        std::string dragged;
        IdSet selected;
        Ids display;
        Ids expected;
    };
    const Case cases[] = {
        {"dragged clip selected but not displayed", "B", {"A", "B"}, {"A"}, {"B"}},
        {"dragged clip in a displayed selection", "B", {"A", "B"}, {"B", "C", "A"}, {"B", "A"}},
        {"dragged clip outside the selection", "C", {"A", "B"}, {"A", "B", "C"}, {"C"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragDropSelectionPolicy::dragOutBatch<std::string>(c.dragged, c.selected, c.display), c.expected)
            << c.what;

    const std::map<std::string, std::filesystem::path> files{{"A", "/media/card/a.mov"}, {"C", "/media/card/c.mov"}};
    const auto url = [&](const std::string& id) -> std::optional<std::filesystem::path> {
        const auto found = files.find(id);
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
    const Ids display{"C", "B", "A"};
    EXPECT_EQ(DragDropSelectionPolicy::dragOutURLs<std::string>("A", {"A", "B", "C"}, display, url),
              (std::vector<std::filesystem::path>{"/media/card/c.mov", "/media/card/a.mov"}));
    EXPECT_TRUE(DragDropSelectionPolicy::dragOutURLs<std::string>("B", {}, display, url).empty());
}

TEST(ContextMenuScope, Targets) {
    struct Case {
        const char* what;
        std::string clicked;
        Ids selected;
        Ids grid;
        bool group;
        Ids expected;
    };
    const Case cases[] = {
        {"a single selected clip", "A", {"A"}, {"A", "B"}, false, {"A"}},
        {"a click outside the selection", "X", {"A", "B"}, {"A", "B", "X"}, false, {"X"}},
        {"a group in grid order", "A", {"A", "B"}, {"B", "C", "A"}, true, {"B", "A"}},
        {"the clicked clip missing from the grid goes first", "A", {"A", "B"}, {"B"}, true, {"A", "B"}},
        {"a clip listed twice is taken once", "A", {"A", "B"}, {"B", "A", "B"}, true, {"B", "A"}},
        {"nothing selected", "A", {}, {"A"}, false, {"A"}},
    };
    for (const Case& c : cases) {
        const std::unordered_set<AssetID> selected = assetSet(c.selected);
        EXPECT_EQ(ContextMenuScope::isGroup(AssetID(c.clicked), selected), c.group) << c.what;
        EXPECT_EQ(ContextMenuScope::targets(AssetID(c.clicked), selected, assetIDs(c.grid)), assetIDs(c.expected))
            << c.what;
    }
}

TEST(ConfirmAllAffordance, ResolveShowsAtMostOneControl) {
    using Action = ConfirmAllAffordance::Action;
    struct Case {
        std::int64_t batch;
        bool pending;
        Action action;
    };
    const Case cases[] = {
        {1, false, Action::none},     {1, true, Action::thisClip}, {0, true, Action::thisClip},
        {2, false, Action::selection}, {3, false, Action::selection}, {3, true, Action::selection},
    };
    for (const Case& c : cases) {
        const ConfirmAllAffordance affordance = ConfirmAllAffordance::resolve(c.batch, c.pending);
        EXPECT_EQ(affordance.action, c.action) << c.batch << " " << c.pending;
        EXPECT_EQ(affordance.showsSelectionConfirm(), c.action == Action::selection);
        EXPECT_EQ(affordance.showsClipConfirm(), c.action == Action::thisClip);
        EXPECT_EQ(affordance.visibleControlCount(), c.action == Action::none ? 0 : 1);
    }
    EXPECT_EQ(ConfirmAllAffordance::allActions,
              (std::array<Action, 3>{Action::none, Action::thisClip, Action::selection}));
}

TEST(ArtifactTier, RawValuesClampingAndCoding) {
    struct Row {
        ArtifactTier tier;
        std::int64_t raw;
        const char* label;
    };
    const Row rows[] = {{ArtifactTier::metadataScan, 0, "metadata scan"},
                        {ArtifactTier::onDeviceModel, 1, "on-device"},
                        {ArtifactTier::cloudModel, 2, "cloud"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allArtifactTiers[i], rows[i].tier);
        EXPECT_EQ(rawValue(rows[i].tier), rows[i].raw);
        EXPECT_EQ(label(rows[i].tier), rows[i].label);
        EXPECT_EQ(artifactTierFromRawValue(rows[i].raw), rows[i].tier);
        EXPECT_EQ(nlohmann::json(rows[i].tier), nlohmann::json(rows[i].raw));
        EXPECT_EQ(nlohmann::json(rows[i].raw).get<ArtifactTier>(), rows[i].tier);
    }
    EXPECT_LT(ArtifactTier::metadataScan, ArtifactTier::onDeviceModel);
    EXPECT_LT(ArtifactTier::onDeviceModel, ArtifactTier::cloudModel);

    const std::pair<std::int64_t, ArtifactTier> clamped[] = {
        {-5, ArtifactTier::metadataScan}, {0, ArtifactTier::metadataScan}, {1, ArtifactTier::onDeviceModel},
        {2, ArtifactTier::cloudModel},    {7, ArtifactTier::cloudModel},
    };
    for (const auto& [raw, tier] : clamped)
        EXPECT_EQ(artifactTierClamping(raw), tier) << raw;
    for (std::int64_t raw : {-1, 3})
        EXPECT_EQ(artifactTierFromRawValue(raw), std::nullopt) << raw;
    for (const char* bad : {"3", "-1", "\"cloud\"", "1.5", "null"})
        EXPECT_THROW(nlohmann::json::parse(bad).get<ArtifactTier>(), DecodingError) << bad;
}

TEST(AutoplayChainPolicy, MayAdvance) {
    struct Case {
        std::int64_t count;
        bool onScreen;
        std::int64_t cap;
        bool expected;
    };
    const Case cases[] = {
        {2, false, 3, true},  {3, false, 3, false}, {50, true, 3, true},
        {-1, false, 0, false}, {-1, false, 1, true}, {0, false, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoplayChainPolicy::mayAdvance(c.count, c.onScreen, c.cap), c.expected)
            << c.count << " " << c.onScreen << " " << c.cap;
    EXPECT_EQ(AutoplayChainPolicy::defaultCap, 3);
    EXPECT_FALSE(AutoplayChainPolicy::mayAdvance(3, false));
}
