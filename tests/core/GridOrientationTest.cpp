#include "core/library/GridOrientationSettlePolicy.h"
#include "core/library/GridOrientationMode.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillon::core;

TEST(GridOrientationMode, RawValuesLabelsAndPersistedText) {
    struct Row {
        GridOrientationMode mode;
        const char* raw;
        const char* label;
    };
    const Row rows[] = {{GridOrientationMode::auto_, "auto", "Auto"},
                        {GridOrientationMode::widescreen, "widescreen", "16:9"},
                        {GridOrientationMode::vertical, "vertical", "9:16"}};
    ASSERT_EQ(allGridOrientationModes.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allGridOrientationModes[i], rows[i].mode) << "menu order";
        EXPECT_EQ(toString(rows[i].mode), rows[i].raw);
        EXPECT_EQ(label(rows[i].mode), rows[i].label);
        EXPECT_EQ(gridOrientationModeFromString(rows[i].raw), rows[i].mode);
        EXPECT_EQ(gridOrientationModeFromPersisted(std::string_view(rows[i].raw)), rows[i].mode);
    }
    EXPECT_EQ(kGridOrientationPersistenceKey, "Quillon.gridOrientation");

    for (const char* unknown : {"portrait", "Vertical", "", "16:9"}) {
        EXPECT_EQ(gridOrientationModeFromString(unknown), std::nullopt) << unknown;
        EXPECT_EQ(gridOrientationModeFromPersisted(std::string_view(unknown)), GridOrientationMode::auto_) << unknown;
    }
    EXPECT_EQ(gridOrientationModeFromPersisted(std::nullopt), GridOrientationMode::auto_);
}

TEST(GridOrientationMode, ResolvedOrientation) {
    struct Case {
        GridOrientationMode mode;
        std::int64_t vertical, horizontal;
        bool portrait;
    };
    const Case cases[] = {
        {GridOrientationMode::auto_, 0, 0, false},
        {GridOrientationMode::auto_, 2, 1, true}, // exactly two thirds
        {GridOrientationMode::auto_, 1, 1, false},
        {GridOrientationMode::auto_, 666, 334, false},
        {GridOrientationMode::auto_, 667, 333, true},
        {GridOrientationMode::auto_, 5, 0, true},
        {GridOrientationMode::widescreen, 9, 0, false},
        {GridOrientationMode::vertical, 0, 0, true},
        {GridOrientationMode::vertical, 0, 9, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolvedOrientation(c.mode, c.vertical, c.horizontal), c.portrait)
            << toString(c.mode) << " " << c.vertical << "/" << c.horizontal;
}

// One policy value fed a sequence of observations, as the grid does while a folder streams in.
TEST(GridOrientationSettlePolicy, SettlesOnStablePortraitAndHoldsWhileCountsGrow) {
    struct Step {
        std::int64_t vertical, horizontal, eligible;
        bool stable;
        bool portrait;
        bool locked;
    };
    const Step steps[] = {
        {2, 1, 3, false, false, false}, // two thirds, but still scanning
        {2, 1, 3, true, true, true},    // stable: settles
        {2, 5, 7, true, true, true},    // counts grew: stays portrait below two thirds
        {1, 5, 7, true, false, false},  // portrait count fell: starts over, 1/7 is too few
        {6, 1, 7, false, false, false}, // enough portrait, population not stable
        {6, 1, 7, true, true, true},
        {6, 5, 11, true, true, true},   // grew again
        {6, 5, 10, true, false, false}, // eligible total fell: starts over, 6/11 is too few
        {6, 1, 6, true, true, true},    // landscape fell: starts over, 6/7 settles at once
    };
    GridOrientationSettlePolicy policy;
    int index = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(policy.observe(s.vertical, s.horizontal, s.eligible, s.stable), s.portrait) << "step " << index;
        EXPECT_EQ(policy.lockedVertical, s.locked) << "step " << index;
        EXPECT_EQ(policy.lastVertical, s.vertical);
        EXPECT_EQ(policy.lastHorizontal, s.horizontal);
        EXPECT_EQ(policy.lastEligibleTotal, s.eligible);
        ++index;
    }
    policy.reset();
    EXPECT_EQ(policy, GridOrientationSettlePolicy{});
}

TEST(GridOrientationSettlePolicy, ShareIsOfAllEligibleClips) {
    struct Case {
        std::int64_t vertical, horizontal, eligible;
        bool portrait;
    };
    const Case cases[] = {
        {2, 0, 4, false}, // aspects known for half the clips: 2/4
        {3, 0, 4, true},  // 3/4
        {4, 1, 3, true},  // known aspects exceed the eligible count: 4/5
        {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        GridOrientationSettlePolicy policy;
        EXPECT_EQ(policy.observe(c.vertical, c.horizontal, c.eligible, true), c.portrait)
            << c.vertical << "/" << c.horizontal << " of " << c.eligible;
    }
}
