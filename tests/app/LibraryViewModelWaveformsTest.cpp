#include "app/library/LibraryViewModelWaveforms.h"
#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModel.h"
#include "core/media/WaveformGenerator.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>

namespace quillon::app {
namespace {

using namespace test;
namespace fs = std::filesystem;
using core::AssetID;
using core::MediaKind;
using Property = LibraryViewModel::Property;

class LibraryViewModelWaveformsTest : public LibraryViewModelFixture {
protected:
    core::MediaAsset clip(const fs::path& path, MediaKind kind) const {
        return core::MediaAsset(AssetID(path.string()), path.string(), kind, 0, {},
                                std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
    }
    core::WaveformGenerator& generator() { return model->waveforms().waveformGenerator(); }
    std::size_t cachedDocuments() const {
        std::size_t n = 0;
        const auto root = core::WaveformGenerator::defaultCacheRoot();
        if (!fs::exists(root)) return 0;
        for (const auto& entry : fs::directory_iterator(root))
            n += entry.path().filename().string().find(".fail.") == std::string::npos ? 1 : 0;
        return n;
    }
    // Starts a hydration and returns its answer once given.
    std::optional<bool> hydrate(const core::MediaAsset& asset, bool* answeredAtOnce = nullptr) {
        std::optional<bool> answer;
        const auto handle = model->waveforms().hydrateCachedWaveform(asset, [&](bool inMemory) { answer = inMemory; });
        if (answeredAtOnce) *answeredAtOnce = answer.has_value();
        if (!finished(handle) || !pumpUntil([&] { return answer.has_value(); })) return std::nullopt;
        return answer;
    }
    void setWaveforms(std::unordered_map<AssetID, core::WaveformAsset> waveforms) {
        model->assign(&LibraryState::waveformByAsset, std::move(waveforms), Property::waveformByAsset);
    }
};

TEST_F(LibraryViewModelWaveformsTest, StillImageAndClipInMemoryAnswerWithoutTheGenerator) {
    const auto still = clip(card / "still.jpg", MediaKind::image);
    const auto tone = clip(card / "Sub" / "tone.wav", MediaKind::audio);

    bool atOnce = false;
    EXPECT_EQ(hydrate(still, &atOnce), false);
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(cachedDocuments(), 0U);

    // The disk cache holds the real waveform; the one in memory is kept and answered at once.
    const auto onDisk = generator().waveform(tone.url());
    core::WaveformAsset inMemory;
    inMemory.durationSeconds = 99;
    setWaveforms({{tone.id(), inMemory}});
    EXPECT_EQ(hydrate(tone, &atOnce), true);
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(model->state().waveformByAsset.at(tone.id()), inMemory);
    EXPECT_NE(onDisk, inMemory);
}

TEST_F(LibraryViewModelWaveformsTest, HydrationTakesTheCachedWaveformAndGeneratesNothing) {
    const auto video = clip(card / "A002.mov", MediaKind::video);
    bool atOnce = true;
    EXPECT_EQ(hydrate(video, &atOnce), false);
    EXPECT_FALSE(atOnce);
    EXPECT_EQ(cachedDocuments(), 0U);
    EXPECT_TRUE(model->state().waveformByAsset.empty());

    const auto tone = clip(card / "Sub" / "tone.wav", MediaKind::audio);
    const auto onDisk = generator().waveform(tone.url());
    model->assign(&LibraryState::waveformFailedByAsset, AssetIDSet{tone.id(), video.id()},
                  Property::waveformFailedByAsset);
    EXPECT_EQ(hydrate(tone), true);
    EXPECT_EQ(model->state().waveformByAsset.at(tone.id()), onDisk);
    EXPECT_EQ(model->state().waveformFailedByAsset, AssetIDSet{video.id()});
}

TEST_F(LibraryViewModelWaveformsTest, RetryForgetsTheFailureAndHoldsNeitherMapUntilTheNewExtractionEnds) {
    // A clip that is unreadable at first, then replaced by audio of the same size and time: only a
    // forgotten failure lets the generator look at it again.
    const auto good = dir / "good.wav";
    ffmpeg("-f lavfi -i sine=frequency=440:d=1", good);
    const auto size = fs::file_size(good);
    const auto path = card / "Sub" / "late.wav";
    writeFile(path, std::string(size, 'Z'));
    const timespec stamp{1700000000, 500000000};
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto late = clip(path, MediaKind::audio);

    auto extract = [&] {
        const auto handle = model->waveforms().extractWaveform(late);
        EXPECT_TRUE(model->state().waveformPending.count(late.id()));
        ASSERT_TRUE(finished(handle));
    };
    extract();
    EXPECT_EQ(model->state().waveformFailedByAsset, AssetIDSet{late.id()});
    EXPECT_TRUE(model->state().waveformPending.empty());
    EXPECT_TRUE(model->state().waveformByAsset.empty());

    fs::copy_file(good, path, fs::copy_options::overwrite_existing);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    extract();
    EXPECT_EQ(model->state().waveformFailedByAsset, AssetIDSet{late.id()}); // remembered, not decoded

    // While the retry's extraction runs, the clip is in neither map.
    std::vector<bool> heldWhilePending;
    const auto watch = QObject::connect(model.get(), &LibraryViewModel::changed, [&](Property property) {
        const auto& s = model->state();
        if (property == Property::waveformPending && s.waveformPending.count(late.id()))
            heldWhilePending.push_back(s.waveformByAsset.count(late.id()) || s.waveformFailedByAsset.count(late.id()));
    });
    ASSERT_TRUE(finished(model->waveforms().retryWaveform(late)));
    QObject::disconnect(watch);
    EXPECT_EQ(heldWhilePending, std::vector<bool>{false});
    EXPECT_TRUE(model->state().waveformFailedByAsset.empty());
    EXPECT_TRUE(model->state().waveformPending.empty());
    const auto& produced = model->state().waveformByAsset.at(late.id());
    EXPECT_EQ(produced.trackCount, 1);
    EXPECT_EQ(produced.bucketCount, 2000);
    EXPECT_FALSE(generator().failure(late.url()));
    EXPECT_EQ(generator().cached(late.url()), produced);

    // Clips without sound are never extracted.
    EXPECT_TRUE(model->waveforms().extractWaveform(clip(card / "still.jpg", MediaKind::image)).isFinished());
    EXPECT_TRUE(model->state().waveformPending.empty());
}

} // namespace
} // namespace quillon::app
