#include "sidecar/merge/SidecarMerge.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quillon::sidecar {

namespace {

// +1 when a is strictly later, -1 when b is, 0 otherwise (equal or not comparable).
int later(double a, double b) {
    if (a > b) return 1;
    if (b > a) return -1;
    return 0;
}

int later(core::UnixTime a, core::UnixTime b) {
    return later(core::unixSeconds(a), core::unixSeconds(b));
}

// +1 when only a has the property, -1 when only b has it.
int prefer(bool a, bool b) {
    return a == b ? 0 : (a ? 1 : -1);
}

// Records that tie on every earlier criterion: equal records keep the first; otherwise the one whose
// text from the document encoder is smaller wins, whichever side it came from.
template <class T> const T& byContent(const T& a, const T& b) {
    if (a == b) return a;
    const std::string ta = QuillJSON::encode(nlohmann::json(a));
    const std::string tb = QuillJSON::encode(nlohmann::json(b));
    return tb < ta ? b : a;
}

// Applies the criteria in order; the first that tells the records apart decides.
template <class T> const T& decide(const T& a, const T& b, std::initializer_list<int> criteria) {
    for (const int c : criteria) {
        if (c > 0) return a;
        if (c < 0) return b;
    }
    return a;
}

// A total order on doubles (NaN last) so that sorting is always well defined.
bool lessTime(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
    return a < b;
}

// One element per key: the first list, then the second; a repeated key goes through the pair rule
// (kept one first). Nothing is dropped; the result is sorted.
template <class T, class Key, class Pair, class Less>
std::vector<T> mergeKeyed(const std::vector<T>* a, const std::vector<T>* b, Key key, Pair pair, Less less) {
    std::vector<T> kept;
    std::unordered_map<std::string, std::size_t> index;
    const auto walk = [&](const std::vector<T>* list) {
        if (!list) return;
        for (const T& element : *list) {
            const auto [it, inserted] = index.emplace(key(element), kept.size());
            if (inserted)
                kept.push_back(element);
            else
                kept[it->second] = pair(kept[it->second], element);
        }
    };
    walk(a);
    walk(b);
    std::sort(kept.begin(), kept.end(), less);
    return kept;
}

template <class T, class Key, class Pair, class Less>
std::optional<std::vector<T>> mergeKeyedOptional(const std::optional<std::vector<T>>& a,
                                                 const std::optional<std::vector<T>>& b, Key key, Pair pair,
                                                 Less less) {
    if (!a && !b) return std::nullopt;
    auto merged = mergeKeyed(a ? &*a : nullptr, b ? &*b : nullptr, key, pair, less);
    if (merged.empty()) return std::nullopt;
    return merged;
}

template <class T, class Pair>
std::optional<std::map<std::string, T>> mergeMaps(const std::optional<std::map<std::string, T>>& a,
                                                  const std::optional<std::map<std::string, T>>& b,
                                                  Pair pair) {
    if (!a && !b) return std::nullopt;
    std::map<std::string, T> out = a.value_or(std::map<std::string, T>{});
    if (b) {
        for (const auto& [key, value] : *b) {
            const auto it = out.find(key);
            if (it == out.end())
                out.emplace(key, value);
            else
                it->second = pair(it->second, value);
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

template <class T>
std::optional<T> newerElseOlder(const std::optional<T>& newer, const std::optional<T>& older) {
    return newer ? newer : older;
}

LogField logFieldPair(const LogField& a, const LogField& b) {
    return decide(a, b,
                  {prefer(a.confirmed, b.confirmed), later(a.updatedAt, b.updatedAt),
                   prefer(a.deleted, b.deleted),
                   prefer(a.source == LogSource::user, b.source == LogSource::user)});
}

ScreenTextObservation screenTextPair(const ScreenTextObservation& a, const ScreenTextObservation& b) {
    return decide(a, b,
                  {later(a.updatedAt, b.updatedAt), a.tier == b.tier ? 0 : (a.tier > b.tier ? 1 : -1),
                   a.text == b.text ? 0 : (a.text < b.text ? 1 : -1)});
}

BinState binPair(const BinState& a, const BinState& b) {
    const int c = later(a.updatedAt, b.updatedAt);
    if (c != 0) return c > 0 ? a : b;
    if (const int binned = prefer(a.binned, b.binned); binned != 0) return binned > 0 ? a : b;
    return byContent(a, b);
}

} // namespace

// ---- Documents ------------------------------------------------------------------------------------

QuillJSON reconcileQuillJSON(const QuillJSON& index, double indexTime, const QuillJSON& disk,
                             double diskTime) {
    const bool diskNewer = indexTime < diskTime;
    const QuillJSON& newer = diskNewer ? disk : index;
    const QuillJSON& older = diskNewer ? index : disk;
    const double newerTime = diskNewer ? diskTime : indexTime;
    const double olderTime = diskNewer ? indexTime : diskTime;

    QuillJSON out;
    out.quillVersion = newer.quillVersion;
    out.schemaVersion = newer.schemaVersion;
    out.generator = newerElseOlder(newer.generator, older.generator);
    out.indexedAt = core::unixTime(newerTime);
    out.media = SidecarMerge::mergeMedia(newer.media, older.media);
    if (newer.ai && older.ai)
        out.ai = SidecarMerge::mergeAI(*newer.ai, *older.ai);
    else
        out.ai = newerElseOlder(newer.ai, older.ai);
    if (newer.user && older.user)
        out.user = SidecarMerge::mergeUser(*newer.user, newerTime, *older.user, olderTime);
    else
        out.user = newerElseOlder(newer.user, older.user);
    out.assertions = QuillJSON::mergeAssertions(newer.assertions, older.assertions);
    return out;
}

MediaBlock SidecarMerge::mergeMedia(const MediaBlock& newer, const MediaBlock& older) {
    MediaBlock m;
    m.filename = newer.filename;
    m.type = newer.type;
    m.codec = newerElseOlder(newer.codec, older.codec);
    m.durationMs = newerElseOlder(newer.durationMs, older.durationMs);
    m.width = newerElseOlder(newer.width, older.width);
    m.height = newerElseOlder(newer.height, older.height);
    m.fps = newerElseOlder(newer.fps, older.fps);
    m.colorSpace = newerElseOlder(newer.colorSpace, older.colorSpace);
    m.logFormat = newerElseOlder(newer.logFormat, older.logFormat);
    m.hashXXH3 = newerElseOlder(newer.hashXXH3, older.hashXXH3);
    // The content key goes with the file state it was computed for.
    if (newer.contentKey || older.contentKey) {
        const MediaBlock& keyed = newer.contentKey ? newer : older;
        m.sizeBytes = keyed.sizeBytes;
        m.modifiedAt = keyed.modifiedAt;
        m.contentKey = keyed.contentKey;
    } else {
        m.sizeBytes = newerElseOlder(newer.sizeBytes, older.sizeBytes);
        m.modifiedAt = newerElseOlder(newer.modifiedAt, older.modifiedAt);
    }
    return m;
}

AIBlock SidecarMerge::mergeAI(const AIBlock& newer, const AIBlock& older) {
    AIBlock a;
    a.imageEmbeddingGlobal = newerElseOlder(newer.imageEmbeddingGlobal, older.imageEmbeddingGlobal);
    a.sceneEmbeddings = newerElseOlder(newer.sceneEmbeddings, older.sceneEmbeddings);
    a.autoTags = newerElseOlder(newer.autoTags, older.autoTags);
    a.faces = newerElseOlder(newer.faces, older.faces);
    a.transcript = newerElseOlder(newer.transcript, older.transcript);
    a.ocr = newerElseOlder(newer.ocr, older.ocr);
    a.screenText = mergeScreenText(newer.screenText, older.screenText);
    a.framing = newerElseOlder(newer.framing, older.framing);
    a.numbers = newerElseOlder(newer.numbers, older.numbers);
    a.aesthetics = newerElseOlder(newer.aesthetics, older.aesthetics);
    a.reasoning = mergeReasoningEntries(newer.reasoning, older.reasoning);
    a.aiProviderSummary = newerElseOlder(newer.aiProviderSummary, older.aiProviderSummary);
    return a;
}

// ---- User block -----------------------------------------------------------------------------------

SidecarMerge::Winners SidecarMerge::nativeScalarWinners(const UserBlock& newer, double newerTime,
                                                        const UserBlock& older, double olderTime) {
    Winners winners;
    for (const ScalarField field : UserBlock::allScalarFields) {
        const bool newerHas = newer.asserts(field);
        const bool olderHas = older.asserts(field);
        bool newerWins = true;
        if (newerHas && olderHas)
            newerWins = newer.clock(field).value_or(newerTime) >= older.clock(field).value_or(olderTime);
        else if (olderHas)
            newerWins = false;
        winners[field] = newerWins;
    }
    return winners;
}

std::optional<std::map<std::string, double>>
SidecarMerge::mergedFieldClocks(const UserBlock& newer, const UserBlock& older, const Winners& winners) {
    std::map<std::string, double> clocks;
    for (const ScalarField field : UserBlock::allScalarFields) {
        const auto it = winners.find(field);
        const bool newerWins = it == winners.end() || it->second;
        if (const auto clock = (newerWins ? newer : older).clock(field))
            clocks.emplace(std::string(UserBlock::rawValue(field)), *clock);
    }
    if (clocks.empty()) return std::nullopt;
    return clocks;
}

UserBlock SidecarMerge::mergeUser(const UserBlock& newer, double newerTime, const UserBlock& older,
                                  double olderTime) {
    const Winners winners = nativeScalarWinners(newer, newerTime, older, olderTime);
    const auto from = [&winners, &newer, &older](ScalarField field) -> const UserBlock& {
        const auto it = winners.find(field);
        return it == winners.end() || it->second ? newer : older;
    };
    UserBlock u;
    u.tags = from(ScalarField::tags).tags;
    u.rating = from(ScalarField::rating).rating;
    u.colorLabel = from(ScalarField::colorLabel).colorLabel;
    u.reviewFlag = from(ScalarField::reviewFlag).reviewFlag;
    u.title = from(ScalarField::title).title;
    u.notes = from(ScalarField::notes).notes;
    u.fieldClocks = mergedFieldClocks(newer, older, winners);
    u.logOverride = newerElseOlder(newer.logOverride, older.logOverride);
    u.fields = mergeLogFields(newer.fields, older.fields);
    u.provenance = mergeProvenance(newer.provenance, older.provenance);
    u.markers = mergeMarkers(newer.markers, older.markers);
    u.segments = mergeSegments(newer.segments, older.segments);
    u.derivations = mergeDerivations(newer.derivations, older.derivations);
    u.projects = mergeClipProjectRefs(newer.projects, older.projects);
    u.bin = mergeBinState(newer.bin, older.bin);
    u.reframe = Reframe::merge(newer.reframe, older.reframe);
    return u;
}

// ---- Single records and maps ----------------------------------------------------------------------

std::optional<LogField> SidecarMerge::mergeLogField(const std::optional<LogField>& a,
                                                    const std::optional<LogField>& b) {
    if (a && b) return logFieldPair(*a, *b);
    return a ? a : b;
}

std::optional<ScreenTextObservation>
SidecarMerge::mergeScreenText(const std::optional<ScreenTextObservation>& a,
                              const std::optional<ScreenTextObservation>& b) {
    if (a && b) return screenTextPair(*a, *b);
    return a ? a : b;
}

std::optional<BinState> SidecarMerge::mergeBinState(const std::optional<BinState>& a,
                                                    const std::optional<BinState>& b) {
    if (a && b) return binPair(*a, *b);
    return a ? a : b;
}

std::optional<std::map<std::string, LogField>>
SidecarMerge::mergeLogFields(const std::optional<std::map<std::string, LogField>>& a,
                             const std::optional<std::map<std::string, LogField>>& b) {
    return mergeMaps(a, b, logFieldPair);
}

std::optional<std::map<std::string, FieldProvenance>>
SidecarMerge::mergeProvenance(const std::optional<std::map<std::string, FieldProvenance>>& a,
                              const std::optional<std::map<std::string, FieldProvenance>>& b) {
    return mergeMaps(a, b, mergeProvenancePair);
}

FieldProvenance SidecarMerge::mergeProvenancePair(const FieldProvenance& a, const FieldProvenance& b) {
    return decide(a, b,
                  {later(a.updatedAt, b.updatedAt), prefer(a.confirmed, b.confirmed),
                   prefer(a.source == LogSource::user, b.source == LogSource::user)});
}

// ---- Keyed lists ----------------------------------------------------------------------------------

std::optional<std::vector<Marker>> SidecarMerge::mergeMarkers(const std::optional<std::vector<Marker>>& a,
                                                              const std::optional<std::vector<Marker>>& b) {
    return mergeKeyedOptional(
        a, b, [](const Marker& m) { return m.id; }, mergeMarkerPair,
        [](const Marker& x, const Marker& y) { return x.tMs != y.tMs ? x.tMs < y.tMs : x.id < y.id; });
}

std::optional<std::vector<Segment>>
SidecarMerge::mergeSegments(const std::optional<std::vector<Segment>>& a,
                            const std::optional<std::vector<Segment>>& b) {
    return mergeKeyedOptional(
        a, b, [](const Segment& s) { return s.id; }, mergeSegmentPair,
        [](const Segment& x, const Segment& y) {
            return x.tInMs != y.tInMs ? x.tInMs < y.tInMs : x.id < y.id;
        });
}

std::optional<std::vector<DerivationEdge>>
SidecarMerge::mergeDerivations(const std::optional<std::vector<DerivationEdge>>& a,
                               const std::optional<std::vector<DerivationEdge>>& b) {
    return mergeKeyedOptional(
        a, b, [](const DerivationEdge& e) { return e.id; }, mergeDerivationPair,
        [](const DerivationEdge& x, const DerivationEdge& y) {
            const double cx = core::unixSeconds(x.createdAt), cy = core::unixSeconds(y.createdAt);
            if (lessTime(cx, cy)) return true;
            if (lessTime(cy, cx)) return false;
            return x.id < y.id;
        });
}

std::optional<std::vector<ClipProjectRef>>
SidecarMerge::mergeClipProjectRefs(const std::optional<std::vector<ClipProjectRef>>& a,
                                   const std::optional<std::vector<ClipProjectRef>>& b) {
    return mergeKeyedOptional(
        a, b, [](const ClipProjectRef& p) { return p.projectID; }, mergeClipProjectRefPair,
        [](const ClipProjectRef& x, const ClipProjectRef& y) { return x.projectID < y.projectID; });
}

std::optional<std::vector<ReasoningEntry>>
SidecarMerge::mergeReasoningEntries(const std::optional<std::vector<ReasoningEntry>>& a,
                                    const std::optional<std::vector<ReasoningEntry>>& b) {
    return mergeKeyedOptional(
        a, b, [](const ReasoningEntry& e) { return e.profileID; }, mergeReasoningPair,
        [](const ReasoningEntry& x, const ReasoningEntry& y) { return x.profileID < y.profileID; });
}

std::vector<ClipSubjectRef> SidecarMerge::mergeClipSubjectRefs(const std::vector<ClipSubjectRef>& a,
                                                               const std::vector<ClipSubjectRef>& b) {
    return mergeKeyed(
        &a, &b, [](const ClipSubjectRef& s) { return s.uid; }, mergeClipSubjectRefPair,
        [](const ClipSubjectRef& x, const ClipSubjectRef& y) { return x.uid < y.uid; });
}

// ---- Pair rules -----------------------------------------------------------------------------------

Marker SidecarMerge::mergeMarkerPair(const Marker& a, const Marker& b) {
    const int c = later(a.updatedAt, b.updatedAt);
    if (c != 0) return c > 0 ? a : b;
    if (const int d = prefer(a.deleted, b.deleted); d != 0) return d > 0 ? a : b;
    if (const int s = prefer(a.source == LogSource::user, b.source == LogSource::user); s != 0)
        return s > 0 ? a : b;
    return byContent(a, b);
}

Segment SidecarMerge::mergeSegmentPair(const Segment& a, const Segment& b) {
    const int c = later(a.updatedAt, b.updatedAt);
    if (c != 0) return c > 0 ? a : b;
    if (const int d = prefer(a.deleted, b.deleted); d != 0) return d > 0 ? a : b;
    if (const int s = prefer(a.source == LogSource::user, b.source == LogSource::user); s != 0)
        return s > 0 ? a : b;
    return byContent(a, b);
}

DerivationEdge SidecarMerge::mergeDerivationPair(const DerivationEdge& a, const DerivationEdge& b) {
    const int c = later(a.updatedAt, b.updatedAt);
    if (c != 0) return c > 0 ? a : b;
    if (const int d = prefer(a.deleted, b.deleted); d != 0) return d > 0 ? a : b;
    return byContent(a, b);
}

ClipSubjectRef SidecarMerge::mergeClipSubjectRefPair(const ClipSubjectRef& a, const ClipSubjectRef& b) {
    const int c = later(a.updatedAt, b.updatedAt);
    if (c != 0) return c > 0 ? a : b;
    return byContent(a, b);
}

ClipProjectRef SidecarMerge::mergeClipProjectRefPair(const ClipProjectRef& a, const ClipProjectRef& b) {
    const ClipProjectRef* base = nullptr;
    if (const int c = later(a.updatedAt, b.updatedAt); c != 0)
        base = c > 0 ? &a : &b;
    else if (const int d = prefer(a.deleted, b.deleted); d != 0)
        base = d > 0 ? &a : &b;
    else {
        ClipProjectRef ea = a, eb = b;
        ea.subjects.clear();
        ea.fields.clear();
        eb.subjects.clear();
        eb.fields.clear();
        base = &byContent(ea, eb) == &eb ? &b : &a;
    }
    ClipProjectRef out = *base;
    out.subjects = mergeClipSubjectRefs(a.subjects, b.subjects);
    out.fields = mergeLogFields(a.fields, b.fields).value_or(std::map<std::string, LogField>{});
    out.updatedAt = later(a.updatedAt, b.updatedAt) >= 0 ? a.updatedAt : b.updatedAt;
    return out;
}

ReasoningEntry SidecarMerge::mergeReasoningPair(const ReasoningEntry& a, const ReasoningEntry& b) {
    return decide(a, b,
                  {later(a.createdAt, b.createdAt),
                   prefer(a.status == ReasoningEntry::statusOK, b.status == ReasoningEntry::statusOK),
                   prefer(a.payload.has_value(), b.payload.has_value())});
}

} // namespace quillon::sidecar
