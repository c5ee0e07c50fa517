#include "core/media/CameraSidecarParser.h"
#include "core/media/CameraSidecarValue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

namespace fs = std::filesystem;

std::string sidecar(const std::string& items, const std::string& device = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<NonRealTimeMeta xmlns="urn:schemas-professionalDisc:nonRealTimeMeta:ver.2.00">)" +
           device + "<AcquisitionRecord><Group name=\"CameraUnitMetadataSet\">" + items +
           "</Group></AcquisitionRecord></NonRealTimeMeta>";
}

std::string item(const std::string& name, const std::string& value) {
    return "<Item name=\"" + name + "\" value=\"" + value + "\"/>";
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CameraSidecarValueTest, IntegersAndNumbersAndFractions) {
    EXPECT_EQ(CameraSidecarValue::toInt(" 800\n"), 800);
    EXPECT_EQ(CameraSidecarValue::toInt("+12"), 12);
    EXPECT_EQ(CameraSidecarValue::toInt("-3"), -3);
    EXPECT_EQ(CameraSidecarValue::toInt("400.7"), 400);
    EXPECT_EQ(CameraSidecarValue::toInt("-400.7"), -400);
    EXPECT_EQ(CameraSidecarValue::toInt("1e3"), 1000);
    for (const char* refused : {"", "  ", "abc", "12abc", "inf", "nan", "1e19"})
        EXPECT_EQ(CameraSidecarValue::toInt(refused), std::nullopt) << refused;

    EXPECT_EQ(CameraSidecarValue::toDouble(" 5.6 "), 5.6);
    EXPECT_EQ(CameraSidecarValue::toDouble("1/50"), 0.02);
    EXPECT_EQ(CameraSidecarValue::toDouble(" 1 / 4 "), 0.25);
    for (const char* refused : {"", "1/0", "1/", "/2", "a/2", "f2.8"})
        EXPECT_EQ(CameraSidecarValue::toDouble(refused), std::nullopt) << refused;
}

TEST(CameraSidecarParserTest, ValuesAreScaledAndKeptOnlyInsideTheirRanges) {
    struct Case {
        std::string items;
        CameraExposure expected;
    };
    const auto only = [](auto member, auto value) {
        CameraExposure exposure;
        exposure.*member = value;
        return exposure;
    };
    const std::vector<Case> cases{
        {item("ShutterSpeed_Angle", "18000"), only(&CameraExposure::shutterAngle, 180.0)},
        {item("ShutterSpeed_Angle", "180"), only(&CameraExposure::shutterAngle, 180.0)},
        {item("ShutterSpeed_Angle", "0.05") + item("Reel", "R1"), only(&CameraExposure::reel, std::string("R1"))},
        {item("IrisFNumber", "2800"), only(&CameraExposure::fStop, 2.8)},
        {item("IrisFNumber", "5.6"), only(&CameraExposure::fStop, 5.6)},
        {item("IrisFNumber", "0.5") + item("Take", "3"), only(&CameraExposure::take, std::string("3"))},
        {item("ShutterSpeed_Time", "1/50"), only(&CameraExposure::shutterSpeedSeconds, 0.02)},
        {item("ShutterSpeed_Time", "1/0") + item("Shot", "2"), only(&CameraExposure::shot, std::string("2"))},
        {item("ShutterSpeed_Time", "0") + item("Shot", "2"), only(&CameraExposure::shot, std::string("2"))},
        {item("ExposureIndex", "high") + item("ExposureIndexofPhotoMeter", "800"),
         only(&CameraExposure::exposureIndex, std::int64_t{800})},
        {item("ExposureIndex", "0") + item("ExposureIndexofPhotoMeter", "800") + item("Scene", "4"),
         only(&CameraExposure::scene, std::string("4"))},
        {item("WhiteBalance", "5600"), only(&CameraExposure::whiteBalanceKelvin, std::int64_t{5600})},
        {item("WhiteBalance", "999") + item("ColorTemperature", "3200") + item("Reel", "R"),
         only(&CameraExposure::reel, std::string("R"))},
        {item("LensModelName", "") + item("LensSerialNumber", "SN42"), only(&CameraExposure::lens, std::string("SN42"))},
        {item("FocalLength", "35000"), only(&CameraExposure::focalLengthMm, 35.0)},
        {item("ISOSensitivity", "800") + item("isosensitivity", "1600"), only(&CameraExposure::iso, std::int64_t{800})},
        {"<ITEM Name=\"ISOSENSITIVITY\" Value=\"640\"/>", only(&CameraExposure::iso, std::int64_t{640})},
        {item("Scene", ""), {}},
    };
    for (const auto& c : cases) {
        const auto parsed = CameraSidecarParser::parseSonyNonRealTimeMeta(sidecar(c.items));
        if (c.expected.isEmpty())
            EXPECT_EQ(parsed, std::nullopt) << c.items;
        else
            EXPECT_EQ(parsed, c.expected) << c.items;
    }
}

TEST(CameraSidecarParserTest, VendorAloneMakesARecordAndOtherInputsNone) {
    CameraExposure vendorOnly;
    vendorOnly.vendor = "Maker";
    EXPECT_EQ(CameraSidecarParser::parseSonyNonRealTimeMeta(sidecar("", R"(<Device manufacturer="Maker"/>)")),
              vendorOnly);
    EXPECT_EQ(CameraSidecarParser::parseSonyNonRealTimeMeta(sidecar("", R"(<Device manufacturer=""/>)")),
              std::nullopt);
    EXPECT_EQ(CameraSidecarParser::parseSonyNonRealTimeMeta("not xml at all"), std::nullopt);
    EXPECT_EQ(CameraSidecarParser::parseSonyNonRealTimeMeta(sidecar(item("IrisFNumber", "2.8")).substr(0, 60)),
              std::nullopt);
}

TEST(CameraSidecarParserTest, TheFirstSidecarNameBesideTheClipIsRead) {
    test::TempDir dir;
    const auto clip = dir / "A001C002.MOV";
    write(clip, "");
    EXPECT_EQ(CameraSidecarParser::sidecarURL(clip), std::nullopt);
    EXPECT_EQ(CameraSidecarParser::parse(clip), std::nullopt);

    write(dir / "A001C002.xml", sidecar(item("Reel", "lower")));
    EXPECT_EQ(CameraSidecarParser::sidecarURL(clip), dir / "A001C002.xml");
    write(dir / "A001C002.XML", sidecar(item("Reel", "upper")));
    write(dir / "A001C002M01.XML", sidecar(item("Reel", "A001"), R"(<Device manufacturer="Maker"/>)"));
    EXPECT_EQ(CameraSidecarParser::sidecarURL(clip), dir / "A001C002M01.XML");
    const auto parsed = CameraSidecarParser::parse(clip);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->reel, "A001");
    EXPECT_EQ(parsed->vendor, "Maker");

    // A sidecar that exists but cannot be read as a file gives none.
    fs::remove(dir / "A001C002M01.XML");
    fs::create_directory(dir / "A001C002M01.XML");
    EXPECT_EQ(CameraSidecarParser::parse(clip), std::nullopt);
}

} // namespace
} // namespace quillon::core
