#include "core/jobs/AssetJobKind.h"

#include <array>

namespace quillon::core {
namespace {

struct KindRow {
    AssetJobKind kind;
    std::string_view text;
    bool ambient;
};

constexpr std::array<KindRow, 24> kKinds{{
    {AssetJobKind::prepareSuggestions, "prepare", false},
    {AssetJobKind::analyzeQuality, "quality", false},
    {AssetJobKind::shotFraming, "framing", false},
    {AssetJobKind::semanticIndex, "semantic-index", false},
    {AssetJobKind::denseFrameIndex, "dense-frame-index", false},
    {AssetJobKind::nearDuplicates, "near-duplicates", false},
    {AssetJobKind::findPeople, "find-people", false},
    {AssetJobKind::subjectScan, "subject-scan", false},
    {AssetJobKind::similarityIndex, "similarity-index", false},
    {AssetJobKind::multicamAlign, "multicam-align", false},
    {AssetJobKind::keystoneSweep, "keystone-sweep", false},
    {AssetJobKind::detectEdits, "detect-edits", false},
    {AssetJobKind::exportSubClips, "export-sub-clips", false},
    {AssetJobKind::applyLogTransform, "apply-log-transform", false},
    {AssetJobKind::derivativeContribution, "derivative-contribution", true},
    {AssetJobKind::sidecarWriteThrough, "sidecar-write-through", true},
    {AssetJobKind::contentKey, "content-key", true},
    {AssetJobKind::projectsMerge, "projects-merge", true},
    {AssetJobKind::recycleBinRefresh, "recycle-bin-refresh", true},
    {AssetJobKind::transcribe, "transcribe", false},
    {AssetJobKind::cacheEviction, "cache-eviction", true},
    {AssetJobKind::indexCheckpoint, "index-checkpoint", true},
    {AssetJobKind::reconcile, "reconcile", true},
    {AssetJobKind::syncLegs, "sync-legs", true},
}};

constexpr bool rowsInDeclaredOrder() {
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
    return true;
}
static_assert(rowsInDeclaredOrder(), "one row per kind, in the enumeration's order");

const KindRow& row(AssetJobKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

} // namespace

std::string_view toString(AssetJobKind kind) { return row(kind).text; }

std::optional<AssetJobKind> assetJobKindFromString(std::string_view text) {
    for (const auto& entry : kKinds)
        if (entry.text == text) return entry.kind;
    return std::nullopt;
}

bool isAmbient(AssetJobKind kind) { return row(kind).ambient; }

} // namespace quillon::core
