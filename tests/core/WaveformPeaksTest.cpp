#include "core/media/PeakAccumulator.h"
#include "core/media/WaveformAsset.h"
#include "core/media/WaveformGenerator.h"
#include "core/media/WaveformGrouping.h"
#include "core/media/WaveformSilence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

using Lanes = std::vector<std::vector<float>>;
using Plan = std::vector<std::vector<std::int64_t>>;

std::vector<float> accumulate(std::int64_t buckets, const std::vector<float>& samples) {
    PeakAccumulator acc(buckets);
    acc.add(samples, static_cast<std::int64_t>(samples.size()));
    return acc.finish();
}

TEST(PeakAccumulator, BucketsSmallInputsByMagnitudeAndCapsAtFullScale) {
    struct Case {
        std::int64_t buckets;
        std::vector<float> samples;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {4, {}, {0, 0, 0, 0}},
        // Fewer cells than buckets: cells repeat over neighbouring buckets.
        {4, {0.1F, 0.5F, 0.2F}, {0.1F, 0.1F, 0.5F, 0.2F}},
        {2, {-0.7F, 0.3F, 1.5F, -0.2F}, {0.7F, 1.0F}},
        {0, {0.25F, -0.5F}, {0.5F}}, // a count below 1 gives one bucket
    };
    for (const auto& c : cases)
        EXPECT_EQ(accumulate(c.buckets, c.samples), c.expected) << "buckets " << c.buckets;
}

TEST(PeakAccumulator, ReservoirFillsWithoutCompactionThenHalvesForOneMoreSample) {
    // 16,000 samples into 2000 buckets: each bucket is the peak of its own 8 samples.
    std::vector<float> samples(16000, 0.0001F);
    std::vector<float> expected(2000);
    for (std::size_t k = 0; k < 2000; ++k) {
        expected[k] = static_cast<float>(k + 1) / 4000.0F;
        samples[k * 8 + 5] = -expected[k];
    }
    EXPECT_EQ(accumulate(2000, samples), expected);

    // One more sample compacts to 8,000 two-sample cells; the extra one lands in cell 8,000, which only
    // the last bucket covers.
    samples.push_back(0.9F);
    const auto after = accumulate(2000, samples);
    ASSERT_EQ(after.size(), 2000U);
    EXPECT_EQ(after.front(), expected[0]);
    EXPECT_EQ(after.back(), 0.9F);
    EXPECT_EQ(after[1998], std::max(expected[1997], expected[1998]));
}

TEST(PeakAccumulator, ResultDoesNotDependOnHowSamplesAreSplit) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0F, 1.0F);
    std::vector<float> samples(100003);
    for (auto& s : samples)
        s = value(random);
    const auto whole = accumulate(37, samples);
    for (const int maxChunk : {1, 13, 5000}) {
        PeakAccumulator acc(37);
        std::uniform_int_distribution<int> size(1, maxChunk);
        std::size_t p = 0;
        while (p < samples.size()) {
            const auto n = std::min<std::size_t>(static_cast<std::size_t>(size(random)), samples.size() - p);
            acc.add(samples.data() + p, static_cast<std::int64_t>(n));
            acc.add(samples.data() + p, 0); // changes nothing
            p += n;
        }
        EXPECT_EQ(acc.finish(), whole) << "chunks up to " << maxChunk;
    }
}

TEST(WaveformGrouping, PlansConsecutiveRunsAndLabelsThem) {
    struct PlanCase {
        std::int64_t tracks, size;
        Plan expected;
    };
    const std::vector<PlanCase> plans = {
        {5, 2, {{0, 1}, {2, 3}, {4}}},
        {1, 2, {}},
        {3, 0, {}},
        {0, 2, {}},
        {4, 3, {{0, 1, 2}, {3}}},
    };
    for (const auto& c : plans)
        EXPECT_EQ(WaveformGrouping::plan(c.tracks, c.size), c.expected) << c.tracks << " tracks by " << c.size;
    EXPECT_EQ(WaveformGrouping::plan(40, 2).size(), 20U);

    const std::vector<std::pair<std::vector<std::int64_t>, std::string>> labels = {
        {{}, "A?"}, {{0}, "A1"}, {{2, 3}, "A3\u2013A4"}, {{3, 2}, "A4\u2013A3"}, {{4, 4}, "A5"}};
    for (const auto& [tracks, label] : labels)
        EXPECT_EQ(WaveformGrouping::label(tracks), label);
    EXPECT_EQ(WaveformGrouping::displayLaneCount(0), 0);
    EXPECT_EQ(WaveformGrouping::displayLaneCount(8), 1);
}

TEST(WaveformDisplay, MergeLanesKeepsTheLargestOverTheShortestLength) {
    const std::vector<std::pair<Lanes, std::vector<float>>> cases = {
        {{}, {}},
        {{{0.4F, 0.1F}}, {0.4F, 0.1F}},
        {{{0.1F, 0.5F}, {0.3F, 0.2F, 0.9F}}, {0.3F, 0.5F}},
        {{{0.1F}, {}}, {0.1F}},
        {{{}, {0.2F}}, {}},
    };
    for (const auto& [lanes, expected] : cases)
        EXPECT_EQ(WaveformGenerator::mergeLanes(lanes), expected);
}

DrainedChannel channel(std::int64_t track, std::int64_t inTrack, float peak, std::optional<std::vector<float>> buckets,
                       std::optional<std::string> label = std::nullopt) {
    return DrainedChannel{track, inTrack, std::move(label), peak, std::move(buckets)};
}

const WaveformGenerator::Promote neverPromote = [](const std::vector<std::int64_t>&) -> std::vector<DrainedChannel> {
    throw std::logic_error("promote was not expected");
};

TEST(WaveformDisplay, UngroupedSourceShowsOneLanePerChannel) {
    const auto display = WaveformGenerator::buildDisplay(
        {channel(0, 0, 0.5F, std::vector<float>{0.5F, 0.2F}, "Ch 1"), channel(0, 1, 0.0005F, std::nullopt, "Ch 2")},
        {}, 0.001F, neverPromote);
    ASSERT_EQ(display.tracks.size(), 2U);
    EXPECT_EQ(display.tracks[0], (WaveformTrack{"Ch 1", {0.5F, 0.2F}}));
    EXPECT_EQ(display.tracks[1], (WaveformTrack{"Ch 2", {}}));
    EXPECT_TRUE(display.groups.empty());
    EXPECT_FALSE(display.displayedGroup);
    EXPECT_EQ(display.channels[0], (WaveformChannelSummary{0, 0, "Ch 1", 0.5F, false}));
    EXPECT_EQ(display.channels[1], (WaveformChannelSummary{0, 1, "Ch 2", 0.0005F, true}));
}

TEST(WaveformDisplay, FirstAudibleGroupIsShownAndPromotedWhenItHasNoPeaks) {
    // Tracks 0 and 1 silent and accumulated; tracks 2 and 3 audible, only probed.
    const std::vector<DrainedChannel> drained = {
        channel(0, 0, 0.0005F, std::vector<float>{0.0005F, 0.0F}), channel(1, 0, 0.0F, std::vector<float>{0.0F, 0.0F}),
        channel(2, 0, 0.6F, std::nullopt), channel(3, 0, 0.2F, std::nullopt)};
    std::vector<std::vector<std::int64_t>> asked;
    const WaveformGenerator::Promote promote = [&](const std::vector<std::int64_t>& tracks) {
        asked.push_back(tracks);
        return std::vector<DrainedChannel>{channel(2, 0, 0.9F, std::vector<float>{0.6F, 0.1F}),
                                           channel(3, 0, 0.9F, std::vector<float>{0.2F, 0.3F}),
                                           channel(7, 0, 1.0F, std::vector<float>{1.0F, 1.0F})};
    };
    const auto display = WaveformGenerator::buildDisplay(drained, {{0, 1}, {2, 3}}, 0.001F, promote);
    EXPECT_EQ(asked, (std::vector<std::vector<std::int64_t>>{{2, 3}}));
    ASSERT_EQ(display.groups.size(), 2U);
    EXPECT_EQ(display.displayedGroup, 1);
    EXPECT_EQ(display.tracks, (std::vector<WaveformTrack>{{"A3\u2013A4", {0.6F, 0.3F}}}));
    EXPECT_EQ(display.groups[0], (WaveformGroup{"A1\u2013A2", {0, 1}, {0, 1}, true, std::vector<float>{0.0005F, 0.0F}}));
    EXPECT_EQ(display.groups[1], (WaveformGroup{"A3\u2013A4", {2, 3}, {2, 3}, false, std::vector<float>{0.6F, 0.3F}}));
    // The promoted pass fills lanes only; the summaries keep the first pass's peaks.
    EXPECT_EQ(display.channels[2].peak, 0.6F);
}

TEST(WaveformDisplay, EdgeCasesOfGrouping) {
    // Every group silent: group 0 is shown, promoted when it has no peaks.
    std::vector<std::vector<std::int64_t>> asked;
    const WaveformGenerator::Promote record = [&](const std::vector<std::int64_t>& tracks) {
        asked.push_back(tracks);
        return std::vector<DrainedChannel>{};
    };
    auto display = WaveformGenerator::buildDisplay({channel(0, 0, 0.0F, std::nullopt), channel(1, 0, 0.0F, std::nullopt)},
                                                   {{0}, {1}}, 0.001F, record);
    EXPECT_EQ(asked, (std::vector<std::vector<std::int64_t>>{{0}}));
    EXPECT_EQ(display.displayedGroup, 0);
    EXPECT_TRUE(display.tracks.empty()); // promotion gave nothing, so nothing to draw

    // A group whose tracks gave no channels has no peaks and is not silent, so it is the one shown.
    asked.clear();
    display = WaveformGenerator::buildDisplay({channel(0, 0, 0.0F, std::vector<float>{0.0F})}, {{0}, {1}}, 0.001F, record);
    EXPECT_EQ(display.groups[1], (WaveformGroup{"A2", {1}, {}, false, std::nullopt}));
    EXPECT_EQ(display.displayedGroup, 1);
    EXPECT_EQ(asked, (std::vector<std::vector<std::int64_t>>{{1}}));

    // A peak that is not a number is not silent.
    display = WaveformGenerator::buildDisplay({channel(0, 0, std::nanf(""), std::vector<float>{0.0F})}, {}, 0.001F,
                                              neverPromote);
    EXPECT_FALSE(display.channels[0].isSilent);

    // An error of the promotion ends the build.
    const WaveformGenerator::Promote failing = [](const std::vector<std::int64_t>&) -> std::vector<DrainedChannel> {
        throw std::runtime_error("second pass failed");
    };
    EXPECT_THROW(WaveformGenerator::buildDisplay({channel(0, 0, 0.5F, std::nullopt)}, {{0}, {1}}, 0.001F, failing),
                 std::runtime_error);
}

WaveformAsset groupedAsset() {
    WaveformAsset a;
    a.trackCount = 1;
    a.durationSeconds = 12.25;
    a.bucketCount = 2;
    a.tracks = {{"A1\u2013A2", {0.5F, 0.125F}}};
    a.channels = {{0, 0, "eng", 0.5F, false}, {1, 0, std::nullopt, 0.0F, true}, {2, 0, std::nullopt, 0.3F, false}};
    a.groups = {{"A1\u2013A2", {0, 1}, {0, 1}, false, std::vector<float>{0.5F, 0.125F}},
                {"A3", {2}, {2}, false, std::nullopt}};
    a.displayedGroup = 0;
    return a;
}

TEST(WaveformAssetFormat, WritesCompactTableOrderAndReadsItBack) {
    WaveformAsset plain;
    plain.trackCount = 1;
    plain.durationSeconds = 2.5;
    plain.bucketCount = 2;
    plain.tracks = {{std::nullopt, {0.5F, 0.001F}}};
    EXPECT_EQ(plain.encodeJson(), "{\"trackCount\":1,\"durationSeconds\":2.5,\"bucketCount\":2,"
                                  "\"tracks\":[{\"peaks\":[0.5,0.001]}],\"channels\":[],\"groups\":[]}");

    const auto grouped = groupedAsset();
    const auto text = grouped.encodeJson();
    EXPECT_NE(text.find("\"displayedGroup\":0"), std::string::npos);
    EXPECT_NE(text.find("{\"label\":\"A3\",\"trackIndices\":[2],\"channelIndices\":[2],\"isSilent\":false}"),
              std::string::npos);
    EXPECT_EQ(WaveformAsset::decodeJson(text), grouped);
    EXPECT_EQ(WaveformAsset::decodeJson(plain.encodeJson()), plain);
}

TEST(WaveformAssetFormat, OlderDocumentsDecodeAndBrokenOnesAreRejected) {
    const auto old = WaveformAsset::decodeJson(
        R"({"trackCount":0,"durationSeconds":3,"bucketCount":2000,"tracks":[],"extra":true})");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->channels.empty());
    EXPECT_FALSE(old->isGrouped());
    EXPECT_EQ(old->silentChannelCount() + old->uncomputedGroupCount() + old->silentGroupCount(), 0);
    EXPECT_EQ(old->durationSeconds, 3.0);

    const std::vector<std::string> rejected = {
        R"({"trackCount":0,"durationSeconds":3,"bucketCount":2000})",
        R"({"trackCount":"1","durationSeconds":3,"bucketCount":2000,"tracks":[]})",
        R"({"trackCount":0,"durationSeconds":3,"bucketCount":2000,"tracks":[{"label":"x"}]})",
        R"({"trackCount":0,"durationSeconds":3,"bucketCount":2,"tracks":[],)"
        R"("groups":[{"label":"A1","trackIndices":[0],"isSilent":false}]})",
        R"({"trackCount":0,"durationSeconds":3,"bucketCount":2,"tracks":[],"channels":[{"trackIndex":0}]})",
        "not json",
        "[]",
    };
    for (const auto& text : rejected)
        EXPECT_FALSE(WaveformAsset::decodeJson(text)) << text;
}

TEST(WaveformAssetFormat, CountsAndDisplayingAGroup) {
    auto asset = groupedAsset();
    asset.groups.push_back({"A4", {3}, {}, true, std::nullopt}); // silent without peaks
    EXPECT_EQ(asset.silentChannelCount(), 1);
    EXPECT_EQ(asset.uncomputedGroupCount(), 1);
    EXPECT_EQ(asset.silentGroupCount(), 1);

    const WaveformTrack lane{"A3", {0.3F, 0.2F}};
    EXPECT_EQ(asset.displaying(-1, lane), asset);
    EXPECT_EQ(asset.displaying(3, lane), asset);
    const auto shown = asset.displaying(1, lane);
    EXPECT_EQ(shown.tracks, std::vector<WaveformTrack>{lane});
    EXPECT_EQ(shown.trackCount, 1);
    EXPECT_EQ(shown.displayedGroup, 1);
    EXPECT_EQ(shown.groups[1].peaks, lane.peaks);
    EXPECT_EQ(shown.groups[0].peaks, asset.groups[0].peaks); // the earlier lane stays stored
    EXPECT_EQ(shown.channels, asset.channels);
}

TEST(WaveformSilence, DecibelsOfFullScale) {
    EXPECT_EQ(WaveformSilence::dBFS(0), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(WaveformSilence::dBFS(-0.5F), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(WaveformSilence::dBFS(1), 0.0F);
    EXPECT_NEAR(WaveformSilence::dBFS(WaveformSilence::defaultThreshold), -60.0F, 1e-4);
}

} // namespace
} // namespace quillon::core
