#include "app/library/FieldWriteFunnel.h"

#include "index/db/Database.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace quillon::app {
namespace {

using core::AssetID;
using IDs = std::vector<AssetID>;
using Lines = std::vector<std::string>;

// A funnel over real index files: a writable one, a read-only handle of it, temporary handles and a
// closed one, with every call the funnel makes recorded in order.
class FieldWriteFunnelTest : public ::testing::Test {
protected:
    void SetUp() override {
        writable = open(false);
        for (const auto& id : {a, c, d, e}) {
            const core::MediaAsset record(id, id.rawValue(), core::MediaKind::video, 1, {}, std::chrono::system_clock::now());
            index::DatabaseAssets(*writable).upsert(record, std::chrono::system_clock::now());
        }
        readOnly = open(true);
        temporary = open(false);
        closed = open(false);
        closed->close();
        routes = {{a, {writable, false}}, {c, {readOnly, true}}, {d, {temporary, true}}, {e, {closed, false}}};
    }
    std::shared_ptr<index::Database> open(bool readOnlyHandle) {
        index::Database::Options options;
        options.readOnly = readOnlyHandle;
        auto db = std::make_shared<index::Database>(dir / "index.sqlite", options);
        if (!readOnlyHandle) db->runMigrations();
        return db;
    }
    FieldWriteFunnel funnel() {
        return FieldWriteFunnel(
            [this](const AssetID& id) -> std::optional<RoutedDatabase> {
                events.push_back("resolve " + id.rawValue());
                const auto it = routes.find(id);
                if (it == routes.end()) return std::nullopt;
                return it->second;
            },
            [this](const core::FieldWriteDurability::Plan& plan) { plans.push_back(plan); },
            [this]() -> std::optional<std::string> {
                ++profileReads;
                return "palette-x";
            },
            [this](const std::string& line) { lines.push_back(line); });
    }
    static index::FieldWrite value(const std::string& text) {
        core::FieldDef::Init init;
        init.key = "action";
        init.label = "Action";
        init.kind = core::FieldKind::text;
        init.target = core::FieldTarget::logField;
        return {core::FieldDef(std::move(init)), index::FieldValue::scalar(text), sidecar::LogSource::user, true};
    }

    quillon::test::TempDir dir;
    std::shared_ptr<index::Database> writable, readOnly, temporary, closed;
    std::map<AssetID, RoutedDatabase> routes;
    Lines events, lines;
    std::vector<core::FieldWriteDurability::Plan> plans;
    int profileReads = 0;
    const AssetID a{"/v/a.mov"}, b{"/v/b.mov"}, c{"/v/c.mov"}, d{"/v/d.mov"}, e{"/v/e.mov"};
};

TEST_F(FieldWriteFunnelTest, EachClipLandsOrIsRefusedInTurnAndTheLandedOnesArePlannedOnce) {
    const auto landed = funnel().write(value("tackle"), {a, b, c, d, e, a}, "p1", nullptr,
                                       [this](const AssetID& id) { events.push_back("after " + id.rawValue()); });
    EXPECT_EQ(landed, (IDs{a, d, a})) << "a listed twice is written twice";
    EXPECT_EQ(events, (Lines{"resolve /v/a.mov", "after /v/a.mov", "resolve /v/b.mov", "after /v/b.mov",
                             "resolve /v/c.mov", "after /v/c.mov", "resolve /v/d.mov", "after /v/d.mov",
                             "resolve /v/e.mov", "after /v/e.mov", "resolve /v/a.mov", "after /v/a.mov"}));
    EXPECT_EQ(lines, (Lines{"REFUSED field write \u2014 no writable index for action",
                            "REFUSED field write \u2014 read-only index handle for action"}))
        << "a throwing write (the closed handle) writes no line";
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0], (core::FieldWriteDurability::Plan{{a, d, a}, core::SidecarCarrier::jsonAndXMP}));
    EXPECT_EQ(profileReads, 1) << "one palette id for the whole call";
    EXPECT_FALSE(readOnly->isOpen()) << "a temporary handle is closed after a read-only refusal";
    EXPECT_FALSE(temporary->isOpen()) << "and after a landed write";
    EXPECT_TRUE(writable->isOpen());

    const auto fields = index::DatabaseLogFields(*writable).logFields(d);
    ASSERT_TRUE(fields.contains("action"));
    EXPECT_EQ(*fields.at("action").value.text(), "tackle");
    EXPECT_EQ(fields.at("action").profileID, "palette-x");
}

TEST_F(FieldWriteFunnelTest, NoClipsStillHandsOverAnEmptyPlan) {
    EXPECT_EQ(funnel().write(value("tackle"), {}, std::nullopt, nullptr), IDs{});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_TRUE(plans[0].sidecarIDs.empty());
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace quillon::app
