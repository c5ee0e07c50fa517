#include "core/media/ImageMetadata.h"
#include "core/media/VideoMetadata.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillon::core {
namespace {

using namespace std::chrono;

TEST(QuickMetadataTest, VideoJSONUsesFieldNamesAndSecondsSince2001) {
    VideoMetadata video;
    video.durationMs = 1500;
    video.width = 1920;
    video.height = 1080;
    video.trackCount = 1;
    video.fps = 25.0;
    video.codec = "avc1";
    video.recordedDate = system_clock::time_point(seconds(978307200 + 86400)) + milliseconds(250);
    video.audioTrackCount = 2;
    EXPECT_EQ(video.encode(),
              R"({"audioTrackCount":2,"codec":"avc1","durationMs":1500,"fps":25,"height":1080,)"
              R"("recordedDate":86400.25,"trackCount":1,"width":1920})");
    EXPECT_EQ(VideoMetadata::decode(video.encode()), video);
}

TEST(QuickMetadataTest, VideoDecodeRefusesMissingRequiredKeysAndWrongTypes) {
    struct Case {
        const char* json;
        bool decodes;
    };
    const Case cases[] = {
        {R"({"durationMs":1,"width":2,"height":3,"trackCount":1})", true},
        {R"({"durationMs":1,"width":2,"height":3,"trackCount":1,"codec":null,"extra":[1]})", true},
        {R"({"durationMs":1,"width":2,"height":3})", false},                          // no trackCount
        {R"({"durationMs":"1","width":2,"height":3,"trackCount":1})", false},         // text for an integer
        {R"({"durationMs":1,"width":2,"height":3,"trackCount":1,"codec":5})", false}, // number for a text
        {R"({"durationMs":1,"width":2,"height":3,"trackCount":1,"recordedDate":"x"})", false},
        {R"({"width":2,"height":3})", false}, // an image's row
        {R"([1,2])", false},
        {"not json", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoMetadata::decode(c.json).has_value(), c.decodes) << c.json;

    const auto minimal =
        VideoMetadata::decode(R"({"durationMs":1,"width":2,"height":3,"trackCount":1,"codec":null})");
    ASSERT_TRUE(minimal);
    EXPECT_FALSE(minimal->codec) << "null reads as absent";
    EXPECT_FALSE(minimal->audioTrackCount) << "a missing key reads as absent";
}

TEST(QuickMetadataTest, ImageJSONRoundTripsAndNeedsItsSize) {
    ImageMetadata image;
    image.width = 4000;
    image.height = 3000;
    image.cameraMake = "Maker";
    image.fNumber = 2.8;
    image.iso = 400;
    image.exposureSeconds = 0.004;
    image.captureDate = system_clock::time_point(seconds(978307200)) - seconds(60);
    image.latitude = -33.5;
    EXPECT_EQ(ImageMetadata::decode(image.encode()), image);
    EXPECT_NE(image.encode().find(R"("captureDate":-60)"), std::string::npos);

    EXPECT_FALSE(ImageMetadata::decode(R"({"width":2})"));
    EXPECT_FALSE(ImageMetadata::decode(R"({"width":2,"height":3,"iso":1.5})")) << "a fraction is no integer";
    EXPECT_TRUE(ImageMetadata::decode(R"({"width":2,"height":3,"durationMs":9,"trackCount":1})"))
        << "a video's keys beyond an image's are ignored";
}

} // namespace
} // namespace quillon::core
