#include "core/projects/ProjectRollup.h"

#include "core/projects/ProjectTree.h"
#include "core/common/Text.h"

#include <fmt/format.h>

namespace quillon::core {

namespace {

std::string memberKey(const ProjectMember& m) {
    return m.assetContentKey ? *m.assetContentKey : m.pathHint;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? INT64_MAX : INT64_MIN;
    return out;
}

} // namespace

std::string ProjectRollup::badge() const {
    return fmt::format("{}{}", total, uncountedBins > 0 ? "+" : "");
}

std::string ProjectRollup::help() const {
    std::vector<std::string> sentences;
    sentences.push_back(fmt::format("{} clip{} across this project and {} bin{} inside it.", total,
                                    total == 1 ? "" : "s", binCount, binCount == 1 ? "" : "s"));
    if (summedBins > 0)
        sentences.push_back(
            fmt::format("{} smart bin{} the whole library, so its clips are ADDED to the total and a "
                        "clip that is also curated here can be counted twice.",
                        summedBins, summedBins == 1 ? " searches" : "s search"));
    if (summedBins <= 0 && uncountedBins <= 0)
        sentences.push_back("Counted once each \u2014 a clip in two bins is not counted twice.");
    if (uncountedBins > 0)
        sentences.push_back(fmt::format(
            "{} smart bin{} been evaluated on this Mac yet and {} NOT included \u2014 the "
            "real total is higher.",
            uncountedBins, uncountedBins == 1 ? " hasn't" : "s haven't", uncountedBins == 1 ? "is" : "are"));
    if (staleBins > 0)
        sentences.push_back(
            fmt::format("{} smart-bin count{} may be out of date.", staleBins, staleBins == 1 ? "" : "s"));
    std::string out;
    for (const std::string& s : sentences) {
        if (!out.empty()) out += ' ';
        out += s;
    }
    return out;
}

ProjectRollup ProjectRollupPolicy::rollup(std::string_view id, const std::vector<ClipProject>& projects,
                                          const std::unordered_map<std::string, std::int64_t>& smartBinCounts,
                                          const std::unordered_set<std::string>& staleBinIDs) {
    const std::string key = text::lowercased(id);
    const auto family = ProjectTree::idAndDescendants(key, projects);
    std::unordered_set<std::string> keys;
    std::int64_t sum = 0;
    ProjectRollup r;
    for (const ClipProject& p : projects) {
        if (p.deleted || !family.contains(p.id)) continue;
        if (p.id != key) ++r.binCount;
        if (!p.smartQuery) {
            for (const ProjectMember& m : p.members)
                if (!m.deleted && !m.isExclude()) keys.insert(memberKey(m));
            continue;
        }
        const bool confinedToParent =
            p.id != key && p.parentID && family.contains(*p.parentID) && p.smartScopeWholeLibrary != true;
        if (confinedToParent) {
            for (const ProjectMember& m : p.livePins())
                keys.insert(memberKey(m));
            continue;
        }
        if (const auto it = smartBinCounts.find(p.id); it != smartBinCounts.end()) {
            sum = saturatingAdd(sum, it->second);
            ++r.summedBins;
            if (staleBinIDs.contains(p.id)) ++r.staleBins;
        } else {
            ++r.uncountedBins;
        }
    }
    r.total = saturatingAdd(static_cast<std::int64_t>(keys.size()), sum);
    return r;
}

} // namespace quillon::core
