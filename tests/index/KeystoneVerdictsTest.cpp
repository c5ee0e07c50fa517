#include "index/db/Database.h"

#include "index/tables/media/DatabaseKeystoneVerdicts.h"

#include <gtest/gtest.h>

namespace quillon::index {
namespace {

using core::KeystoneCostClass;
using core::KeystoneStanding;
using core::KeystoneSubtype;

std::shared_ptr<Database> memoryIndex() {
    auto db = Database::inMemory();
    db->runMigrations();
    return db;
}

core::KeystoneVerdict verdict(std::int64_t cuts, std::optional<double> speech = std::nullopt) {
    return {KeystoneSubtype::editedPackage, KeystoneStanding::keystone, cuts, 4.5, speech, 60000, 0.8, "cuts"};
}

TEST(KeystoneVerdictsTest, RecordingReplacesByKeyAndTokenAndReadsBackByToken) {
    auto db = memoryIndex();
    DatabaseKeystoneVerdicts store(*db);
    store.recordKeystoneVerdict("k1", "t1", verdict(3, 0.25), 8e6, KeystoneCostClass::sweep, core::unixTime(10));
    store.recordKeystoneVerdict("k1", "t1", verdict(7), std::nullopt, KeystoneCostClass::onDemand,
                                core::unixTime(20));
    store.recordKeystoneVerdict("k2", "t2", verdict(1), std::nullopt, KeystoneCostClass::sweep);
    store.recordKeystoneVerdict("", "t1", verdict(1), std::nullopt, KeystoneCostClass::sweep);
    EXPECT_EQ(store.keystoneVerdictCount(), 2) << "one row per key and token; an empty key stores nothing";

    const auto rows = store.keystoneVerdicts("t1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("k1"), (KeystoneVerdictRow{"k1", "t1", verdict(7), std::nullopt, KeystoneCostClass::onDemand,
                                                 core::unixTime(20)}))
        << "the second verdict, its absent coverage and bit rate read back as absent";
    EXPECT_TRUE(store.keystoneVerdicts("other").empty());
}

TEST(KeystoneVerdictsTest, UnknownStoredTextsReadAsTheirFallbacks) {
    auto db = memoryIndex();
    DatabaseKeystoneVerdicts store(*db);
    store.recordKeystoneVerdict("k", "t", verdict(2), 1.0, KeystoneCostClass::sweep);
    db->exec("UPDATE keystone_verdicts SET subtype = 'future-kind', standing = 'maybe', cost_class = 'cheap'");
    const auto row = store.keystoneVerdicts("t").at("k");
    EXPECT_EQ(row.verdict.subtype, KeystoneSubtype::continuousTakeUnclassified);
    EXPECT_EQ(row.verdict.standing, KeystoneStanding::candidate);
    EXPECT_EQ(row.costClass, KeystoneCostClass::unknown);

    db->exec("DROP TABLE keystone_verdicts");
    EXPECT_TRUE(store.keystoneVerdicts("t").empty()) << "a failed read is no verdict";
    EXPECT_THROW(store.keystoneVerdictCount(), DatabaseError);
}

} // namespace
} // namespace quillon::index
