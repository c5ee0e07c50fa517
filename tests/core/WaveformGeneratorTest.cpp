#include "core/media/WaveformGenerator.h"

#include "core/media/WaveformError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

namespace fs = std::filesystem;

void ffmpeg(const std::string& args, const fs::path& out) {
    const auto command = "ffmpeg -nostdin -v error -y " + args + " '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void setMtime(const fs::path& path, double seconds) {
    const timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

double now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& suffix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    return found;
}

class WaveformGeneratorTest : public ::testing::Test {
protected:
    WaveformGenerator make(std::int64_t buckets = 100) {
        return WaveformGenerator(dir / "cache", buckets, 600.0, 0.001F, 2, probe);
    }
    WaveformError::Kind kindOf(WaveformGenerator& generator, const fs::path& url, std::string* text = nullptr) {
        try {
            generator.waveform(url);
        } catch (const WaveformError& e) {
            if (text) *text = e.what();
            return e.kind();
        }
        ADD_FAILURE() << "no error for " << url;
        return WaveformError::Kind::deferred;
    }

    test::TempDir dir;
    BoundedFileIdentity probe{1.5, &BoundedFileIdentity::systemStat};
};

TEST_F(WaveformGeneratorTest, StereoTrackGivesOneLanePerChannel) {
    const auto clip = dir / "tone.wav";
    ffmpeg("-f lavfi -i \"aevalsrc=0.5*sin(2*PI*440*t)|0:s=44100:d=1\"", clip);
    auto generator = make();
    const auto asset = generator.waveform(clip);

    EXPECT_EQ(asset.trackCount, 2);
    EXPECT_EQ(asset.bucketCount, 100);
    EXPECT_NEAR(asset.durationSeconds, 1.0, 0.01);
    EXPECT_TRUE(asset.groups.empty());
    EXPECT_FALSE(asset.displayedGroup);
    ASSERT_EQ(asset.tracks.size(), 2U);
    EXPECT_EQ(asset.tracks[0].label, "Ch 1");
    EXPECT_EQ(asset.tracks[1].label, "Ch 2");
    ASSERT_EQ(asset.tracks[0].peaks.size(), 100U);
    for (const float peak : asset.tracks[0].peaks) {
        EXPECT_GT(peak, 0.3F); // every 10 ms bucket holds several cycles of the tone
        EXPECT_LT(peak, 0.55F);
    }
    EXPECT_EQ(asset.tracks[1].peaks, std::vector<float>(100, 0.0F));
    ASSERT_EQ(asset.channels.size(), 2U);
    EXPECT_NEAR(asset.channels[0].peak, 0.5F, 0.03F);
    EXPECT_FALSE(asset.channels[0].isSilent);
    EXPECT_TRUE(asset.channels[1].isSilent);
}

TEST_F(WaveformGeneratorTest, MultiTrackClipShowsTheFirstAudibleGroup) {
    // A picture and three audio tracks: two silent, the third a labelled tone.
    const auto clip = dir / "multi.mov";
    ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25:d=1 -f lavfi -i anullsrc=r=8000:cl=mono:d=1 "
           "-f lavfi -i anullsrc=r=8000:cl=mono:d=1 -f lavfi -i sine=frequency=300:sample_rate=8000:d=1 "
           "-map 0 -map 1 -map 2 -map 3 -c:v mpeg4 -c:a pcm_s16le -metadata:s:a:2 language=eng -shortest",
           clip);
    auto generator = make(50);
    const auto asset = generator.waveform(clip);

    ASSERT_EQ(asset.groups.size(), 2U);
    EXPECT_EQ(asset.displayedGroup, 1);
    EXPECT_EQ(asset.trackCount, 1);
    ASSERT_EQ(asset.tracks.size(), 1U);
    EXPECT_EQ(asset.tracks[0].label, "A3");
    EXPECT_EQ(asset.groups[0].label, "A1\u2013A2");
    EXPECT_TRUE(asset.groups[0].isSilent);
    EXPECT_EQ(asset.groups[0].peaks, std::vector<float>(50, 0.0F));
    EXPECT_EQ(asset.groups[1].peaks, asset.tracks[0].peaks);
    ASSERT_EQ(asset.tracks[0].peaks.size(), 50U);
    EXPECT_GT(*std::min_element(asset.tracks[0].peaks.begin(), asset.tracks[0].peaks.end() - 1), 0.05F);
    ASSERT_EQ(asset.channels.size(), 3U);
    EXPECT_EQ(asset.channels[2].label, "eng");
    EXPECT_EQ(asset.channels[2].trackIndex, 2);
    EXPECT_EQ(asset.groups[1].channelIndices, std::vector<std::int64_t>{2});
}

TEST_F(WaveformGeneratorTest, ClipWithoutAudioHasNoLanes) {
    const auto clip = dir / "silent.mp4";
    ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25:d=1 -c:v mpeg4", clip);
    auto generator = make();
    const auto asset = generator.waveform(clip);
    EXPECT_EQ(asset.trackCount, 0);
    EXPECT_TRUE(asset.tracks.empty());
    EXPECT_TRUE(asset.channels.empty());
    EXPECT_NEAR(asset.durationSeconds, 1.0, 0.05);
}

TEST_F(WaveformGeneratorTest, SecondRequestIsServedFromTheDiskCache) {
    const auto clip = dir / "tone.wav";
    ffmpeg("-f lavfi -i sine=frequency=440:d=1", clip);
    auto generator = make();
    EXPECT_FALSE(generator.cached(clip));
    const auto first = generator.waveform(clip);
    EXPECT_EQ(generator.cached(clip), first);

    // Mark the cached document: the next request must hand it out rather than decode again.
    const auto files = filesIn(dir / "cache", ".json");
    ASSERT_EQ(files.size(), 1U);
    auto marked = first;
    marked.durationSeconds = 42;
    writeBytes(files[0], marked.encodeJson());
    EXPECT_EQ(generator.waveform(clip), marked);

    // Another identity of the file (a new modification second) or other settings miss the cache.
    auto otherBuckets = make(50);
    EXPECT_FALSE(otherBuckets.cached(clip));
    setMtime(clip, 1'700'000'000.0);
    EXPECT_FALSE(generator.cached(clip));
    EXPECT_EQ(generator.waveform(clip), first);
}

TEST_F(WaveformGeneratorTest, CorruptFileIsRememberedAsFailedUntilTheFailureIsCleared) {
    const auto clip = dir / "broken.mov";
    writeBytes(clip, std::string(4096, '\x5a'));
    auto generator = make();

    std::string firstText;
    EXPECT_EQ(kindOf(generator, clip, &firstText), WaveformError::Kind::unreadable);
    const auto failure = generator.failure(clip);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, firstText);
    EXPECT_NEAR(failure->failedAt, now(), 60);

    std::string again;
    EXPECT_EQ(kindOf(generator, clip, &again), WaveformError::Kind::previouslyFailed);
    EXPECT_EQ(again, "waveform generation previously failed (tombstoned): " + firstText);

    generator.clearFailure(clip);
    EXPECT_FALSE(generator.failure(clip));
    EXPECT_EQ(kindOf(generator, clip), WaveformError::Kind::unreadable); // decoded again, not remembered
    EXPECT_TRUE(generator.failure(clip));
    EXPECT_TRUE(filesIn(dir / "cache", ".fail.json").size() == 1);
    EXPECT_FALSE(generator.cached(clip));
}

TEST_F(WaveformGeneratorTest, TombstonesExpireAfterTheirLifetime) {
    const auto clip = dir / "tone.wav";
    writeBytes(clip, "x");
    auto generator = make();
    const auto key = generator.readCacheKey(clip);
    ASSERT_TRUE(key);
    const auto tombstone = dir / "cache" / (*key + ".fail.json");
    struct Case {
        double age;
        bool active;
    };
    for (const auto& c : {Case{590, true}, Case{610, false}}) {
        writeBytes(tombstone, "{\"reason\":\"r\",\"failedAt\":" + std::to_string(now() - c.age) + "}");
        EXPECT_EQ(generator.failure(clip).has_value(), c.active) << c.age;
        EXPECT_EQ(fs::exists(tombstone), c.active) << c.age;
    }
    writeBytes(tombstone, "{\"reason\":\"r\"}"); // undecodable: ignored, not removed
    EXPECT_FALSE(generator.failure(clip));
    EXPECT_TRUE(fs::exists(tombstone));
}

TEST_F(WaveformGeneratorTest, CacheKeysFollowTheIdentityAndSettings) {
    auto generator = make(2000);
    EXPECT_EQ(generator.paramsToken(), "wave2|2000|0.001|2");
    const std::string path = "/media/card/A001.mov";
    // Whole seconds count; sizes and paths do.
    EXPECT_EQ(generator.cacheKey(path, 10, 100.1), generator.cacheKey(path, 10, 100.9));
    EXPECT_NE(generator.cacheKey(path, 10, 100.9), generator.cacheKey(path, 10, 101.0));
    EXPECT_NE(generator.cacheKey(path, 10, 100), generator.cacheKey(path, 11, 100));
    EXPECT_NE(generator.cacheKey(path, 10, 100), make(1000).cacheKey(path, 10, 100));
    const auto key = generator.cacheKey(path, 10, 100);
    EXPECT_LE(key.size(), 16U);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);

    // A missing file is looked up as size 0 and time 0; two spellings of one path share a key.
    const auto missing = dir / "gone.wav";
    EXPECT_EQ(generator.readCacheKey(missing), generator.cacheKey(missing.string(), 0, 0));
    EXPECT_EQ(generator.readCacheKey(dir / "." / "gone.wav"), generator.readCacheKey(missing));
}

TEST_F(WaveformGeneratorTest, AssetOfAChangedSourceIsHandedOutButNotFiled) {
    const auto clip = dir / "tone.wav";
    writeBytes(clip, "abc");
    auto generator = make();
    WaveformAsset asset;
    asset.durationSeconds = 1;
    const auto [same, written] = generator.cache(asset, clip, "stale");
    EXPECT_EQ(same, asset);
    EXPECT_FALSE(written);
    EXPECT_TRUE(filesIn(dir / "cache", ".json").empty());

    const auto key = *generator.readCacheKey(clip);
    writeBytes(dir / "cache" / (key + ".fail.json"), "{\"reason\":\"r\",\"failedAt\":" + std::to_string(now()) + "}");
    EXPECT_TRUE(generator.cache(asset, clip, key).second);
    EXPECT_EQ(generator.cached(clip), asset);
    EXPECT_FALSE(generator.failure(clip)); // a written asset removes the tombstone
    EXPECT_TRUE(generator.clearCache(clip));
    EXPECT_FALSE(generator.clearCache(clip));
}

} // namespace
} // namespace quillon::core
