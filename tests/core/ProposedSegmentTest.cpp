#include "core/timeline/ProposedSegmentDecoder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace quillon::core;
using nlohmann::json;

namespace {

using Outcome = ProposedSegmentDecoder::Outcome;

Outcome decode(const char* text, const std::vector<std::string>& palette = {}) {
    return ProposedSegmentDecoder::decode(json::parse(text), palette);
}

TEST(ProposedSegment, StableIdMatchesAnIndependentSha256) {
    // Reference values from Python's hashlib and uuid over the same text and bit rules.
    EXPECT_EQ(ProposedSegment::stableID(AssetID("/Volumes/CARD/A001.mov"), 1500, 2000),
              "9c31f329-f57c-86e9-9de7-daf058f1af13");
    EXPECT_EQ(ProposedSegment::stableID(AssetID("/media/x/clip é.mov"), 0, 800),
              "bfd528be-3d2d-8a29-bf8b-5eb948f8b223");

    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> ids;
    for (std::int64_t in : {-1, 0, 1, 1000})
        for (std::int64_t out : {1, 2, 5000}) {
            const auto id = ProposedSegment::stableID(AssetID("/a"), in, out);
            EXPECT_TRUE(std::regex_match(id, shape)) << id;
            EXPECT_EQ(id, ProposedSegment::stableID(AssetID("/a"), in, out));
            ids.insert(id);
        }
    EXPECT_EQ(ids.size(), 12u) << "a 1 ms change gives another id";
}

TEST(ProposedSegmentDecoder, ChoosesTheFirstUsableRangeList) {
    auto o = decode(
        R"({"segments": [], "useful_ranges": [{"t_in_ms": 0, "t_out_ms": 10}], "useful": [{"t_in_ms": 5, "t_out_ms": 6}]})");
    EXPECT_EQ(o.sourceKey, "useful_ranges");
    EXPECT_EQ(o.emptyKeys, (std::vector<std::string>{"segments"}));
    ASSERT_EQ(o.proposals.size(), 1u);
    EXPECT_EQ(o.proposals[0].tOutMs, 10);

    o = decode(R"({"segments": "none"})");
    EXPECT_TRUE(o.isEmpty());
    EXPECT_FALSE(o.sourceKey);
    EXPECT_EQ(o.skipped, (std::vector<std::string>{"`segments` present but not an array — ignored"}));

    o = decode(
        R"({"segments": null, "useful": [{"t_in_ms": 1, "t_out_ms": 2}], "other_ranges": [{}, {}], "other": [{}]})");
    EXPECT_EQ(o.sourceKey, "useful");
    EXPECT_EQ(o.skipped, (std::vector<std::string>{"`segments` present but not an array — ignored",
                                                   "2 `other_ranges` entries not stored as segments "
                                                   "(annotated complement, not a usefulness claim)"}));

    o = decode(R"({"useful": [{"t_in_ms": 1, "t_out_ms": 2}], "other_ranges": [], "other": [{}]})");
    EXPECT_EQ(o.skipped,
              (std::vector<std::string>{
                  "1 `other` entry not stored as segments (annotated complement, not a usefulness claim)"}));

    o = decode(R"({"other": [{"t_in_ms": 1, "t_out_ms": 2}]})");
    EXPECT_TRUE(o.isEmpty());
    EXPECT_TRUE(o.skipped.empty()) << "no other-ranges note without a useful list";

    for (const char* notObject : {"[{\"t_in_ms\": 0, \"t_out_ms\": 1}]", "\"text\"", "3", "null"})
        EXPECT_EQ(decode(notObject), Outcome{}) << notObject;
    EXPECT_EQ(ProposedSegmentDecoder::decodeData("{not json", {}), Outcome{});
    EXPECT_EQ(ProposedSegmentDecoder::decodeData(R"({"segments": [{"t_in_ms": 0, "t_out_ms": 5}]})", {})
                  .proposals.size(),
              1u);
}

TEST(ProposedSegmentDecoder, EntriesAreDroppedClampedAndNotedNeverInvented) {
    const auto o = decode(R"({"segments": [
        7,
        {"t_in_ms": "100", "t_out_ms": 900},
        {"t_in_ms": 1499.5, "t_out_ms": 2000.4, "why": "  crowd roars \n", "confidence": 1.4, "boundary_confidence": -0.25},
        {"t_in_ms": 5000, "t_out_ms": 3000},
        {"t_in_ms": -300, "t_out_ms": 800, "confidence": "high", "why": "   "},
        {"t_in_ms": -300, "t_out_ms": -100},
        {"t_in_ms": 400, "t_out_ms": 400},
        {"t_in_ms": 0, "t_out_ms": 800, "confidence": null, "boundary_confidence": 0, "why": 5},
        {"t_in_ms": -2.5, "t_out_ms": 1e40},
        {"t_in_ms": 10, "t_out_ms": 20, "confidence": 1, "boundary_confidence": 2}
    ]})");
    EXPECT_EQ(o.skipped,
              (std::vector<std::string>{
                  "range #1 is not an object — dropped",
                  "range #2 has no numeric t_in_ms/t_out_ms — dropped",
                  "range #3 `confidence` was 1.4, outside [0,1] — clamped to 1.0",
                  "range #3 `boundary_confidence` was -0.25, outside [0,1] — clamped to 0.0",
                  "range #4 ends before it starts (5000ms → 3000ms) — dropped, not swapped: a reversed "
                  "model span is an error signal, and repairing it would invent a claim",
                  "range #5 had a negative in-point (-300) — clamped to 0",
                  "range #5 `confidence` is not a number — read as not-stated (nil, never 0)",
                  "range #6 had a negative in-point (-300) — clamped to 0",
                  "range #6 is zero-length at 0ms — dropped",
                  "range #7 is zero-length at 400ms — dropped",
                  "range #9 has no numeric t_in_ms/t_out_ms — dropped",
                  "range #10 `boundary_confidence` was 2.0, outside [0,1] — clamped to 1.0",
              }));
    ASSERT_EQ(o.proposals.size(), 4u);
    // Sorted by in-point then out-point; equal spans keep reply order.
    EXPECT_EQ(o.proposals[0], (ProposedSegment{0, 800, std::nullopt, std::nullopt, std::nullopt, {}}));
    EXPECT_EQ(o.proposals[1], (ProposedSegment{0, 800, std::nullopt, 0.0, std::nullopt, {}}));
    EXPECT_EQ(o.proposals[2], (ProposedSegment{10, 20, 1.0, 1.0, std::nullopt, {}}));
    EXPECT_EQ(o.proposals[3], (ProposedSegment{1500, 2000, 1.0, 0.0, "crowd roars", {}}));
    EXPECT_EQ(o.sourceKey, "segments");
}

TEST(ProposedSegmentDecoder, AttributesMapOntoPaletteFieldsBySlug) {
    const auto o = decode(R"({"segments": [
        {"t_in_ms": 0, "t_out_ms": 10, "attributes": {
            "SHOT-TYPE": ["Wide", "wide", "  Close  "],
            "Camera  #2": "B cam",
            "!!!": ["lost"],
            "empty": [],
            "blank": ["  ", null, {"x": 1}, [1]],
            "Mood": [3, 2.5, true]
        }},
        {"t_in_ms": 20, "t_out_ms": 30, "attributes": ["crowd", "Crowd", 3]},
        {"t_in_ms": 40, "t_out_ms": 50, "attributes": "solo"},
        {"t_in_ms": -5, "t_out_ms": -1, "attributes": {"never": "kept"}}
    ]})",
                          {"Shot Type", "shot_type", "tags"});
    ASSERT_EQ(o.proposals.size(), 3u);
    EXPECT_EQ(o.proposals[0].attributes, (std::map<std::string, std::vector<std::string>>{
                                             {"Shot Type", {"Wide", "Close"}},
                                             {"camera-2", {"B cam"}},
                                             {"mood", {"3", "2.5"}},
                                         }));
    EXPECT_EQ(o.proposals[1].attributes,
              (std::map<std::string, std::vector<std::string>>{{"tags", {"crowd", "3"}}}));
    EXPECT_EQ(o.proposals[2].attributes,
              (std::map<std::string, std::vector<std::string>>{{"tags", {"solo"}}}));
    EXPECT_EQ(o.unmappedAttributeKeys, (std::vector<std::string>{"camera-2", "mood", "tags"}))
        << "tags is listed even when the palette has a tags field; dropped entries add nothing";
    EXPECT_EQ(o.skipped.size(), 2u);
}

TEST(ProposedSegmentDecoder, SlugsKeepLettersOfAnyScript) {
    const auto o = decode(R"({"segments": [{"t_in_ms": 0, "t_out_ms": 10, "attributes": {
        "Équipe_Locale": "Nantes", "Caf\u0065\u0301 / Bar": "x", "Zone.3": "y", "-- Σκηνή --": "z"}}]})",
                          {"équipe-locale"});
    EXPECT_EQ(o.proposals[0].attributes.count("équipe-locale"), 1u);
    EXPECT_EQ(o.unmappedAttributeKeys, (std::vector<std::string>{"cafe\u0301-bar", "zone3", "σκηνή"}));
}

} // namespace
