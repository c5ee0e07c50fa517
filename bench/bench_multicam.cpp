// Multicam candidate grouping and timecode alignment edges for 1,000 and 10,000 clips, against the
// straightforward all-pairs form of the same computation in the same run (every pair of clips tested for
// overlap, every pair of a group's clips visited for edges). Prints "RATIO multicam_vs_naive_<n>
// <ours/naive>".
#include "core/multicam/MulticamGrouping.h"
#include "core/multicam/TCClassifier.h"
#include "core/multicam/TCPriorEdges.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace quillon::core;
using Clock = std::chrono::system_clock;

namespace {

constexpr int kRounds = 3;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F> double bestOf(F&& f) {
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

// Shoots of four cameras, five clips each, an hour apart, in shuffled order; one camera in four runs an
// event clock, and a few clips have no capture date or timecode.
std::vector<CandidateAssetInfo> makeClips(int n) {
    std::mt19937_64 rng(42);
    std::vector<CandidateAssetInfo> clips;
    clips.reserve(static_cast<std::size_t>(n));
    const auto day = Clock::time_point(std::chrono::seconds(1'714'550'400)); // 2024-05-01 UTC
    for (int i = 0; i < n; ++i) {
        const int shoot = i / 20;
        const int camera = (i / 5) % 4;
        const int take = i % 5;
        const double start = shoot * 3600.0 + take * 150.0 + static_cast<double>(rng() % 20);
        CandidateAssetInfo c;
        c.assetID = "/media/shoot" + std::to_string(shoot) + "/cam" + std::to_string(camera) + "/C" +
                    std::to_string(10000 + i) + ".MP4";
        if (rng() % 50 != 0)
            c.captureDate = day + std::chrono::milliseconds(static_cast<std::int64_t>(start * 1000));
        c.durationSeconds = 120.0 + static_cast<double>(rng() % 60);
        if (rng() % 25 != 0) {
            const auto tod = static_cast<std::int64_t>(start * 1000) % 86'400'000;
            c.tcStartMs =
                camera == 3 ? 3'600'000 + take * 200'000 : tod + static_cast<std::int64_t>(rng() % 2000);
            c.tcRate = 25;
        }
        c.deviceKey = "make:cam|model:m" + std::to_string(camera) + "|reel:s" + std::to_string(shoot % 7);
        clips.push_back(std::move(c));
    }
    std::shuffle(clips.begin(), clips.end(), rng);
    return clips;
}

std::vector<TCEdgeInput> edgeInputs(const CandidateGroup& group,
                                    const std::unordered_map<std::string, const CandidateAssetInfo*>& byID) {
    std::vector<TCEdgeInput> inputs;
    for (const auto& id : group.memberAssetIDs) {
        const CandidateAssetInfo* c = byID.at(id);
        if (c->tcStartMs)
            inputs.push_back({c->assetID, *c->tcStartMs, c->captureDate, c->durationSeconds, c->deviceKey});
    }
    return inputs;
}

// The all-pairs edge builder: devices found by linear search and visited in key order, every pair of the
// pool visited and its confidence computed, with no pruning.
std::vector<AlignmentEdge> naiveEdges(const std::vector<TCEdgeInput>& inputs) {
    std::vector<std::string> keys;
    for (const auto& in : inputs)
        if (std::find(keys.begin(), keys.end(), in.deviceKey) == keys.end()) keys.push_back(in.deviceKey);
    std::sort(keys.begin(), keys.end());
    struct Member {
        const TCEdgeInput* item;
        double ratio;
    };
    std::vector<Member> pool;
    std::vector<std::vector<Member>> events;
    for (const auto& key : keys) {
        std::vector<const TCEdgeInput*> items;
        std::vector<TCSample> samples;
        for (const auto& in : inputs)
            if (in.deviceKey == key) {
                items.push_back(&in);
                samples.push_back({in.tcStartMs, in.captureDate, in.durationSeconds});
            }
        const auto c = TCClassifier::classifyWithStrength(samples);
        std::vector<Member> members;
        for (const auto* item : items)
            members.push_back({item, c.agreementRatio});
        if (c.tcClass == TCClass::timeOfDay)
            pool.insert(pool.end(), members.begin(), members.end());
        else if (c.tcClass == TCClass::eventClock && members.size() >= 2)
            events.push_back(members);
    }
    std::vector<AlignmentEdge> edges;
    const std::int64_t day = 86'400'000;
    for (std::size_t i = 0; i < pool.size(); ++i)
        for (std::size_t j = i + 1; j < pool.size(); ++j) {
            const auto& a = *pool[i].item;
            const auto& b = *pool[j].item;
            if (a.assetID == b.assetID) continue;
            std::int64_t offset = ((b.tcStartMs % day + day) % day) - ((a.tcStartMs % day + day) % day);
            if (offset > day / 2) offset -= day;
            if (offset < -day / 2) offset += day;
            const float confidence = TCPriorEdge::confidence(std::min(pool[i].ratio, pool[j].ratio),
                                                             TCClassifier::defaultAgreementThreshold);
            if (!(confidence > 0)) continue;
            edges.push_back({a.assetID, b.assetID, static_cast<double>(offset), 0, confidence,
                             std::min(a.durationSeconds, b.durationSeconds), AlignmentEdgeKind::tc});
        }
    for (const auto& group : events)
        for (std::size_t i = 0; i < group.size(); ++i)
            for (std::size_t j = i + 1; j < group.size(); ++j) {
                const auto& a = *group[i].item;
                const auto& b = *group[j].item;
                if (a.assetID == b.assetID) continue;
                edges.push_back({a.assetID, b.assetID, static_cast<double>(b.tcStartMs - a.tcStartMs), 0,
                                 TCPriorEdge::eventClockConfidence,
                                 std::min(a.durationSeconds, b.durationSeconds), AlignmentEdgeKind::tc});
            }
    return edges;
}

// Grouping, then the timecode edges of every group, as the alignment job runs them. With `keep` the edges
// are collected (for the check that both forms agree), otherwise only counted.
template <class Group, class Edges>
std::size_t run(const std::vector<CandidateAssetInfo>& clips,
                const std::unordered_map<std::string, const CandidateAssetInfo*>& byID, Group group,
                Edges edges, std::vector<AlignmentEdge>* keep = nullptr) {
    std::size_t count = 0;
    for (const auto& g : group(clips)) {
        auto e = edges(edgeInputs(g, byID));
        count += e.size();
        if (keep) keep->insert(keep->end(), e.begin(), e.end());
    }
    return count;
}

} // namespace

int main() {
    for (int n : {1000, 10000}) {
        const auto clips = makeClips(n);
        std::unordered_map<std::string, const CandidateAssetInfo*> byID;
        for (const auto& c : clips)
            byID.emplace(c.assetID, &c);
        auto oursGroup = [](const auto& c) { return MulticamGrouping::candidateGroups(c, 60); };
        auto oursEdges = [](const auto& in) { return TCPriorEdges::build(in); };
        auto naiveGroup = [](const auto& c) { return MulticamGrouping::candidateGroupsPairwise(c, 60); };
        auto naiveEdgesOf = [](const auto& in) { return naiveEdges(in); };

        std::vector<AlignmentEdge> a, b;
        const auto groups = oursGroup(clips);
        if (groups != naiveGroup(clips) ||
            run(clips, byID, oursGroup, oursEdges, &a) != run(clips, byID, naiveGroup, naiveEdgesOf, &b) ||
            a != b) {
            std::fprintf(stderr, "results differ at %d clips\n", n);
            return EXIT_FAILURE;
        }

        std::size_t sink = 0;
        const double oursTime = bestOf([&] { sink += run(clips, byID, oursGroup, oursEdges); });
        const double naiveTime = bestOf([&] { sink += run(clips, byID, naiveGroup, naiveEdgesOf); });
        const double groupTime = bestOf([&] { sink += oursGroup(clips).size(); });
        const double naiveGroupTime = bestOf([&] { sink += naiveGroup(clips).size(); });
        if (sink == 0) return EXIT_FAILURE;
        std::printf("multicam: %d clips, %zu groups, %zu timecode edges: ours %.2f ms, all pairs %.2f ms "
                    "(grouping alone %.2f ms against %.2f ms)\n",
                    n, groups.size(), a.size(), oursTime * 1e3, naiveTime * 1e3, groupTime * 1e3,
                    naiveGroupTime * 1e3);
        std::printf("RATIO multicam_vs_naive_%d %.4f\n", n, oursTime / naiveTime);
    }
    return EXIT_SUCCESS;
}
