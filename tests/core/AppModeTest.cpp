#include "core/library/AppMode.h"

#include <gtest/gtest.h>

using namespace quillon::core;

TEST(AppMode, RawValuesRoundTripAndNothingElseParses) {
    const char* raws[] = {"browser", "reel", "rename", "ingest", "duplicates"};
    ASSERT_EQ(allAppModes.size(), std::size(raws));
    for (std::size_t i = 0; i < std::size(raws); ++i) {
        EXPECT_EQ(toString(allAppModes[i]), raws[i]) << "declaration order";
        EXPECT_EQ(appModeFromString(raws[i]), allAppModes[i]);
    }
    for (const char* unknown : {"Browser", "browse", "", "log", "reel "})
        EXPECT_EQ(appModeFromString(unknown), std::nullopt) << unknown;
}
