#include "sidecar/format/AIBlock.h"
#include "sidecar/format/QuillJSON.h"
#include "sidecar/format/VectorMath.h"

#include "core/common/DecodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillon::sidecar {
namespace {

using nlohmann::json;

TEST(VectorMath, Base64OfLittleEndianFloats) {
    EXPECT_EQ(VectorMath::encodeBase64({1.0f, -2.0f}), "AACAPwAAAMA=");
    EXPECT_EQ(VectorMath::decodeBase64("AACAPwAAAMA="), (std::vector<float>{1.0f, -2.0f}));
    EXPECT_EQ(VectorMath::encode({1.0f}), (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(VectorMath::encodeBase64({}), "");
    EXPECT_EQ(VectorMath::decodeBase64("AACAPwA=").size(), 1u); // five bytes: one float
    EXPECT_TRUE(VectorMath::decodeBase64("AACA").empty());      // three bytes
    for (const char* bad : {"AACAPwAAAMA", "AACAPwAA AMA=", "AACA=wAAAMA=", "AACAPwAAAM==A", "****", "AA=A"})
        EXPECT_TRUE(VectorMath::decodeBase64(bad).empty()) << bad;
}

TEST(ReasoningEntry, ReadingRules) {
    const auto bare = json::parse(R"({"profile_id":"p"})").get<ReasoningEntry>();
    EXPECT_EQ(bare.status, "failed_permanent");
    EXPECT_FALSE(bare.payload);
    EXPECT_EQ(json(bare), json::parse(R"({"profile_id":"p","created_at":0,"status":"failed_permanent"})"));

    const auto ok = json::parse(R"({"profile_id":"p","created_at":59.9,"payload":{"fields":{"action":["run"],
                                    "shot":["wide"]}}})")
                        .get<ReasoningEntry>();
    EXPECT_EQ(ok.status, "ok");
    EXPECT_EQ(core::unixSeconds(ok.createdAt), 59.0);
    ASSERT_TRUE(ok.payload);
    EXPECT_EQ(ok.payload->actions, std::vector<std::string>{"run"});
    EXPECT_EQ(ok.payload->shot, "wide");

    const auto badPayload =
        json::parse(R"({"profile_id":"p","payload":"text","created_at":"2024-01-01T00:00:00Z"})")
            .get<ReasoningEntry>();
    EXPECT_EQ(badPayload.status, "failed_permanent");
    EXPECT_EQ(core::unixSeconds(badPayload.createdAt), 0.0);
    EXPECT_FALSE(json::parse(R"({"profile_id":"p","payload":{"good":"yes"}})").get<ReasoningEntry>().payload);

    EXPECT_THROW(json::parse(R"({"profile_id":"p","status":1})").get<ReasoningEntry>(), core::DecodingError);
    EXPECT_THROW(json::parse(R"({"status":"ok"})").get<ReasoningEntry>(), core::DecodingError);
    EXPECT_EQ(ReasoningEntry("p", {}, {}, core::unixTime(10.75), "ok", {}, {}).createdAt, core::unixTime(10));
}

TEST(ScreenText, TierAndWholeSeconds) {
    const auto s = json::parse(R"({"text":"a\nb","updated_at":"soon"})").get<ScreenTextObservation>();
    EXPECT_EQ(s.tier, 1);
    EXPECT_EQ(json(s), json::parse(R"({"text":"a\nb","tier":1,"updated_at":0})"));
    EXPECT_THROW(json::parse(R"({"text":"a","tier":1.5})").get<ScreenTextObservation>(), core::DecodingError);
    EXPECT_EQ(ScreenTextObservation("a", 2, {}, core::unixTime(7.9)).updatedAt, core::unixTime(7));
}

QuillJSON documentWithAI(const std::string& ai) {
    return QuillJSON::decode(R"({"indexed_at":"2024-01-01T00:00:00Z","media":{"filename":"a","type":"video"},
                                 "user":{"title":"kept"},"ai":)" +
                             ai + "}");
}

TEST(AIBlock, OneBadRecordDropsTheWholeBlock) {
    for (const char* ai : {R"({"faces":[{"cluster_id":"c","t_ms":1,"bbox":[0.1]}]})",
                           R"({"faces":[{"cluster_id":"c","t_ms":1,"bbox":["x"],"confidence":1}]})",
                           R"({"reasoning":[{"profile_id":"a"},{"profile_id":"b","status":1}]})",
                           R"({"ocr":[{"t_ms":1}]})", R"({"auto_tags":[1]})", R"({"scene_embeddings":{}})",
                           R"({"transcript":{"language":"en","model":"m","segments":[{"start_ms":0}]}})",
                           R"({"framing":{"framing":"wide"}})", R"({"ai_provider_summary":{"embeddings":1}})",
                           R"({"aesthetics":{"score":"high","is_utility":false}})", R"("text")", R"([])"}) {
        const QuillJSON doc = documentWithAI(ai);
        EXPECT_FALSE(doc.ai) << ai;
        ASSERT_TRUE(doc.user) << ai;
        EXPECT_EQ(doc.user->title, "kept");
    }
}

TEST(AIBlock, ShortBBoxAndEmptyBlockRead) {
    const QuillJSON doc =
        documentWithAI(R"({"faces":[{"cluster_id":"c","t_ms":1,"bbox":[0.1,0.2],"confidence":1}]})");
    ASSERT_TRUE(doc.ai && doc.ai->faces);
    EXPECT_EQ(doc.ai->faces->front().bbox, (std::vector<double>{0.1, 0.2}));
    const QuillJSON empty = documentWithAI("{}");
    ASSERT_TRUE(empty.ai);
    EXPECT_EQ(json(*empty.ai), json::object());
}

} // namespace
} // namespace quillon::sidecar
