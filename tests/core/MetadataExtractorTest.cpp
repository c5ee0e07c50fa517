#include "core/media/MetadataExtractor.h"
#include "core/media/MetadataError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace quillon::core {
namespace {

using Size = std::pair<std::int64_t, std::int64_t>;

TEST(MetadataExtractorTest, DisplayDimensionsTurnWithAQuarterTurnOnly) {
    const MetadataExtractor::Transform identity;
    const MetadataExtractor::Transform quarter{0, 1, -1, 0};
    const MetadataExtractor::Transform half{-1, 0, 0, -1};
    EXPECT_EQ(MetadataExtractor::resolveDisplayDimensions(1920, 1080, {1920, 1080}, quarter), Size(1080, 1920));
    EXPECT_EQ(MetadataExtractor::resolveDisplayDimensions(1920, 1080, {1920, 1080}, half), Size(1920, 1080));
    EXPECT_EQ(MetadataExtractor::resolveDisplayDimensions(1920, 1080, {1920, 1080}, identity), Size(1920, 1080));
    EXPECT_EQ(MetadataExtractor::resolveDisplayDimensions(500, 500, {500, 500}, quarter), Size(500, 500));
    EXPECT_EQ(MetadataExtractor::resolveDisplayDimensions(0, 0, {1919.5, -1079.5}, identity), Size(1920, 1080));
    EXPECT_EQ(MetadataExtractor::resolveDisplayDimensions(0, 0, {std::numeric_limits<double>::infinity(), NAN},
                                                          identity),
              Size(0, 0));
}

TEST(MetadataExtractorTest, FourCharCodesReadMostSignificantFirst) {
    EXPECT_EQ(MetadataExtractor::fourCharCode(0x61766331), "avc1");
    EXPECT_EQ(MetadataExtractor::fourCharCode(0x64767320), "dvs");
    EXPECT_EQ(MetadataExtractor::fourCharCode(0x61766381), "");
}

TEST(MetadataExtractorTest, FilesThatAreNoMediaFailWithTheFileName) {
    test::TempDir dir;
    std::ofstream(dir / "junk.jpg") << "not a picture";
    std::ofstream(dir / "junk.mov") << "not a movie";
    const auto kindOf = [](auto read) -> std::optional<MetadataError::Kind> {
        try {
            read();
        } catch (const MetadataError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    using Kind = MetadataError::Kind;
    EXPECT_EQ(kindOf([&] { (void)MetadataExtractor::extractImage(dir / "missing.jpg"); }), Kind::openFailed);
    EXPECT_EQ(kindOf([&] { (void)MetadataExtractor::extractImage(dir / "junk.jpg"); }), Kind::propertiesUnavailable);
    EXPECT_EQ(kindOf([&] { (void)MetadataExtractor::extractVideo(dir / "missing.mov"); }), Kind::openFailed);
    EXPECT_EQ(kindOf([&] { (void)MetadataExtractor::extractVideo(dir / "junk.mov"); }), Kind::openFailed);
    EXPECT_EQ(std::string(MetadataError::openFailed(dir / "clip.mov").what()), "could not open clip.mov for metadata");
    EXPECT_EQ(std::string(MetadataError::propertiesUnavailable(dir / "a.jpg").what()), "no metadata properties on a.jpg");
}

} // namespace
} // namespace quillon::core
