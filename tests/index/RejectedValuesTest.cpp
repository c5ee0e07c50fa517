#include "IndexTestSupport.h"
#include "index/db/Database.h"
#include "index/db/DatabaseError.h"
#include "index/tables/ai/DatabaseRejectedValues.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>

namespace quillon::index {
namespace {

using core::unixTime;

TEST(RejectedFieldValues, OnePerValueWithoutCaseNewestFirstAtMostTwenty) {
    auto db = Database::inMemory();
    db->runMigrations();
    const core::AssetID clip("/v/a.mov");
    const core::AssetID other("/v/b.mov");
    for (const auto& id : {clip, other})
        DatabaseAssets(*db).upsert(testing::clip(id.rawValue()), std::chrono::system_clock::now());

    DatabaseRejectedValues(*db).rejectFieldValue(clip, " scene ", "Beach", unixTime(1));
    DatabaseRejectedValues(*db).rejectFieldValue(clip, "scene", " BEACH\n", unixTime(2));
    DatabaseRejectedValues(*db).rejectFieldValue(clip, "scene", "   ", unixTime(3));
    DatabaseRejectedValues(*db).rejectFieldValue(clip, "  ", "x", unixTime(3));
    DatabaseRejectedValues(*db).rejectFieldValue(other, "scene", "Beach", unixTime(1));
    EXPECT_EQ(
        DatabaseRejectedValues(*db).rejectedFieldValues(clip),
        (std::vector<DatabaseRejectedValues::RejectedFieldValueRow>{{clip, "scene", "BEACH", unixTime(2)}}));

    for (int i = 0; i < 21; ++i)
        DatabaseRejectedValues(*db).rejectFieldValue(clip, "people", "name " + std::to_string(i),
                                                     unixTime(10 + i));
    const auto rows = DatabaseRejectedValues(*db).rejectedFieldValues(clip);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.front().value, "name 20");
    EXPECT_EQ(rows.back().value, "name 1") << "the oldest two (BEACH, name 0) were pruned";
    EXPECT_EQ(DatabaseRejectedValues(*db).rejectedFieldValues(other).size(), 1u) << "pruning is per clip";

    EXPECT_EQ(DatabaseRejectedValues(*db).clearRejectedFieldValues(clip), 20);
    EXPECT_TRUE(DatabaseRejectedValues(*db).rejectedFieldValues(clip).empty());

    db->close();
    try {
        DatabaseRejectedValues(*db).rejectFieldValue(clip, "scene", "x", unixTime(1));
        ADD_FAILURE() << "no error on a closed index";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), -1);
        EXPECT_NE(std::string(error.what()).find("rejectFieldValue"), std::string::npos);
    }
    EXPECT_TRUE(DatabaseRejectedValues(*db).rejectedFieldValues(clip).empty());
    EXPECT_EQ(DatabaseRejectedValues(*db).clearRejectedFieldValues(clip), 0);
}

} // namespace
} // namespace quillon::index
