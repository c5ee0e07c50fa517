#include "core/media/DeepMediaInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quillon::core {
namespace {

using Tags = std::map<std::string, std::string>;

TEST(DeepMediaInfoTest, TheColourDescriptionAndTagsOfThePrimaryTrackAreRead) {
    const auto info = DeepMediaInfo::decode(R"({
        "containerTags": {"com.example.gamma": "container", "encoder": "x"},
        "videoTracks": [
            {"streamIndex": 0, "isDefault": true, "bitDepth": 10,
             "color": {"primaries": "bt2020", "transfer": "arib-std-b67", "range": "tv", "matrix": "bt2020nc"},
             "streamTags": {"com.example.gamma": "stream", "handler": "v"}},
            {"streamIndex": 1, "isDefault": false, "color": {}, "streamTags": {"other": "ignored"}}],
        "audioTracks": []})");
    ASSERT_TRUE(info);
    const auto primary = info->primaryVideo();
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->bitDepth, 10);
    EXPECT_EQ(primary->color, (ColorInfo{"bt2020", "arib-std-b67", "tv"}));
    EXPECT_EQ(info->videoTracks.at(1).color, ColorInfo{}) << "an empty colour object has every field absent";
    EXPECT_EQ(info->colourRelevantTags(),
              (Tags{{"com.example.gamma", "stream"}, {"encoder", "x"}, {"handler", "v"}}))
        << "the primary stream's value wins; other streams are left out";

    const auto audioOnly = DeepMediaInfo::decode(R"({"containerTags": {"a": "1"}, "videoTracks": [], "audioTracks": []})");
    ASSERT_TRUE(audioOnly);
    EXPECT_EQ(audioOnly->colourRelevantTags(), (Tags{{"a", "1"}}));
    EXPECT_TRUE(DeepMediaInfo::decode(R"({"videoTracks": [], "audioTracks": []})")->colourRelevantTags().empty());
}

TEST(DeepMediaInfoTest, AColourFieldOfTheWrongTypeFailsTheWholeRecord) {
    const std::string track = R"({"streamIndex": 0, "isDefault": true, )";
    for (const std::string bad : {R"("color": {"transfer": 1})", R"("color": {}, "bitDepth": "10")",
                                  R"("color": {}, "streamTags": {"a": 1})", R"("color": {}, "streamTags": [])"}) {
        EXPECT_FALSE(DeepMediaInfo::decode(R"({"videoTracks": [)" + track + bad + R"(}], "audioTracks": []})")) << bad;
    }
    EXPECT_FALSE(DeepMediaInfo::decode(R"({"containerTags": "x", "videoTracks": [], "audioTracks": []})"));
    const auto nulls = DeepMediaInfo::decode(
        R"({"containerTags": null, "videoTracks": [{"streamIndex": 0, "isDefault": true, "bitDepth": null,
            "color": {"range": null}}], "audioTracks": []})");
    ASSERT_TRUE(nulls) << "null reads as absent";
    EXPECT_EQ(nulls->primaryVideo()->bitDepth, std::nullopt);
    EXPECT_EQ(nulls->primaryVideo()->color.range, std::nullopt);
}

} // namespace
} // namespace quillon::core
