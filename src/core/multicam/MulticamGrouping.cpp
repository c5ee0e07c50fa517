#include "core/multicam/MulticamGrouping.h"

#include "core/common/DecodingError.h"
#include "core/common/Fnv1a.h"
#include "core/common/Text.h"
#include "core/common/DecodeFields.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillon::core {

namespace {

using Clock = std::chrono::system_clock;

struct Window {
    const CandidateAssetInfo* info = nullptr;
    double t = 0; // capture date, Unix seconds
    double d = 0; // duration, seconds
    double s = 0; // widened start
    double e = 0; // widened end
};

std::vector<Window> eligibleWindows(const std::vector<CandidateAssetInfo>& assets, double tolerance) {
    std::vector<Window> out;
    out.reserve(assets.size());
    for (const auto& a : assets) {
        if (!a.captureDate || !(a.durationSeconds > 0)) continue;
        Window w;
        w.info = &a;
        w.t = detail::unixSeconds(*a.captureDate);
        w.d = a.durationSeconds;
        w.s = w.t - tolerance;
        w.e = w.t + w.d + tolerance;
        out.push_back(w);
    }
    return out;
}

bool asciiOnly(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Members are given by ascending position in `windows`.
CandidateGroup makeGroup(const std::vector<Window>& windows, const std::vector<std::size_t>& members) {
    struct Keyed {
        std::string key; // canonical composed form
        const std::string* raw;
    };
    std::vector<Keyed> ids;
    ids.reserve(members.size());
    std::size_t first = members.front();
    std::size_t last = members.front();
    for (std::size_t m : members) {
        const std::string& raw = windows[m].info->assetID;
        ids.push_back({asciiOnly(raw) ? raw : text::nfc(raw), &raw});
        if (windows[m].t < windows[first].t) first = m;
        if (windows[m].t + windows[m].d > windows[last].t + windows[last].d) last = m;
    }
    // Code-point order of the composed form; canonically equal ids fall back to their bytes, so the order
    // (and the id) never depends on the input order.
    std::sort(ids.begin(), ids.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return *a.raw < *b.raw;
    });
    CandidateGroup group;
    group.memberAssetIDs.reserve(ids.size());
    for (const auto& k : ids)
        group.memberAssetIDs.push_back(*k.raw);
    group.id = MulticamGrouping::groupID(group.memberAssetIDs);
    group.windowStart = *windows[first].info->captureDate;
    group.windowEnd = *windows[last].info->captureDate +
                      std::chrono::round<Clock::duration>(std::chrono::duration<double>(windows[last].d));
    return group;
}

std::vector<CandidateGroup> finish(const std::vector<Window>& windows,
                                   const std::vector<std::vector<std::size_t>>& sets) {
    std::vector<CandidateGroup> groups;
    for (const auto& members : sets)
        if (members.size() >= 2) groups.push_back(makeGroup(windows, members));
    std::stable_sort(groups.begin(), groups.end(), [](const CandidateGroup& a, const CandidateGroup& b) {
        return a.windowStart < b.windowStart;
    });
    return groups;
}

std::vector<CandidateGroup> pairwise(const std::vector<Window>& w) {
    const std::size_t n = w.size();
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    auto find = [&](std::size_t x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    };
    for (std::size_t i = 0; i + 1 < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (w[i].s <= w[j].e && w[j].s <= w[i].e) {
                const std::size_t ri = find(i);
                const std::size_t rj = find(j);
                if (ri != rj) parent[ri] = rj;
            }
    // Sets in order of their first member; members ascending.
    std::vector<std::vector<std::size_t>> sets;
    std::vector<std::size_t> setOfRoot(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = find(i);
        if (setOfRoot[r] == n) {
            setOfRoot[r] = sets.size();
            sets.emplace_back();
        }
        sets[setOfRoot[r]].push_back(i);
    }
    return finish(w, sets);
}

} // namespace

std::vector<CandidateGroup>
MulticamGrouping::candidateGroupsPairwise(const std::vector<CandidateAssetInfo>& assets,
                                          double captureToleranceSeconds) {
    const auto windows = eligibleWindows(assets, captureToleranceSeconds);
    if (windows.size() < 2) return {};
    return pairwise(windows);
}

std::vector<CandidateGroup> MulticamGrouping::candidateGroups(const std::vector<CandidateAssetInfo>& assets,
                                                              double captureToleranceSeconds) {
    const auto windows = eligibleWindows(assets, captureToleranceSeconds);
    if (windows.size() < 2) return {};
    // The sweep is exact only when every window is a proper interval (s <= e, no NaN).
    if (!std::all_of(windows.begin(), windows.end(), [](const Window& w) { return w.s <= w.e; }))
        return pairwise(windows);

    // Sorted by widened start, a window joins the current run exactly when it starts at or before the
    // run's furthest end: it then overlaps the window holding that end, and a window past it overlaps no
    // earlier window (nor does any later one, which starts later still).
    std::vector<std::size_t> order(windows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return windows[a].s < windows[b].s; });
    std::vector<std::vector<std::size_t>> sets;
    double runEnd = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Window& w = windows[order[k]];
        if (k == 0 || !(w.s <= runEnd)) {
            sets.emplace_back();
            runEnd = w.e;
        } else {
            runEnd = std::max(runEnd, w.e);
        }
        sets.back().push_back(order[k]);
    }
    for (auto& members : sets)
        std::sort(members.begin(), members.end());
    return finish(windows, sets);
}

std::string MulticamGrouping::groupID(const std::vector<std::string>& assetIDs) {
    std::uint64_t hash = fnv1a64("");
    for (std::size_t i = 0; i < assetIDs.size(); ++i) {
        if (i > 0) hash = fnv1a64(std::string_view("\0", 1), hash);
        hash = fnv1a64(assetIDs[i], hash);
    }
    return fmt::format("{:016x}", hash);
}

void to_json(nlohmann::json& j, const CandidateGroup& g) {
    j = nlohmann::json::object();
    j["id"] = g.id;
    j["memberAssetIDs"] = g.memberAssetIDs;
    j["windowStart"] = detail::unixSeconds(g.windowStart);
    j["windowEnd"] = detail::unixSeconds(g.windowEnd);
}

void from_json(const nlohmann::json& j, CandidateGroup& g) {
    using namespace detail;
    CandidateGroup out;
    out.id = readString(requireMember(j, "id"), "id");
    const auto& members = requireMember(j, "memberAssetIDs");
    if (!members.is_array()) throw DecodingError::dataCorrupted("\"memberAssetIDs\" is not an array");
    for (const auto& m : members)
        out.memberAssetIDs.push_back(readString(m, "memberAssetIDs"));
    out.windowStart = readDate(requireMember(j, "windowStart"), "windowStart");
    out.windowEnd = readDate(requireMember(j, "windowEnd"), "windowEnd");
    g = std::move(out);
}

} // namespace quillon::core
