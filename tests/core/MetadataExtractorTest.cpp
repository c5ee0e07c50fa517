#include "core/media/MetadataExtractor.h"
#include "core/media/MetadataError.h"
#include "support/ScopedTimeZone.h"
#include "support/TempDir.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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

namespace fs = std::filesystem;
using std::chrono::system_clock;

// A 64 x 36 still made by ffmpeg; the format follows the extension.
void makeStill(const fs::path& out) {
    const auto command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x36 -frames:v 1 '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// One EXIF or XMP entry: key, value type and the value as exiv2 reads it from text.
struct Entry {
    const char* key;
    Exiv2::TypeId type;
    const char* text;
};

void writeMetadata(const fs::path& file, const std::vector<Entry>& entries) {
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    for (const Entry& entry : entries) {
        auto value = Exiv2::Value::create(entry.type);
        ASSERT_EQ(value->read(entry.text), 0) << entry.key;
        if (std::string_view(entry.key).starts_with("Xmp."))
            image->xmpData().add(Exiv2::XmpKey(entry.key), value.get());
        else
            image->exifData().add(Exiv2::ExifKey(entry.key), value.get());
    }
    image->writeMetadata();
}

// A JPEG still carrying `entries`.
fs::path taggedStill(const test::TempDir& dir, const std::string& name, const std::vector<Entry>& entries) {
    const fs::path file = dir / name;
    makeStill(file);
    writeMetadata(file, entries);
    return file;
}

system_clock::time_point unixTime(std::int64_t seconds) {
    return system_clock::time_point(std::chrono::seconds(seconds));
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(MetadataExtractorTest, StillsGiveCameraLensExposureDateAndPosition) {
    test::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    test::TempDir dir;
    const fs::path file = taggedStill(dir, "still.jpg",
                                      {{"Exif.Image.Make", Exiv2::asciiString, "Quillon Optics"},
                                       {"Exif.Image.Model", Exiv2::asciiString, "QX-1"},
                                       {"Exif.Photo.LensModel", Exiv2::asciiString, "24-70mm F2.8"},
                                       {"Exif.Photo.FNumber", Exiv2::unsignedRational, "28/10"},
                                       {"Exif.Photo.ISOSpeedRatings", Exiv2::unsignedShort, "400"},
                                       {"Exif.Photo.FocalLength", Exiv2::unsignedRational, "35/1"},
                                       {"Exif.Photo.ExposureTime", Exiv2::unsignedRational, "1/250"},
                                       {"Exif.Photo.DateTimeOriginal", Exiv2::asciiString, "2024:07:01 18:30:05"},
                                       {"Exif.Image.DateTime", Exiv2::asciiString, "2025:01:01 00:00:00"},
                                       {"Exif.GPSInfo.GPSLatitudeRef", Exiv2::asciiString, "N"},
                                       {"Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, "51/1 30/1 36/1"},
                                       {"Exif.GPSInfo.GPSLongitudeRef", Exiv2::asciiString, "E"},
                                       {"Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational, "0/1 7/1 30/1"},
                                       {"Xmp.aux.Lens", Exiv2::xmpText, "not used while the EXIF lens is set"}});

    const ImageMetadata m = MetadataExtractor::extractImage(file);
    EXPECT_EQ(m.width, 64);
    EXPECT_EQ(m.height, 36);
    EXPECT_EQ(m.cameraMake, "Quillon Optics");
    EXPECT_EQ(m.cameraModel, "QX-1");
    EXPECT_EQ(m.lens, "24-70mm F2.8");
    EXPECT_EQ(m.fNumber, 2.8);
    EXPECT_EQ(m.iso, 400);
    EXPECT_EQ(m.focalLengthMm, 35.0);
    EXPECT_EQ(m.exposureSeconds, 0.004);
    // 18:30:05 summer time in that zone is 16:30:05 UTC.
    EXPECT_EQ(m.captureDate, unixTime(1719851405));
    ASSERT_TRUE(m.latitude && m.longitude);
    EXPECT_DOUBLE_EQ(*m.latitude, 51.51);
    EXPECT_DOUBLE_EQ(*m.longitude, 0.125);
    EXPECT_EQ(ImageMetadata::decode(m.encode()), m);
}

TEST(MetadataExtractorTest, GpsReferencesSouthAndWestNegateExactly) {
    struct Case {
        const char* latitudeRef;
        const char* longitudeRef;
        double latitude;
        double longitude;
    };
    const std::vector<Case> cases = {
        {"N", "E", 33.5, 151.25},
        {"S", "W", -33.5, -151.25},
        {"S", "E", -33.5, 151.25},
        {"s", "w", 33.5, 151.25}, // only the upper-case letters count
        {nullptr, nullptr, 33.5, 151.25},
    };
    test::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        std::vector<Entry> entries = {{"Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, "33/1 30/1 0/1"},
                                      {"Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational, "151/1 15/1 0/1"}};
        if (c.latitudeRef) entries.push_back({"Exif.GPSInfo.GPSLatitudeRef", Exiv2::asciiString, c.latitudeRef});
        if (c.longitudeRef) entries.push_back({"Exif.GPSInfo.GPSLongitudeRef", Exiv2::asciiString, c.longitudeRef});
        const ImageMetadata m =
            MetadataExtractor::extractImage(taggedStill(dir, "gps" + std::to_string(n++) + ".jpg", entries));
        SCOPED_TRACE(std::string(c.latitudeRef ? c.latitudeRef : "-") + (c.longitudeRef ? c.longitudeRef : "-"));
        EXPECT_EQ(m.latitude, c.latitude);
        EXPECT_EQ(m.longitude, c.longitude);
    }
}

TEST(MetadataExtractorTest, StillFieldsFallBackOrStayAbsentByTheirRules) {
    test::ScopedTimeZone zone("UTC0");
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        std::function<void(const ImageMetadata&)> check;
    };
    const std::vector<Case> cases = {
        {"auxiliary lens and file date",
         {{"Xmp.aux.Lens", Exiv2::xmpText, "50mm F1.4"},
          {"Exif.Image.DateTime", Exiv2::asciiString, "2024:02:29 23:59:59"},
          {"Exif.Photo.ISOSpeedRatings", Exiv2::unsignedShort, "800 1600"}},
         [](const ImageMetadata& m) {
             EXPECT_EQ(m.lens, "50mm F1.4");
             EXPECT_EQ(m.captureDate, unixTime(1709251199));
             EXPECT_EQ(m.iso, 800);
         }},
        {"unreadable original date hides the file date",
         {{"Exif.Photo.DateTimeOriginal", Exiv2::asciiString, "    :  :     :  :  "},
          {"Exif.Image.DateTime", Exiv2::asciiString, "2024:07:01 18:30:05"}},
         [](const ImageMetadata& m) { EXPECT_EQ(m.captureDate, std::nullopt); }},
        {"values of the wrong type",
         {{"Exif.Image.Make", Exiv2::unsignedShort, "5"},
          {"Exif.Photo.LensModel", Exiv2::unsignedShort, "7"},
          {"Exif.Photo.FNumber", Exiv2::asciiString, "2.8"},
          {"Exif.Photo.ISOSpeedRatings", Exiv2::unsignedRational, "400/1"},
          {"Exif.GPSInfo.GPSLatitude", Exiv2::asciiString, "51.5"}},
         [](const ImageMetadata& m) {
             EXPECT_EQ(m.cameraMake, std::nullopt);
             EXPECT_EQ(m.lens, std::nullopt);
             EXPECT_EQ(m.fNumber, std::nullopt);
             EXPECT_EQ(m.iso, std::nullopt);
             EXPECT_EQ(m.latitude, std::nullopt);
         }},
        {"zero denominators give no number",
         {{"Exif.Photo.FNumber", Exiv2::unsignedRational, "0/0"},
          {"Exif.Photo.ExposureTime", Exiv2::unsignedRational, "1/0"},
          {"Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational, "10/1 0/0 0/1"}},
         [](const ImageMetadata& m) {
             EXPECT_EQ(m.fNumber, std::nullopt);
             EXPECT_EQ(m.exposureSeconds, std::nullopt);
             EXPECT_EQ(m.longitude, std::nullopt);
             EXPECT_EQ(m.encode(), R"({"height":36,"width":64})");
         }},
        {"integer and signed values are numbers",
         {{"Exif.Photo.FocalLength", Exiv2::unsignedShort, "50"},
          {"Exif.Photo.FNumber", Exiv2::signedRational, "-56/10"}},
         [](const ImageMetadata& m) {
             EXPECT_EQ(m.focalLengthMm, 50.0);
             EXPECT_EQ(m.fNumber, -5.6);
         }},
    };
    test::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(MetadataExtractor::extractImage(taggedStill(dir, "case" + std::to_string(n++) + ".jpg", c.entries)));
    }
}

TEST(MetadataExtractorTest, ExifDatesAreLocalWallClockTimes) {
    struct Case {
        const char* zone;
        const char* text;
        std::optional<std::int64_t> unixSeconds;
    };
    const std::vector<Case> cases = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024:07:01 18:30:05", 1719851405}, // summer time, UTC+2
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2024:01:15 08:00:00", 1705302000}, // winter time, UTC+1
        {"EST5EDT,M3.2.0,M11.1.0", "2024:01:15 08:00:00", 1705323600},     // UTC-5
        {"UTC0", "2024:02:29 00:00:00", 1709164800},
        {"UTC0", "2023:02:29 00:00:00", std::nullopt},
        {"UTC0", "2024:04:31 00:00:00", std::nullopt},
        {"UTC0", "2024:07:01 24:00:00", std::nullopt},
        {"UTC0", "2024:07:01 18:60:05", std::nullopt},
        {"UTC0", "2024:00:10 10:00:00", std::nullopt},
        {"UTC0", "2024-07-01 18:30:05", std::nullopt},
        {"UTC0", "2024:07:01 18:30:05Z", std::nullopt},
        {"UTC0", "2024:07:01 18:30", std::nullopt},
        {"UTC0", "2024:7:01 18:30:050", std::nullopt},
        {"UTC0", "    :  :     :  :  ", std::nullopt},
        {"UTC0", "1600:01:01 00:00:00", std::nullopt}, // before the clock's range
        {"UTC0", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        test::ScopedTimeZone zone(c.zone);
        const auto parsed = MetadataExtractor::parseExifDate(c.text);
        if (c.unixSeconds)
            EXPECT_EQ(parsed, unixTime(*c.unixSeconds));
        else
            EXPECT_EQ(parsed, std::nullopt);
    }
}

TEST(MetadataExtractorTest, MalformedStillsKeepTheirSizeOrFailCleanly) {
    test::TempDir dir;
    const fs::path tagged = taggedStill(dir, "tagged.jpg", {{"Exif.Image.Make", Exiv2::asciiString, "Quillon"}});
    const std::string bytes = readBytes(tagged);
    const auto exif = bytes.find(std::string("Exif\0\0", 6));
    ASSERT_NE(exif, std::string::npos);
    ASSERT_GE(exif, 2u);
    const std::size_t tiff = exif + 6;
    const std::size_t scan = bytes.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);

    // The EXIF segment claims more bytes than the file holds.
    std::string overlong = bytes;
    overlong[exif - 2] = '\xFF';
    overlong[exif - 1] = '\xF0';
    writeBytes(dir / "overlong.jpg", overlong);
    // The first EXIF directory lies far beyond the segment.
    std::string farDirectory = bytes;
    farDirectory.replace(tiff + 4, 4, bytes.compare(tiff, 2, "II") == 0 ? std::string("\xFF\xFF\xFF\x7F", 4)
                                                                          : std::string("\x7F\xFF\xFF\xFF", 4));
    writeBytes(dir / "far.jpg", farDirectory);
    // A format the metadata library does not know.
    makeStill(dir / "plain.pgm");

    for (const char* name : {"overlong.jpg", "far.jpg", "plain.pgm"}) {
        SCOPED_TRACE(name);
        ImageMetadata sizeOnly;
        sizeOnly.width = 64;
        sizeOnly.height = 36;
        EXPECT_EQ(MetadataExtractor::extractImage(dir / name), sizeOnly);
    }

    // Cut inside the picture data: the headers are whole.
    writeBytes(dir / "cut-late.jpg", bytes.substr(0, scan + (bytes.size() - scan) / 2));
    const ImageMetadata late = MetadataExtractor::extractImage(dir / "cut-late.jpg");
    EXPECT_EQ(late.width, 64);
    EXPECT_EQ(late.cameraMake, "Quillon");
    // Cut inside the EXIF segment or before the frame header: no size to give.
    for (const std::size_t length : {tiff + 10, scan - 10}) {
        SCOPED_TRACE(length);
        writeBytes(dir / "cut.jpg", bytes.substr(0, length));
        try {
            (void)MetadataExtractor::extractImage(dir / "cut.jpg");
            ADD_FAILURE() << "a still cut before its frame header gave metadata";
        } catch (const MetadataError& error) {
            EXPECT_EQ(error.kind(), MetadataError::Kind::propertiesUnavailable);
        }
    }
}

} // namespace
} // namespace quillon::core
