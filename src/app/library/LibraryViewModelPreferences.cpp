#include "app/library/LibraryViewModelPreferences.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelFilter.h"
#include "core/jobs/AIFrameDefaultsStamp.h"
#include "core/platform/LoginName.h"
#include "core/platform/UserDefaults.h"
#include "index/db/StandardizedPath.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <variant>

namespace quillon::app {

namespace {

using core::UserDefaults;
using Property = LibraryViewModel::Property;
using Provider = core::LocalReasonerPolicy::CloudReasonerProviderChoice;
using StringMap = std::map<std::string, std::string>;

// How a stored value becomes the member's type ("typed" reads; enumerations by case name) and back.
template <class T> struct Codec;

template <> struct Codec<bool> {
    static std::optional<bool> read(const UserDefaults& d, std::string_view k) { return d.boolean(k); }
    static bool plain(const UserDefaults& d, std::string_view k) { return d.plainBool(k); }
    static void write(UserDefaults& d, std::string_view k, bool v) { d.setBool(k, v); }
};
template <> struct Codec<double> {
    static std::optional<double> read(const UserDefaults& d, std::string_view k) { return d.number(k); }
    static double plain(const UserDefaults& d, std::string_view k) { return d.plainNumber(k); }
    static void write(UserDefaults& d, std::string_view k, double v) { d.setNumber(k, v); }
};
template <> struct Codec<std::int64_t> {
    static std::optional<std::int64_t> read(const UserDefaults& d, std::string_view k) {
        return d.integer(k);
    }
    static void write(UserDefaults& d, std::string_view k, std::int64_t v) { d.setInteger(k, v); }
};
template <> struct Codec<std::string> {
    static std::optional<std::string> read(const UserDefaults& d, std::string_view k) { return d.string(k); }
    static void write(UserDefaults& d, std::string_view k, const std::string& v) { d.setString(k, v); }
};
template <> struct Codec<std::set<std::string>> {
    static std::optional<std::set<std::string>> read(const UserDefaults& d, std::string_view k) {
        auto list = d.stringArray(k);
        if (!list) return std::nullopt;
        return std::set<std::string>(list->begin(), list->end());
    }
    static void write(UserDefaults& d, std::string_view k, const std::set<std::string>& v) {
        d.setStringArray(k, std::vector<std::string>(v.begin(), v.end()));
    }
};
template <> struct Codec<std::map<std::string, std::string>> {
    static std::optional<std::map<std::string, std::string>> read(const UserDefaults& d, std::string_view k) {
        return d.stringMap(k);
    }
    static void write(UserDefaults& d, std::string_view k, const std::map<std::string, std::string>& v) {
        d.setStringMap(k, v);
    }
};

// Enumerations are stored by case name; `parse` turns a stored text into a case (or none).
template <class E, auto parse> struct NameCodec {
    static std::optional<E> read(const UserDefaults& d, std::string_view k) {
        const auto text = d.string(k);
        if (!text) return std::nullopt;
        return std::optional<E>(parse(*text));
    }
    static void write(UserDefaults& d, std::string_view k, E v) { d.setString(k, toString(v)); }
};
template <> struct Codec<core::MarkerColor> : NameCodec<core::MarkerColor, &core::markerColorFromString> {};
template <> struct Codec<core::SortField> : NameCodec<core::SortField, &core::sortFieldFromString> {};
template <>
struct Codec<core::SafeToWipePreset> : NameCodec<core::SafeToWipePreset, &core::safeToWipePresetFromString> {
};
template <>
struct Codec<core::CopyEngine::VerifyMode>
    : NameCodec<core::CopyEngine::VerifyMode, &core::verifyModeFromString> {};
template <>
struct Codec<core::MediaFingerprint::Strategy>
    : NameCodec<core::MediaFingerprint::Strategy, &core::strategyFromString> {};
template <>
struct Codec<core::TranscriberPreference>
    : NameCodec<core::TranscriberPreference, &core::transcriberPreferenceFromString> {};
template <> struct Codec<GridClickSeek> : NameCodec<GridClickSeek, &gridClickSeekFromString> {};
// These three read any text: the unknown ones as their default case.
template <>
struct Codec<ProxyPlaybackMode> : NameCodec<ProxyPlaybackMode, &proxyPlaybackModeFromPersisted> {};
template <> struct Codec<Provider> : NameCodec<Provider, &core::cloudReasonerProviderFromPersisted> {};
core::GridOrientationMode gridOrientationFromText(std::string_view text) {
    return core::gridOrientationModeFromPersisted(text);
}
template <>
struct Codec<core::GridOrientationMode> : NameCodec<core::GridOrientationMode, &gridOrientationFromText> {};

// When a change is written back to the key.
enum class Write {
    always,      // every assignment, also of the value already held
    onChange,    // only when the value differs
    never,       // read only
    byOperation, // only through the member's own operation
};

enum Reaction : unsigned {
    none = 0,
    invalidateFilter = 1,
    playbackSourceOnChange = 2, // advance playbackSourceRevision when the value differs
    clampAssignments = 4,       // an assignment outside `range` stores its clamp instead
    clampWrites = 8,            // the member keeps the value as set (and as read); the key gets its clamp
    displayNameRefresh = 16,    // every set schedules the logged display names
};

template <class T> struct Entry {
    using Value = T;
    T LibraryState::*member;
    Property property;
    std::string_view key;
    Write write = Write::always;
    bool plain = false; // the lenient read: a missing key is false or 0
    std::optional<std::pair<T, T>> range = std::nullopt;
    unsigned reactions = none;
    T (*fallback)() = nullptr; // the default when it is not the member's initial value
};

using AnyEntry =
    std::variant<Entry<bool>, Entry<double>, Entry<std::int64_t>, Entry<std::string>,
                 Entry<std::set<std::string>>, Entry<std::map<std::string, std::string>>,
                 Entry<core::MarkerColor>, Entry<ProxyPlaybackMode>, Entry<GridClickSeek>,
                 Entry<core::SortField>, Entry<core::SafeToWipePreset>, Entry<core::CopyEngine::VerifyMode>,
                 Entry<core::MediaFingerprint::Strategy>, Entry<core::GridOrientationMode>,
                 Entry<core::TranscriberPreference>, Entry<Provider>>;

template <class T> constexpr std::pair<T, T> within(T low, T high) {
    return {low, high};
}

std::string defaultMarkerAuthor() {
    return "@" + core::loginName();
}

constexpr std::string_view kSortFieldKey = "Quillon.sortField";

// Every mirrored preference, in the order the model reads them.
const std::vector<AnyEntry>& entries() {
    using S = LibraryState;
    using P = Property;
    using W = Write;
    static const std::vector<AnyEntry> table = {
        Entry<bool>{.member = &S::drillDown,
                    .property = P::drillDown,
                    .key = "Quillon.drillDown",
                    .reactions = invalidateFilter},
        Entry<std::set<std::string>>{.member = &S::sidebarExpandedPaths,
                                     .property = P::sidebarExpandedPaths,
                                     .key = "Quillon.sidebarExpandedPaths",
                                     .write = W::byOperation},
        Entry<bool>{.member = &S::excludeProxy,
                    .property = P::excludeProxy,
                    .key = "Quillon.excludeProxy",
                    .reactions = invalidateFilter},
        Entry<double>{&S::seekSeconds, P::seekSeconds, "Quillon.seekSeconds"},
        Entry<bool>{&S::seekKeysEnabled, P::seekKeysEnabled, "Quillon.seekKeysEnabled"},
        Entry<bool>{&S::cullKeysEnabled, P::cullKeysEnabled, "Quillon.cullKeysEnabled"},
        Entry<bool>{&S::markerKeysEnabled, P::markerKeysEnabled, "Quillon.markerKeysEnabled"},
        Entry<std::string>{.member = &S::markerAuthor,
                           .property = P::markerAuthor,
                           .key = "Quillon.markerAuthor",
                           .fallback = &defaultMarkerAuthor},
        Entry<core::MarkerColor>{&S::lastUsedMarkerColor, P::lastUsedMarkerColor, "Quillon.lastMarkerColor"},
        Entry<core::MarkerColor>{&S::lastUsedSegmentColor, P::lastUsedSegmentColor,
                                 "Quillon.lastSegmentColor"},
        Entry<ProxyPlaybackMode>{.member = &S::proxyPlaybackMode,
                                 .property = P::proxyPlaybackMode,
                                 .key = "Quillon.proxyPlaybackMode",
                                 .reactions = playbackSourceOnChange},
        Entry<GridClickSeek>{&S::gridClickSeek, P::gridClickSeek, "Quillon.gridClickSeek"},
        Entry<double>{&S::gridClickSeekPercent, P::gridClickSeekPercent, "Quillon.gridClickSeekPercent"},
        Entry<bool>{&S::playOnClick, P::playOnClick, "Quillon.playOnClick"},
        Entry<bool>{&S::defaultDragCopy, P::defaultDragCopy, "Quillon.defaultDragCopy"},
        Entry<bool>{&S::showSampledFrameTicks, P::showSampledFrameTicks, "Quillon.showSampledFrameTicks"},
        Entry<bool>{&S::showSubjectSpans, P::showSubjectSpans, "Quillon.showSubjectSpans"},
        Entry<bool>{.member = &S::showLoggedNames,
                    .property = P::showLoggedNames,
                    .key = "Quillon.showLoggedNames",
                    .plain = true,
                    .reactions = displayNameRefresh},
        Entry<bool>{.member = &S::shareAIToNAS,
                    .property = P::shareAIToNAS,
                    .key = "Quillon.shareAIToNAS",
                    .write = W::never},
        Entry<std::int64_t>{.member = &S::filmstripDensity,
                            .property = P::filmstripDensity,
                            .key = "Quillon.filmstripDensity",
                            .range = within<std::int64_t>(24, 120),
                            .reactions = clampAssignments},
        Entry<bool>{&S::hoverPeekEnabled, P::hoverPeekEnabled, "Quillon.hoverPeekEnabled"},
        Entry<bool>{.member = &S::syncPreferenceEnabled,
                    .property = P::syncPreferenceEnabled,
                    .key = "Quillon.sync.enabled",
                    .write = W::onChange,
                    .plain = true},
        Entry<core::SortField>{.member = &S::sortField,
                               .property = P::sortField,
                               .key = kSortFieldKey,
                               .reactions = invalidateFilter},
        Entry<bool>{.member = &S::sortAscending,
                    .property = P::sortAscending,
                    .key = "Quillon.sortAscending",
                    .reactions = invalidateFilter},
        Entry<bool>{
            .member = &S::autoPlay, .property = P::autoPlay, .key = "Quillon.autoPlay", .plain = true},
        Entry<bool>{.member = &S::muted, .property = P::muted, .key = "Quillon.muted", .plain = true},
        Entry<double>{.member = &S::volume,
                      .property = P::volume,
                      .key = "Quillon.volume",
                      .range = within(0.0, 1.0),
                      .reactions = clampWrites},
        Entry<bool>{.member = &S::loopPlayback,
                    .property = P::loopPlayback,
                    .key = "Quillon.loopPlayback",
                    .plain = true},
        Entry<bool>{&S::deepPreCache, P::deepPreCache, "Quillon.deepPreCache"},
        Entry<bool>{&S::prepareForAIAnalysis, P::prepareForAIAnalysis, "Quillon.prepareForAIAnalysis"},
        Entry<bool>{&S::logViewEnabled, P::logViewEnabled, "Quillon.logViewEnabled"},
        Entry<core::SafeToWipePreset>{&S::safeToWipePreset, P::safeToWipePreset, "Quillon.safeToWipePreset"},
        Entry<core::CopyEngine::VerifyMode>{&S::ingestVerifyMode, P::ingestVerifyMode,
                                            "Quillon.ingestVerifyMode"},
        Entry<bool>{&S::ingestFastLargeMediaVerify, P::ingestFastLargeMediaVerify,
                    "Quillon.ingestFastLargeMediaVerify"},
        Entry<core::MediaFingerprint::Strategy>{&S::fingerprintStrategy, P::fingerprintStrategy,
                                                "Quillon.fingerprintStrategy"},
        Entry<bool>{.member = &S::stagingEnabled,
                    .property = P::stagingEnabled,
                    .key = "Quillon.stagingEnabled",
                    .plain = true},
        Entry<std::string>{&S::stagingPath, P::stagingPath, "Quillon.stagingPath"},
        Entry<bool>{&S::ingestRenameOnCopy, P::ingestRenameOnCopy, "Quillon.ingestRenameOnCopy"},
        Entry<bool>{&S::surgeEvidenceOnIngest, P::surgeEvidenceOnIngest, "Quillon.surgeEvidenceOnIngest"},
        Entry<std::string>{&S::ingestRenameTemplate, P::ingestRenameTemplate, "Quillon.ingestRenameTemplate"},
        Entry<double>{.member = &S::gridThumbSize,
                      .property = P::gridThumbSize,
                      .key = "Quillon.gridThumbSize",
                      .range = within(120.0, 360.0)},
        Entry<core::GridOrientationMode>{&S::gridOrientationMode, P::gridOrientationMode,
                                         core::kGridOrientationPersistenceKey},
        Entry<double>{.member = &S::reelScale,
                      .property = P::reelScale,
                      .key = "Quillon.reelScale",
                      .range = within(60.0, 200.0)},
        Entry<double>{.member = &S::subjectReviewCellSize,
                      .property = P::subjectReviewCellSize,
                      .key = "Quillon.subjectReviewCellSize",
                      .range = within(80.0, 220.0)},
        Entry<double>{.member = &S::metadataPanelHeight,
                      .property = P::metadataPanelHeight,
                      .key = "Quillon.metadataPanelHeight",
                      .range = within(0.0, 900.0)},
        Entry<bool>{&S::autoAI, P::autoAI, "Quillon.autoAI"},
        Entry<bool>{.member = &S::semanticSearchMode,
                    .property = P::semanticSearchMode,
                    .key = "Quillon.semanticSearch",
                    .plain = true},
        Entry<bool>{&S::shareMetadataWithKeelson, P::shareMetadataWithKeelson,
                    "Quillon.shareMetadataWithKeelson"},
        Entry<core::TranscriberPreference>{&S::transcriptionEngine, P::transcriptionEngine,
                                           "Quillon.transcriptionEngine"},
        Entry<bool>{&S::perChannelTranscription, P::perChannelTranscription,
                    "Quillon.perChannelTranscription"},
        Entry<std::string>{.member = &S::activeLogProfileID,
                           .property = P::activeLogProfileID,
                           .key = "logSelector.activeProfileID",
                           .write = W::byOperation},
        Entry<std::map<std::string, std::string>>{&S::embeddingEngineSelections, P::embeddingEngineSelections,
                                                  "Quillon.embeddingEngineSelections"},
        Entry<bool>{.member = &S::cloudReasoning,
                    .property = P::cloudReasoning,
                    .key = "Quillon.cloudReasoning",
                    .plain = true},
        Entry<double>{.member = &S::aiConfidenceFloor,
                      .property = P::aiConfidenceFloor,
                      .key = "Quillon.aiConfidenceFloor",
                      .plain = true},
        Entry<std::string>{&S::localReasonerEndpoint, P::localReasonerEndpoint,
                           "Quillon.localReasonerEndpoint"},
        Entry<std::string>{&S::localReasonerModel, P::localReasonerModel, "Quillon.localReasonerModel"},
        Entry<bool>{&S::keepFramesLocalOnly, P::keepFramesLocalOnly, "Quillon.keepFramesLocalOnly"},
        Entry<Provider>{&S::cloudReasonerProvider, P::cloudReasonerProvider, "Quillon.cloudReasonerProvider"},
        Entry<std::string>{&S::openRouterModel, P::openRouterModel, "Quillon.openRouterModel"},
        Entry<bool>{.member = &S::useAppleFoundationModel,
                    .property = P::useAppleFoundationModel,
                    .key = "Quillon.useAppleFoundationModel",
                    .plain = true},
        Entry<bool>{.member = &S::useBuiltInEngine,
                    .property = P::useBuiltInEngine,
                    .key = "Quillon.useBuiltInEngine",
                    .plain = true},
        Entry<std::string>{&S::builtInEngineModelID, P::builtInEngineModelID, "Quillon.builtInEngineModelID"},
        Entry<std::int64_t>{&S::aiFrameCount, P::aiFrameCount, "Quillon.aiFrameCount"},
        Entry<std::int64_t>{&S::aiFrameCountMax, P::aiFrameCountMax, "Quillon.aiFrameCountMax"},
        Entry<bool>{&S::aiFramesScaleWithDuration, P::aiFramesScaleWithDuration,
                    core::AIFrameDefaultsStamp::scaleWithDurationKey},
        Entry<double>{&S::aiFrameSecondsPerFrame, P::aiFrameSecondsPerFrame,
                      core::AIFrameDefaultsStamp::secondsPerFrameKey},
        Entry<bool>{&S::aiSharpFrameSelection, P::aiSharpFrameSelection, "Quillon.aiSharpFrameSelection"},
        Entry<std::int64_t>{&S::aiModelImageLimit, P::aiModelImageLimit,
                            core::AIFrameDefaultsStamp::imageLimitKey},
        Entry<double>{&S::aiFrameMaxDim, P::aiFrameMaxDim, "Quillon.aiFrameMaxDim"},
        Entry<std::int64_t>{&S::aiMaxTokens, P::aiMaxTokens, "Quillon.aiMaxTokens"},
        Entry<std::int64_t>{&S::aiModelContextLength, P::aiModelContextLength,
                            "Quillon.aiModelContextLength"},
        Entry<std::string>{&S::aiModelArch, P::aiModelArch, "Quillon.aiModelArch"},
        Entry<std::string>{&S::aiResponseFormatRaw, P::aiResponseFormatRaw, "Quillon.aiResponseFormatRaw"},
        Entry<std::int64_t>{&S::aiRequestTimeout, P::aiRequestTimeout, "Quillon.aiRequestTimeout"},
        Entry<bool>{&S::aiSendOCREvidence, P::aiSendOCREvidence, "Quillon.aiSendOCREvidence"},
        Entry<bool>{&S::aiSendTranscriptEvidence, P::aiSendTranscriptEvidence,
                    "Quillon.aiSendTranscriptEvidence"},
        Entry<bool>{&S::requireTranscriptBeforeAISend, P::requireTranscriptBeforeAISend,
                    "Quillon.requireTranscriptBeforeAISend"},
        Entry<bool>{&S::aiSendJerseyEvidence, P::aiSendJerseyEvidence, "Quillon.aiSendJerseyEvidence"},
        Entry<std::string>{&S::jerseyDetectionModeRaw, P::jerseyDetectionModeRaw,
                           "Quillon.jerseyDetectionMode"},
        Entry<bool>{&S::aiSendFilenameEvidence, P::aiSendFilenameEvidence, "Quillon.aiSendFilenameEvidence"},
        Entry<bool>{&S::aiCloudScreenText, P::aiCloudScreenText, "Quillon.aiCloudScreenText"},
        Entry<bool>{&S::aiAgenticLoop, P::aiAgenticLoop, "Quillon.aiAgenticLoop"},
        Entry<bool>{&S::aiReextractOCRBeforeSend, P::aiReextractOCRBeforeSend,
                    "Quillon.aiReextractOCRBeforeSend"},
        Entry<bool>{&S::aiReextractTranscriptBeforeSend, P::aiReextractTranscriptBeforeSend,
                    "Quillon.aiReextractTranscriptBeforeSend"},
    };
    return table;
}

template <class T> const Entry<T>& require(T LibraryState::*member) {
    for (const auto& any : entries()) {
        if (const auto* entry = std::get_if<Entry<T>>(&any); entry && entry->member == member) return *entry;
    }
    throw std::invalid_argument("not a preference of the library model");
}

template <class T> T clamped(const Entry<T>& entry, T value) {
    if constexpr (std::is_arithmetic_v<T>) {
        if (entry.range) return std::clamp(value, entry.range->first, entry.range->second);
    }
    return value;
}

template <class T> T readEntry(const Entry<T>& entry, const UserDefaults& defaults) {
    if constexpr (requires { Codec<T>::plain(defaults, entry.key); }) {
        if (entry.plain) return Codec<T>::plain(defaults, entry.key);
    }
    if (auto stored = Codec<T>::read(defaults, entry.key))
        return entry.reactions & clampWrites ? std::move(*stored) : clamped(entry, std::move(*stored));
    if (entry.fallback) return entry.fallback();
    static const LibraryState initial;
    return initial.*entry.member;
}

} // namespace

void LibraryViewModelPreferences::readAll() {
    auto& state = model_.mutableState();
    const auto& defaults = model_.services().defaults;
    for (const auto& any : entries()) {
        std::visit([&](const auto& entry) { state.*entry.member = readEntry(entry, defaults); }, any);
    }
    state.hasExplicitSortChoice = defaults.string(kSortFieldKey).has_value();
}

template <class Entry>
void LibraryViewModelPreferences::assign(const Entry& entry, typename Entry::Value value) {
    using T = typename Entry::Value;
    if (entry.reactions & clampAssignments) value = clamped(entry, std::move(value));
    const bool differs = !(model_.state().*entry.member == value);
    model_.assign(entry.member, std::move(value), entry.property);
    const T& stored = model_.state().*entry.member;
    if (entry.write == Write::always || entry.write == Write::byOperation ||
        (entry.write == Write::onChange && differs)) {
        Codec<T>::write(model_.services().defaults, entry.key,
                        entry.reactions & clampWrites ? clamped(entry, stored) : stored);
    }
    if (entry.reactions & invalidateFilter) model_.filter().invalidateFilter(entry.key);
    if ((entry.reactions & playbackSourceOnChange) && differs)
        model_.bump(&LibraryState::playbackSourceRevision, Property::playbackSourceRevision);
    if (entry.reactions & displayNameRefresh) model_.annotations().scheduleDisplayNameRefresh();
}

template <class T>
void LibraryViewModelPreferences::set(T LibraryState::*member, std::type_identity_t<T> value) {
    const auto& entry = require(member);
    if (entry.write == Write::byOperation)
        throw std::invalid_argument("this preference changes only through its own operation");
    assign(entry, std::move(value));
}

void LibraryViewModelPreferences::setSidebarExpanded(const std::filesystem::path& path, bool expanded) {
    auto rows = model_.state().sidebarExpandedPaths;
    const auto key = index::standardizedPath(path);
    if (expanded) {
        rows.insert(key);
    } else {
        rows.erase(key);
    }
    assign(require(&LibraryState::sidebarExpandedPaths), std::move(rows));
}

void LibraryViewModelPreferences::setActiveLogProfile(std::string profileID) {
    assign(require(&LibraryState::activeLogProfileID), std::move(profileID));
    model_.bump(&LibraryState::profilesRevision, Property::profilesRevision);
}

void LibraryViewModelPreferences::applyAIFrameDefaultsStampIfNeeded(
    const std::vector<std::string>& keysBeforeLaunch) {
    core::AIFrameDefaultsStamp::applyIfNeeded(
        model_.services().defaults, keysBeforeLaunch,
        {[this](bool value) { set(&LibraryState::aiFramesScaleWithDuration, value); },
         [this](std::int64_t value) { set(&LibraryState::aiModelImageLimit, value); },
         [this](double value) { set(&LibraryState::aiFrameSecondsPerFrame, value); }});
}

#define QUILLON_PREFERENCE_TYPE(T)                                                                           \
    template void LibraryViewModelPreferences::set<T>(T LibraryState::*, std::type_identity_t<T>);
QUILLON_PREFERENCE_TYPE(bool)
QUILLON_PREFERENCE_TYPE(double)
QUILLON_PREFERENCE_TYPE(std::int64_t)
QUILLON_PREFERENCE_TYPE(std::string)
QUILLON_PREFERENCE_TYPE(std::set<std::string>)
QUILLON_PREFERENCE_TYPE(StringMap)
QUILLON_PREFERENCE_TYPE(core::MarkerColor)
QUILLON_PREFERENCE_TYPE(ProxyPlaybackMode)
QUILLON_PREFERENCE_TYPE(GridClickSeek)
QUILLON_PREFERENCE_TYPE(core::SortField)
QUILLON_PREFERENCE_TYPE(core::SafeToWipePreset)
QUILLON_PREFERENCE_TYPE(core::CopyEngine::VerifyMode)
QUILLON_PREFERENCE_TYPE(core::MediaFingerprint::Strategy)
QUILLON_PREFERENCE_TYPE(core::GridOrientationMode)
QUILLON_PREFERENCE_TYPE(core::TranscriberPreference)
QUILLON_PREFERENCE_TYPE(Provider)
#undef QUILLON_PREFERENCE_TYPE

} // namespace quillon::app
