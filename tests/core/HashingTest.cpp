#include "core/platform/FileError.h"
#include "core/media/MediaFingerprinter.h"
#include "core/media/PerceptualHash.h"
#include "core/media/XXH3.h"
#include "core/media/XXHash.h"
#include "core/media/XXHash64.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;
using core::MediaFingerprint;
using core::MediaFingerprinter;
using core::PerceptualHash;

namespace {

std::string randomBytes(std::size_t size, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::string out(size, '\0');
    for (auto& c : out)
        c = static_cast<char>(rng() & 0xFF);
    return out;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool haveProgram(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs a command and returns its standard output.
std::string capture(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The hashes xxhsum prints for each file: "XXH3 (<file>) = <hex>" for -H3, "<hex>  <file>" for -H1.
std::map<std::string, std::string> xxhsum(const std::string& algorithm, const std::vector<fs::path>& files) {
    std::string command = "xxhsum " + algorithm;
    for (const auto& f : files)
        command += " '" + f.string() + "'";
    std::map<std::string, std::string> hashes;
    std::istringstream lines(capture(command + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("XXH3 (")) {
            const auto close = line.rfind(") = ");
            hashes[line.substr(6, close - 6)] = line.substr(close + 4);
        } else if (line.size() > 18) {
            hashes[line.substr(18)] = line.substr(0, 16);
        }
    }
    return hashes;
}

// Every length class of XXH3 (0, 1-3, 4-8, 9-16, 17-128, 129-240, longer: stripes, 1 KiB blocks and the
// last stripe) and of XXH64 (below 4, below 8, below 32, stripes with every tail), plus files longer
// than one read block.
const std::vector<std::size_t> kLengths = {0,    1,    2,    3,    4,    5,     7,      8,       9,
                                           15,   16,   17,   31,   32,   33,    63,     64,      127,
                                           128,  129,  200,  239,  240,  241,   255,    256,     1023,
                                           1024, 1025, 1087, 2048, 4097, 65536, 100003, 1048576, 3145733};

TEST(Hashing, FilesOfEveryLengthClassMatchXxhsum) {
    if (!haveProgram("xxhsum")) GTEST_SKIP() << "xxhsum is not installed";
    test::TempDir dir;
    std::vector<fs::path> files;
    std::map<std::string, std::string> contents;
    for (std::size_t length : kLengths) {
        const fs::path file = dir / ("len-" + std::to_string(length));
        contents[file.string()] = randomBytes(length, length * 7919 + 1);
        writeFile(file, contents[file.string()]);
        files.push_back(file);
    }
    const auto h3 = xxhsum("-H3", files);
    const auto h64 = xxhsum("-H1", files);
    ASSERT_EQ(h3.size(), files.size());
    ASSERT_EQ(h64.size(), files.size());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string& bytes = contents[file.string()];
        EXPECT_EQ(core::XXHash::hex64BE(core::XXH3::hash64(bytes)), h3.at(file.string()));
        EXPECT_EQ(core::XXHash::hex64BE(core::XXH3::hashFile(file)), h3.at(file.string()));
        EXPECT_EQ(core::XXHash::hex64BE(core::XXHash::xxh64(bytes)), h64.at(file.string()));
        EXPECT_EQ(core::XXHash::hex64BE(core::XXHash::xxh64File(file)), h64.at(file.string()));
    }
}

TEST(Hashing, PublishedVectorsAndEveryInputFormAgree) {
    // Reference values of the xxHash distribution for seed 0.
    EXPECT_EQ(core::XXHash::xxh64(std::string_view()), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(core::XXH3::hash64(std::string_view()), 0x2D06800538D394C2ULL);
    EXPECT_EQ(core::XXHash::xxh64(std::string_view("abc")), 0x44BC2CF5AD770999ULL);
    EXPECT_EQ(core::XXH3::hash64(std::string_view("abc")), 0x78AF5F94892F3950ULL);

    const std::string text = randomBytes(777, 3);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const auto asBytes = std::as_bytes(std::span(text.data(), text.size()));
    EXPECT_EQ(core::XXH3::hash64(bytes), core::XXH3::hash64(text));
    EXPECT_EQ(core::XXH3::hash64(std::span<const std::uint8_t>(bytes)), core::XXH3::hash64(text));
    EXPECT_EQ(core::XXH3::hash64(asBytes), core::XXH3::hash64(text));
    EXPECT_EQ(core::XXHash::xxh64(bytes, 5), core::XXHash::xxh64(text, 5));
    EXPECT_EQ(core::XXHash::xxh64(asBytes, 5), core::XXHash::xxh64(text, 5));
    EXPECT_NE(core::XXHash::xxh64(text, 5), core::XXHash::xxh64(text, 0)) << "the seed is used";
    EXPECT_EQ(core::XXH3::hash64(nullptr, 0), core::XXH3::hash64(std::string_view()));
}

TEST(Hashing, Hex64BEIsSixteenLowerCaseDigits) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0000000000000000"},
        {0xABC, "0000000000000abc"},
        {0x0123456789ABCDEFULL, "0123456789abcdef"},
        {~0ULL, "ffffffffffffffff"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(core::XXHash::hex64BE(value), text);
}

TEST(Hashing, StreamingXXH64InAnyPiecesEqualsOneShot) {
    const std::string input = randomBytes(1000, 42);
    for (std::uint64_t seed : {0ULL, 1ULL, 0x9E3779B185EBCA87ULL}) {
        for (std::size_t piece : {1u, 31u, 32u, 33u, 1000u}) {
            core::XXHash64 hasher(seed);
            for (std::size_t at = 0; at < input.size(); at += piece)
                hasher.update(std::string_view(input).substr(at, piece));
            EXPECT_EQ(hasher.finalize(), core::XXHash::xxh64(input, seed))
                << "seed " << seed << " piece " << piece;
            EXPECT_EQ(hasher.finalize(), hasher.finalize());
            EXPECT_EQ(hasher.totalLength(), input.size());
        }
    }
    // Short inputs never reach a full stripe; mixed piece sizes cross stripe borders unevenly.
    for (std::size_t length : {0u, 3u, 31u, 32u, 64u, 95u}) {
        core::XXHash64 hasher(7);
        std::size_t at = 0, step = 1;
        while (at < length) {
            const std::size_t n = std::min(step, length - at);
            hasher.update(std::string_view(input).substr(at, n));
            at += n;
            step = step * 3 % 37 + 1;
        }
        EXPECT_EQ(hasher.finalize(), core::XXHash::xxh64(std::string_view(input).substr(0, length), 7))
            << length;
    }
}

TEST(Hashing, StreamingXXH64FinalizeLeavesTheStateAndCopiesAreIndependent) {
    const std::string input = randomBytes(100, 9);
    core::XXHash64 hasher;
    hasher.update(std::string_view(input).substr(0, 40));
    const std::uint64_t partial = hasher.finalize();
    EXPECT_EQ(partial, core::XXHash::xxh64(std::string_view(input).substr(0, 40)));
    core::XXHash64 copy = hasher;
    hasher.update(std::string_view(input).substr(40));
    hasher.update(std::string_view());
    EXPECT_EQ(hasher.finalize(), core::XXHash::xxh64(input));
    EXPECT_EQ(copy.finalize(), partial) << "the copy keeps its own state";
    copy.update(std::string_view(input).substr(40));
    EXPECT_EQ(copy.finalize(), hasher.finalize());
}

TEST(Hashing, FileHashesReportFileErrors) {
    test::TempDir dir;
    try {
        core::XXH3::hashFile(dir / "absent");
        FAIL() << "a missing file must fail";
    } catch (const core::FileError& e) {
        EXPECT_EQ(e.errorNumber(), ENOENT);
    }
    EXPECT_THROW(core::XXHash::xxh64File(dir.path()), core::FileError) << "a folder has no contents to hash";
}

// --- Media fingerprints -------------------------------------------------------------------------

// The fingerprint's input built here from the rules: sampled windows, then the size little-endian.
std::string expectedSample(const std::string& contents, MediaFingerprint::Strategy strategy) {
    const std::size_t size = contents.size();
    std::string sampled;
    if (size <= 131072)
        sampled = contents;
    else if (strategy == MediaFingerprint::Strategy::firstMB)
        sampled = contents.substr(0, 1048576);
    else
        sampled = contents.substr(0, 16384) + contents.substr(size / 2, 16384) +
                  contents.substr(size - 16384, 16384);
    for (int i = 0; i < 8; ++i)
        sampled.push_back(static_cast<char>((static_cast<std::uint64_t>(size) >> (8 * i)) & 0xFF));
    return sampled;
}

TEST(MediaFingerprint, HashesTheSampledWindowsAndTheSize) {
    test::TempDir dir;
    for (std::size_t size : {0u, 1024u, 131072u, 131073u, 1048576u + 17u, 5u * 1048576u + 3u}) {
        for (auto strategy :
             {MediaFingerprint::Strategy::beginMiddleEnd, MediaFingerprint::Strategy::firstMB}) {
            SCOPED_TRACE(std::to_string(size) + " " + std::string(core::toString(strategy)));
            const std::string contents = randomBytes(size, size + 1);
            const fs::path file = dir / "clip.mov";
            writeFile(file, contents);
            const MediaFingerprint f = MediaFingerprinter::fingerprint(file, strategy);
            EXPECT_EQ(f.size, static_cast<std::int64_t>(size));
            EXPECT_EQ(f.strategy, strategy);
            EXPECT_EQ(f.hash, core::XXHash::hex64BE(core::XXHash::xxh64(expectedSample(contents, strategy))));
            EXPECT_EQ(f.identityKey(), f.hash + ":" + std::to_string(size));
        }
    }
}

TEST(MediaFingerprint, SampleMatchesXxhsumOfTheSampledBytes) {
    if (!haveProgram("xxhsum")) GTEST_SKIP() << "xxhsum is not installed";
    test::TempDir dir;
    const std::string contents = randomBytes(300001, 5);
    writeFile(dir / "clip.mxf", contents);
    writeFile(dir / "sample.bin", expectedSample(contents, MediaFingerprint::Strategy::beginMiddleEnd));
    const auto peer = xxhsum("-H1", {dir / "sample.bin"});
    ASSERT_EQ(peer.size(), 1u);
    EXPECT_EQ(MediaFingerprinter::fingerprint(dir / "clip.mxf").hash, peer.begin()->second);
}

TEST(MediaFingerprint, OnlyBytesInsideTheWindowsCount) {
    test::TempDir dir;
    const fs::path file = dir / "clip.mp4";
    // 131073 bytes: windows [0, 16384), [65536, 81920) and [114689, 131073), none overlapping.
    const std::string base = randomBytes(131073, 11);
    writeFile(file, base);
    const std::string reference = MediaFingerprinter::fingerprint(file).hash;
    const std::vector<std::pair<std::size_t, bool>> flips = {
        {0, true},     {16383, true},  {16384, false},  {65535, false}, {65536, true},
        {81919, true}, {81920, false}, {114688, false}, {114689, true}, {131072, true},
    };
    for (const auto& [offset, counts] : flips) {
        std::string changed = base;
        changed[offset] = static_cast<char>(changed[offset] ^ 0x5A);
        writeFile(file, changed);
        EXPECT_EQ(MediaFingerprinter::fingerprint(file).hash != reference, counts) << "byte " << offset;
    }
    // firstMB reads the first MiB only.
    const std::string big = randomBytes(3 * 1048576, 12);
    writeFile(file, big);
    const std::string bigReference =
        MediaFingerprinter::fingerprint(file, MediaFingerprint::Strategy::firstMB).hash;
    for (const auto& [offset, counts] :
         std::vector<std::pair<std::size_t, bool>>{{1048575, true}, {1048576, false}}) {
        std::string changed = big;
        changed[offset] = static_cast<char>(changed[offset] ^ 0x5A);
        writeFile(file, changed);
        EXPECT_EQ(MediaFingerprinter::fingerprint(file, MediaFingerprint::Strategy::firstMB).hash !=
                      bigReference,
                  counts)
            << "byte " << offset;
    }
}

TEST(MediaFingerprint, SmallFilesAgreeAcrossStrategiesAndSizeIsHashed) {
    test::TempDir dir;
    writeFile(dir / "small", randomBytes(131072, 1));
    const auto a = MediaFingerprinter::fingerprint(dir / "small", MediaFingerprint::Strategy::beginMiddleEnd);
    const auto b = MediaFingerprinter::fingerprint(dir / "small", MediaFingerprint::Strategy::firstMB);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.identityKey(), b.identityKey());
    EXPECT_NE(a, b) << "the records still differ in strategy";

    // Same sampled windows (all zeros), different sizes.
    writeFile(dir / "zeros-a", std::string(200000, '\0'));
    writeFile(dir / "zeros-b", std::string(200002, '\0'));
    const auto za = MediaFingerprinter::fingerprint(dir / "zeros-a");
    const auto zb = MediaFingerprinter::fingerprint(dir / "zeros-b");
    EXPECT_NE(za.hash, zb.hash);
    EXPECT_NE(za.identityKey(), zb.identityKey());
}

TEST(MediaFingerprint, ErrorsNameTheFile) {
    test::TempDir dir;
    for (const fs::path& bad : {dir / "absent.mov", dir.path()}) {
        try {
            MediaFingerprinter::fingerprint(bad);
            FAIL() << bad << " has no size";
        } catch (const MediaFingerprinter::FingerprintError& e) {
            EXPECT_EQ(e, MediaFingerprinter::FingerprintError::unreadable(bad));
        }
    }
    writeFile(dir / "locked.mov", "data");
    test::handToNobody(dir.path());
    fs::permissions(dir / "locked.mov", fs::perms::none);
    EXPECT_EQ(test::asNobody([&]() -> std::string {
                  try {
                      MediaFingerprinter::fingerprint(dir / "locked.mov");
                      return "an unreadable file was fingerprinted";
                  } catch (const core::FileError&) {
                      return "";
                  }
              }),
              "");
}

TEST(MediaFingerprint, StrategyRawValues) {
    for (auto s : {MediaFingerprint::Strategy::beginMiddleEnd, MediaFingerprint::Strategy::firstMB})
        EXPECT_EQ(core::strategyFromString(core::toString(s)), s);
    EXPECT_EQ(core::toString(MediaFingerprint::Strategy::firstMB), "firstMB");
    EXPECT_FALSE(core::strategyFromString("firstmb").has_value());
}

// --- Perceptual hashes --------------------------------------------------------------------------

std::array<std::uint8_t, 72> greyRows(const std::function<std::uint8_t(int, int)>& value) {
    std::array<std::uint8_t, 72> g{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 9; ++c)
            g[static_cast<std::size_t>(r * 9 + c)] = value(r, c);
    return g;
}

TEST(PerceptualHash, DifferenceBitsFollowRowsAndColumns) {
    EXPECT_EQ(PerceptualHash::dHash(greyRows([](int, int) { return std::uint8_t{128}; })), 0u);
    EXPECT_EQ(
        PerceptualHash::dHash(greyRows([](int, int c) { return static_cast<std::uint8_t>(250 - 20 * c); })),
        ~0ULL);
    EXPECT_EQ(PerceptualHash::dHash(greyRows([](int, int c) { return static_cast<std::uint8_t>(20 * c); })),
              0u);
    // One brighter pixel at row 2, column 5 sets bit 21 only (its left neighbour is darker).
    EXPECT_EQ(PerceptualHash::dHash(
                  greyRows([](int r, int c) { return std::uint8_t(r == 2 && c == 5 ? 200 : 100); })),
              1ULL << 21);
    // Compared as unsigned bytes: 255 > 0.
    EXPECT_EQ(PerceptualHash::dHash(
                  greyRows([](int r, int c) { return std::uint8_t(r == 7 && c == 7 ? 255 : 0); })),
              1ULL << 63);
    std::vector<std::uint8_t> longer(80, 0);
    longer[72] = 255;
    EXPECT_EQ(PerceptualHash::dHash(longer), 0u) << "values beyond the 72nd are ignored";
    EXPECT_EQ(PerceptualHash::dHash(std::vector<std::uint8_t>{9, 3}), 3u) << "a short input reads as zeros";
}

TEST(PerceptualHash, HammingAndSimilarity) {
    const std::uint64_t h = 0x0123456789ABCDEFULL;
    EXPECT_EQ(PerceptualHash::hamming(h, h), 0);
    EXPECT_EQ(PerceptualHash::hamming(h, ~h), 64);
    EXPECT_EQ(PerceptualHash::hamming(h, h ^ 0x11), 2);
    EXPECT_DOUBLE_EQ(PerceptualHash::similarity(h, h), 1.0);
    EXPECT_DOUBLE_EQ(PerceptualHash::similarity(h, ~h), 0.0);
    EXPECT_DOUBLE_EQ(PerceptualHash::similarity(h, h ^ 1), 63.0 / 64.0);
}

struct Rgba {
    int width, height;
    std::vector<std::uint8_t> pixels;
    PerceptualHash::RgbaImage image() const {
        return {width, height, static_cast<std::size_t>(width) * 4, pixels};
    }
};

Rgba makeRgba(int width, int height, const std::function<std::array<std::uint8_t, 4>(int, int)>& pixel) {
    Rgba out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto p = pixel(x, y);
            std::copy(p.begin(), p.end(), out.pixels.begin() + (y * width + x) * 4);
        }
    return out;
}

TEST(PerceptualHash, DecodedPictures) {
    const auto falling = makeRgba(180, 40, [](int x, int) {
        const auto v = static_cast<std::uint8_t>(255 - x * 255 / 180);
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    EXPECT_EQ(PerceptualHash::compute(falling.image()), ~0ULL);
    const auto grey = makeRgba(37, 23, [](int, int) { return std::array<std::uint8_t, 4>{90, 90, 90, 255}; });
    EXPECT_EQ(PerceptualHash::compute(grey.image()), 0u);

    // Transparent parts are drawn as black.
    const auto halfClear = makeRgba(90, 16, [](int x, int) {
        return std::array<std::uint8_t, 4>{255, 255, 255, static_cast<std::uint8_t>(x < 45 ? 255 : 0)};
    });
    const auto halfBlack = makeRgba(90, 16, [](int x, int) {
        const std::uint8_t v = x < 45 ? 255 : 0;
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    const auto clear = PerceptualHash::compute(halfClear.image());
    ASSERT_TRUE(clear.has_value());
    EXPECT_NE(*clear, 0u);
    EXPECT_EQ(clear, PerceptualHash::compute(halfBlack.image()));

    // Rows that do not fit the pixel bytes are refused, never read.
    auto image = grey.image();
    image.bytesPerRow = 37 * 4 - 1;
    EXPECT_FALSE(PerceptualHash::compute(image).has_value());
    image = grey.image();
    image.pixels = image.pixels.first(image.pixels.size() - 1);
    EXPECT_FALSE(PerceptualHash::compute(image).has_value());
    image = grey.image();
    image.bytesPerRow = std::size_t{1} << 62;
    EXPECT_FALSE(PerceptualHash::compute(image).has_value());
    EXPECT_FALSE(PerceptualHash::compute(PerceptualHash::RgbaImage{}).has_value());
}

class PerceptualHashFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    }
    // Makes one picture with ffmpeg from a lavfi source and optional filters.
    fs::path make(const std::string& name, const std::string& source, const std::string& filters = "") {
        const fs::path out = dir / name;
        std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i '" + source + "'";
        if (!filters.empty()) command += " -vf '" + filters + "'";
        command += " -frames:v 1 '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }
    test::TempDir dir;
};

TEST_F(PerceptualHashFiles, PicturesMadeByFfmpeg) {
    const auto falling = make("falling.png", "color=c=black:s=180x80", "format=gray,geq=lum=255-X*255/W");
    EXPECT_EQ(PerceptualHash::compute(falling), ~0ULL);
    const auto rising = make("rising.png", "color=c=black:s=180x80", "format=gray,geq=lum=X*255/W");
    EXPECT_EQ(PerceptualHash::compute(rising), 0u);
    const auto flat = make("flat.jpg", "color=c=0x808080:s=64x48");
    EXPECT_EQ(PerceptualHash::compute(flat), 0u);

    // The same picture at another size and in another format stays close; a mirror image does not.
    const auto png = PerceptualHash::compute(make("pattern.png", "testsrc=size=320x240"));
    const auto jpg = PerceptualHash::compute(make("pattern.jpg", "testsrc=size=320x240", "scale=640:480"));
    const auto mirrored = PerceptualHash::compute(make("mirrored.png", "testsrc=size=320x240", "hflip"));
    ASSERT_TRUE(png && jpg && mirrored);
    EXPECT_GE(PerceptualHash::similarity(*png, *jpg), 0.85);
    EXPECT_LT(PerceptualHash::similarity(*png, *mirrored), 0.75);

    // A picture with transparency: transparent parts count as black.
    const auto alpha = make("alpha.png", "color=c=white@0.0:s=90x16,format=rgba",
                            "geq=r=255:g=255:b=255:a=if(lt(X\\,45)\\,255\\,0)");
    const auto halfBlack =
        make("halfblack.png", "color=c=black:s=90x16", "format=gray,geq=lum=if(lt(X\\,45)\\,255\\,0)");
    EXPECT_EQ(PerceptualHash::compute(alpha), PerceptualHash::compute(halfBlack));
}

TEST_F(PerceptualHashFiles, WhatIsNotAPictureGivesNothing) {
    writeFile(dir / "notes.png", "this is not a picture\n");
    EXPECT_FALSE(PerceptualHash::compute(dir / "notes.png").has_value());
    writeFile(dir / "empty.jpg", "");
    EXPECT_FALSE(PerceptualHash::compute(dir / "empty.jpg").has_value());
    EXPECT_FALSE(PerceptualHash::compute(dir / "absent.png").has_value());
    EXPECT_FALSE(PerceptualHash::compute(dir.path()).has_value());
    // A picture cut short after its header.
    const auto whole = make("whole.png", "testsrc=size=320x240");
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    writeFile(dir / "cut.png", bytes.substr(0, 60));
    EXPECT_FALSE(PerceptualHash::compute(dir / "cut.png").has_value());
    // A name that looks like a numbered sequence is read as that one file.
    writeFile(dir / "frame%03d.png", bytes);
    EXPECT_EQ(PerceptualHash::compute(dir / "frame%03d.png"), PerceptualHash::compute(whole));
}

} // namespace
