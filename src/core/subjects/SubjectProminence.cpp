#include "core/subjects/SubjectProminence.h"

#include "core/common/Text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace quillon::core {
namespace {

std::set<std::string> principalsOf(const std::vector<SubjectProminence::Score>& ranked, std::int64_t topN) {
    std::set<std::string> out;
    for (const auto& score : ranked)
        if (score.isModelPrincipal) out.insert(score.subjectID);
    const auto top = static_cast<std::size_t>(std::max<std::int64_t>(topN, 0));
    for (std::size_t i = 0; i < ranked.size() && i < top; ++i)
        out.insert(ranked[i].subjectID);
    return out;
}

} // namespace

double SubjectProminence::coverage(const std::vector<SpanInput>& spans, std::int64_t clipDurationMs) {
    if (clipDurationMs <= 0 || spans.empty()) return 0;
    double total = 0;
    for (const auto& span : spans)
        if (span.toMs > span.fromMs)
            total += static_cast<double>(span.toMs) - static_cast<double>(span.fromMs);
    return std::min(1.0, total / static_cast<double>(clipDurationMs));
}

double SubjectProminence::boxArea(const std::vector<double>& areas) {
    if (areas.empty()) return 0;
    double sum = 0;
    for (const double area : areas)
        sum += std::isnan(area) ? 0.0 : std::clamp(area, 0.0, 1.0); // NaN would poison the ranking
    return sum / static_cast<double>(areas.size());
}

SubjectProminence::Score SubjectProminence::score(const Input& input, std::int64_t clipDurationMs) {
    Score out;
    out.subjectID = input.subjectID;
    out.name = input.name;
    out.coverage = coverage(input.spans, clipDurationMs);
    out.boxArea = boxArea(input.anchorAreas);
    out.mentioned = input.mentioned;
    out.isModelPrincipal = input.isModelPrincipal;
    out.composite = Weight::coverage * out.coverage + Weight::boxArea * out.boxArea +
                    (input.mentioned ? Weight::mention : 0.0);
    return out;
}

std::vector<SubjectProminence::Score> SubjectProminence::rank(const std::vector<Input>& inputs,
                                                              std::int64_t clipDurationMs) {
    // Names are compared case-folded, so names that differ only in case compare equal and keep their
    // input order (naturalCompare alone would break that tie by code points).
    std::vector<std::pair<Score, std::string>> keyed;
    keyed.reserve(inputs.size());
    for (const auto& input : inputs)
        keyed.emplace_back(score(input, clipDurationMs), text::caseFold(input.name));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.composite != b.first.composite) return a.first.composite > b.first.composite;
        return text::naturalCompare(a.second, b.second) < 0;
    });
    std::vector<Score> out;
    out.reserve(keyed.size());
    for (auto& [score, folded] : keyed)
        out.push_back(std::move(score));
    return out;
}

std::set<std::string> SubjectProminence::principalSet(const std::vector<Input>& inputs,
                                                      std::int64_t clipDurationMs, std::int64_t topN) {
    return principalsOf(rank(inputs, clipDurationMs), topN);
}

std::vector<SubjectProminence::Score> SubjectProminence::displayOrder(const std::vector<Input>& inputs,
                                                                      std::int64_t clipDurationMs,
                                                                      std::int64_t topN) {
    std::vector<Score> ranked = rank(inputs, clipDurationMs);
    const std::set<std::string> principals = principalsOf(ranked, topN);
    std::stable_partition(ranked.begin(), ranked.end(),
                          [&](const Score& s) { return principals.count(s.subjectID) > 0; });
    return ranked;
}

std::vector<std::string> SubjectProminence::reorder(const std::vector<std::string>& names,
                                                    const std::vector<Score>& byProminenceOf) {
    if (names.empty()) return {};
    std::map<std::string, const std::string*> byLower;
    for (const auto& name : names)
        byLower.emplace(text::lowercased(name), &name); // the first spelling wins
    std::vector<std::string> out;
    std::set<std::string> emitted;
    for (const auto& score : byProminenceOf) {
        std::string lower = text::lowercased(score.name);
        const auto found = byLower.find(lower);
        if (found == byLower.end() || !emitted.insert(std::move(lower)).second) continue;
        out.push_back(*found->second);
    }
    for (const auto& name : names)
        if (emitted.insert(text::lowercased(name)).second) out.push_back(name);
    return out;
}

} // namespace quillon::core
