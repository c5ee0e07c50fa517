#pragma once

#include <optional>
#include <string_view>

namespace quillon::core {

// The kinds of work the job engine tracks, in their declared order. Ambient kinds show as one lane of
// progress each and are never journaled; every other kind is a journaled job.
enum class AssetJobKind {
    prepareSuggestions,
    analyzeQuality,
    shotFraming,
    semanticIndex,
    denseFrameIndex,
    nearDuplicates,
    findPeople,
    subjectScan,
    similarityIndex,
    multicamAlign,
    keystoneSweep,
    detectEdits,
    exportSubClips,
    applyLogTransform,
    derivativeContribution,
    sidecarWriteThrough,
    contentKey,
    projectsMerge,
    recycleBinRefresh,
    transcribe,
    cacheEviction,
    indexCheckpoint,
    reconcile,
    syncLegs,
};

// The stored text of a kind ("prepare", "content-key", ...).
std::string_view toString(AssetJobKind kind);
// The kind of a stored text; none for any other text.
std::optional<AssetJobKind> assetJobKindFromString(std::string_view text);
bool isAmbient(AssetJobKind kind);
inline bool isJournaled(AssetJobKind kind) { return !isAmbient(kind); }

} // namespace quillon::core
