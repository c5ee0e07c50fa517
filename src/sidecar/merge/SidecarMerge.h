#pragma once

#include "sidecar/format/QuillJSON.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::sidecar {

// Merges the index's version of a clip's sidecar with the disk's, field by field. The disk side is the
// newer one only when indexTime < diskTime. Pure; never fails.
QuillJSON reconcileQuillJSON(const QuillJSON& index, double indexTime, const QuillJSON& disk,
                             double diskTime);

// The rules of the merge. Every function takes the newer side's value first; "the first" wins ties.
struct SidecarMerge {
    using ScalarField = UserBlock::ScalarField;
    using Winners = std::map<ScalarField, bool>; // true: the newer side wins; a missing field counts as true

    static MediaBlock mergeMedia(const MediaBlock& newer, const MediaBlock& older);
    static AIBlock mergeAI(const AIBlock& newer, const AIBlock& older);
    static UserBlock mergeUser(const UserBlock& newer, double newerTime, const UserBlock& older,
                               double olderTime);

    static Winners nativeScalarWinners(const UserBlock& newer, double newerTime, const UserBlock& older,
                                       double olderTime);
    static std::optional<std::map<std::string, double>>
    mergedFieldClocks(const UserBlock& newer, const UserBlock& older, const Winners& winners);

    static std::optional<LogField> mergeLogField(const std::optional<LogField>& a,
                                                 const std::optional<LogField>& b);
    static std::optional<ScreenTextObservation>
    mergeScreenText(const std::optional<ScreenTextObservation>& a,
                    const std::optional<ScreenTextObservation>& b);
    static std::optional<BinState> mergeBinState(const std::optional<BinState>& a,
                                                 const std::optional<BinState>& b);

    static std::optional<std::map<std::string, LogField>>
    mergeLogFields(const std::optional<std::map<std::string, LogField>>& a,
                   const std::optional<std::map<std::string, LogField>>& b);
    static std::optional<std::map<std::string, FieldProvenance>>
    mergeProvenance(const std::optional<std::map<std::string, FieldProvenance>>& a,
                    const std::optional<std::map<std::string, FieldProvenance>>& b);

    static std::optional<std::vector<Marker>> mergeMarkers(const std::optional<std::vector<Marker>>& a,
                                                           const std::optional<std::vector<Marker>>& b);
    static std::optional<std::vector<Segment>> mergeSegments(const std::optional<std::vector<Segment>>& a,
                                                             const std::optional<std::vector<Segment>>& b);
    static std::optional<std::vector<DerivationEdge>>
    mergeDerivations(const std::optional<std::vector<DerivationEdge>>& a,
                     const std::optional<std::vector<DerivationEdge>>& b);
    static std::optional<std::vector<ClipProjectRef>>
    mergeClipProjectRefs(const std::optional<std::vector<ClipProjectRef>>& a,
                         const std::optional<std::vector<ClipProjectRef>>& b);
    static std::optional<std::vector<ReasoningEntry>>
    mergeReasoningEntries(const std::optional<std::vector<ReasoningEntry>>& a,
                          const std::optional<std::vector<ReasoningEntry>>& b);
    static std::vector<ClipSubjectRef> mergeClipSubjectRefs(const std::vector<ClipSubjectRef>& a,
                                                            const std::vector<ClipSubjectRef>& b);

    static Marker mergeMarkerPair(const Marker& a, const Marker& b);
    static Segment mergeSegmentPair(const Segment& a, const Segment& b);
    static DerivationEdge mergeDerivationPair(const DerivationEdge& a, const DerivationEdge& b);
    static ClipSubjectRef mergeClipSubjectRefPair(const ClipSubjectRef& a, const ClipSubjectRef& b);
    static ClipProjectRef mergeClipProjectRefPair(const ClipProjectRef& a, const ClipProjectRef& b);
    static FieldProvenance mergeProvenancePair(const FieldProvenance& a, const FieldProvenance& b);
    static ReasoningEntry mergeReasoningPair(const ReasoningEntry& a, const ReasoningEntry& b);
};

} // namespace quillon::sidecar
