#include "core/projects/ClipSequence.h"
#include "core/projects/FractionalOrder.h"
#include "core/projects/SequenceBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using namespace quillon::core;
using Json = nlohmann::json;

namespace {

SequenceItem item(std::string id, std::string key, std::optional<std::int64_t> in = {},
                  std::optional<std::int64_t> out = {}, bool deleted = false) {
    return SequenceItem(id, std::nullopt, std::nullopt, "/p", in, out, std::move(key), std::nullopt, deleted,
                        {}, {});
}

} // namespace

TEST(ClipSequence, ReadsLeniently) {
    const auto s =
        Json::parse(R"({"id":"S1","name":"Cut","items":[{"id":"I1","order_key":"b","segment_id":"ABC",
        "t_in_ms":"oops","t_out_ms":4000},{"id":"i2","order_key":7},{"id":"i3"}]})")
            .get<ClipSequence>();
    EXPECT_EQ(s.id, "s1");
    EXPECT_EQ(s.status, "draft");
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].segmentID, "abc");
    EXPECT_EQ(s.items[0].tInMs, std::nullopt);
    EXPECT_EQ(s.items[0].tOutMs, 4000);
    EXPECT_EQ(s.items[1].orderKey, "i");
    EXPECT_EQ(s.items[1].pathHint, "");

    const auto final = Json::parse(R"({"id":"s","name":"n","status":"final"})").get<ClipSequence>();
    EXPECT_EQ(final.status, "final");
    EXPECT_FALSE(final.isConfirmed());
    EXPECT_EQ(Json(final).at("status"), "final");
    EXPECT_TRUE(Json::parse(R"({"id":"s","name":"n","items":"x"})").get<ClipSequence>().items.empty());
    for (const char* bad : {R"({"id":"s","name":"n","deleted":"yes"})", R"({"id":"s"})", R"({"name":"n"})",
                            R"({"id":"s","name":"n","status":1})", R"({"id":"s","name":"n","author":2})"})
        EXPECT_ANY_THROW(Json::parse(bad).get<ClipSequence>()) << bad;
}

TEST(ClipSequence, RoundTripsAndWritesOnlyPresentKeys) {
    ClipSequence s(
        "S", "Cut", "confirmed", "me", true, unixTime(1.25), unixTime(2.5),
        {SequenceItem("I", "SEG", "ck", "/a/b", 10, 20, "c", "n", true, unixTime(3), unixTime(4))});
    EXPECT_TRUE(s.isConfirmed());
    EXPECT_EQ(s.items[0].segmentID, "seg");
    EXPECT_EQ(Json(s).get<ClipSequence>(), s);
    const Json bare = item("i", "i");
    for (const char* key : {"segment_id", "content_key", "t_in_ms", "t_out_ms", "note", "deleted"})
        EXPECT_FALSE(bare.contains(key)) << key;
    EXPECT_EQ(Json(ClipSequence("s", "n", "draft", {}, false, {}, {}, {})).at("items"), Json::array());
}

TEST(ClipSequence, CachedSpanAndLiveItems) {
    EXPECT_EQ(item("a", "i", 1000, 4000).cachedSpanMs(), 3000);
    EXPECT_EQ(item("a", "i", 4000, 1000).cachedSpanMs(), std::nullopt);
    EXPECT_EQ(item("a", "i", 1000, 1000).cachedSpanMs(), std::nullopt);
    EXPECT_EQ(item("a", "i", 1000).cachedSpanMs(), std::nullopt);
    EXPECT_EQ(
        item("a", "i", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max())
            .cachedSpanMs(),
        std::numeric_limits<std::int64_t>::max());

    ClipSequence s("s", "n", "draft", {}, false, {}, {},
                   {item("m2", "b"), item("m3", "a"), item("dead", "0"), item("m1", "a")});
    s.items[2].deleted = true;
    std::vector<std::string> ids;
    for (const auto& i : s.liveItems())
        ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"m1", "m3", "m2"}));
}

TEST(SequenceBuilder, ItemsKeyedAfterTheGivenKey) {
    const UnixTime at = unixTime(100);
    const std::vector<SequenceBuilder::SourceClip> sources{
        {"ck1", "/v/a.mov", {{"S2", 5000, 6000}, {"s1", 1000, 2000}}},
        {std::nullopt, "/v/b.mov", {}},
    };
    const auto items = SequenceBuilder::items(sources, "c", at);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].segmentID, "s1");
    EXPECT_EQ(items[0].orderKey, "d");
    EXPECT_EQ(items[0].tInMs, 1000);
    EXPECT_EQ(items[1].segmentID, "s2");
    EXPECT_EQ(items[1].orderKey, "e");
    EXPECT_EQ(items[2].segmentID, std::nullopt);
    EXPECT_EQ(items[2].tInMs, std::nullopt);
    EXPECT_EQ(items[2].orderKey, "f");
    EXPECT_EQ(items[2].pathHint, "/v/b.mov");
    for (const auto& i : items) {
        EXPECT_EQ(i.addedAt, at);
        EXPECT_EQ(i.updatedAt, at);
        EXPECT_FALSE(i.deleted);
        EXPECT_EQ(i.id.size(), 36u);
        EXPECT_EQ(i.id, Json(i).get<SequenceItem>().id); // lower case already
    }
    EXPECT_NE(items[0].id, items[1].id);
    EXPECT_EQ(SequenceBuilder::items({{std::nullopt, "/x", {}}}, std::nullopt, at)[0].orderKey, "i");

    // Equal in points order by id.
    const auto tied =
        SequenceBuilder::items({{std::nullopt, "/x", {{"b", 0, 1}, {"a", 0, 1}}}}, std::nullopt, at);
    EXPECT_EQ(tied[0].segmentID, "a");
    EXPECT_EQ(tied[1].segmentID, "b");
}

TEST(SequenceBuilder, TotalDuration) {
    EXPECT_EQ(SequenceBuilder::totalDurationMs({}, nullptr), 0);
    const std::vector<SequenceItem> items{item("neg", "a"), item("cached", "b", 0, 2500), item("none", "c")};
    const auto resolver = [](const SequenceItem& i) -> std::optional<std::int64_t> {
        if (i.id == "neg") return -5;
        return std::nullopt;
    };
    EXPECT_EQ(SequenceBuilder::totalDurationMs(items, resolver), 2500);
    EXPECT_EQ(SequenceBuilder::totalDurationMs(
                  items, [](const SequenceItem&) { return std::optional<std::int64_t>(7); }),
              21);
}
