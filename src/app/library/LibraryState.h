#pragma once

#include "app/library/BatchConfirmOutcome.h"
#include "app/library/BatchUndoItem.h"
#include "app/library/DroppedAISuggestion.h"
#include "app/library/KeyFlash.h"
#include "app/library/LibraryTasks.h"
#include "app/library/LibraryTypes.h"
#include "app/library/LogFieldsReadBatch.h"
#include "app/library/PaletteSwitchNotice.h"
#include "app/library/FindSubjectsRequest.h"
#include "app/library/LogFormatGatePrompt.h"
#include "app/library/ProjectGatePrompt.h"
#include "app/library/ProjectRecallStatus.h"
#include "app/library/ReelRailData.h"
#include "app/library/SmartBinEditor.h"
#include "app/library/StoryboardTarget.h"
#include "app/library/SubjectExamplePrompt.h"
#include "app/library/SubjectReviewState.h"
#include "core/common/AssetID.h"
#include "core/library/AppMode.h"
#include "core/library/BucketReadPolicy.h"
#include "core/library/FieldWriteDurability.h"
#include "core/library/GridOrientationMode.h"
#include "core/library/SmartCollection.h"
#include "core/library/SortField.h"
#include "core/media/DerivativeOrigin.h"
#include "core/media/PlaybackDecisionRing.h"
#include "core/media/ImageMetadata.h"
#include "core/media/DeepMediaInfo.h"
#include "core/media/LogFormat.h"
#include "core/media/MediaAsset.h"
#include "core/media/MediaFingerprint.h"
#include "core/media/MediaKind.h"
#include "core/media/VideoMetadata.h"
#include "core/media/WaveformAsset.h"
#include "core/multicam/MulticamStack.h"
#include "core/offload/CopyEngine.h"
#include "core/offload/SafeToWipePreset.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/TagStampConfirmation.h"
#include "core/platform/PathKeySet.h"
#include "core/projects/ClipProject.h"
#include "core/projects/OrderStaleness.h"
#include "core/projects/ProjectHome.h"
#include "core/projects/ProjectPresenceSummary.h"
#include "core/projects/ProjectRowStore.h"
#include "core/projects/VaultManifest.h"
#include "core/reels/ReelMap.h"
#include "core/rename/RenameTemplate.h"
#include "core/subjects/Entity.h"
#include "core/subjects/FaceClusterSummary.h"
#include "core/suggestions/LocalReasonerPolicy.h"
#include "core/suggestions/ReasoningCacheKey.h"
#include "core/timeline/KeystoneVerdict.h"
#include "core/timeline/MarkerColor.h"
#include "core/transcription/TranscriberPreference.h"
#include "index/logging/LogKeyEngine.h"
#include "index/tables/media/FrameAnalysisRow.h"
#include "index/tables/media/LogDetectionRow.h"
#include "index/tables/people/NumberedSubjectRow.h"
#include "index/tables/timeline/VirtualClipRow.h"
#include "sidecar/format/AestheticsObservation.h"
#include "sidecar/format/ClipReasoning.h"
#include "sidecar/format/Marker.h"
#include "sidecar/format/Reframe.h"
#include "sidecar/format/Segment.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon::core {
class KeelsonModel;
}

namespace quillon::index {
class Database;
}

namespace quillon::app {

class PaletteCapture;
class PlayerControl;

using AssetIDSet = std::unordered_set<core::AssetID>;

// The stored state of the library model. Read it anywhere on the main thread through
// LibraryViewModel::state(); tracked members change only through LibraryViewModel::assign() (or the
// core's setters named beside them), which notifies views when the value differs.
struct LibraryState {
    // Loads (tracked unless noted).
    std::int64_t loadGeneration = 0;
    std::int64_t precacheGeneration = 0;
    LoadState loadState;
    std::vector<std::filesystem::path> roots;
    bool isIngesting = false; // untracked

    // The grid. `assets` changes through setAssets(); `assetByID` follows it.
    std::vector<core::MediaAsset> assets;
    std::unordered_map<core::AssetID, core::MediaAsset> assetByID; // untracked
    std::int64_t assetsGeneration = 0;
    bool assetsDidSetSkipRebuildOnce = false; // untracked
    std::map<core::MediaKind, std::int64_t> kindCounts;
    std::vector<core::MediaKind> availableKinds;
    bool scanOrderHold = false;

    // Selection.
    std::optional<core::AssetID> selection;
    AssetIDSet selectedAssets;
    std::optional<core::AssetID> selectionAnchor;
    std::optional<std::filesystem::path> selectedFolder;
    SelectionWriteReason selectionWriteReason = SelectionWriteReason::command; // untracked
    // The reason that holds for every selection write while one operation runs (untracked).
    std::optional<SelectionWriteReason> stickySelectionReason;
    // Where the clip about to be selected opens, 0 to 1; the preview takes it when it loads (untracked).
    std::optional<double> pendingSeekFraction;
    AssetIDSet visibleAssetIDs;
    // Advanced by every operation that wants the primary clip brought into view.
    std::int64_t gridScrollTick = 0;
    // Pre-cache bookkeeping of the visible clips (untracked): since when each is visible, which were
    // submitted, which wait to be demoted.
    std::unordered_map<core::AssetID, std::chrono::steady_clock::time_point> visibleSince;
    AssetIDSet visibleSetSubmitted;
    AssetIDSet visibleSetDemotePending;

    // Browse filter and its cached result (valid while its version equals filterVersion).
    std::optional<core::MediaKind> kindFilter;
    std::string searchText;
    std::optional<AssetIDSet> searchHits;
    std::int64_t filterVersion = 0;
    std::optional<std::vector<core::MediaAsset>> cachedFiltered; // untracked
    std::int64_t cachedFilterVersion = -1;                       // untracked
    std::optional<AssetIDSet> cachedFilteredIDSet;               // untracked
    std::int64_t cachedFilteredIDSetVersion = -1;                // untracked
    bool showingRecycleBin = false;
    bool showingRejectedClips = false;
    // The loaded clips flagged rejected, in grid order, for the rejected-clips view.
    std::vector<core::AssetID> rejectedClips;
    bool safeMode = false;
    bool showRecoveryBanner = false;
    bool onboardingWantsProVideoCheck = false;
    // Main window: a mode another part asks the window to show (the window takes it and clears it), and
    // the notices it shows while they hold a value.
    std::optional<core::AppMode> requestedTab;
    std::optional<std::string> subjectLinkNotice;
    std::optional<std::string> dropNotice;
    std::optional<PaletteSwitchNotice> paletteSwitchNotice;
    // Main window sheets: each is shown while its request holds a value (or is true); closing the sheet
    // clears it.
    bool showDuplicateSetup = false;
    std::optional<LogFormatGatePrompt> logFormatGatePrompt;
    // The caller waiting for the answer to logFormatGatePrompt; present exactly while it waits (untracked).
    std::function<void(const core::LogFormatGate::Choice&)> logFormatGateContinuation;
    std::optional<std::string> briefEditorProjectID;
    std::optional<StoryboardTarget> storyboardTarget;
    std::optional<SubjectReviewState> subjectReview;

    // Playback decisions: the last one per clip and the most recent ones, newest first.
    std::unordered_map<core::AssetID, core::PlaybackDecision> playbackDecisionByAsset;
    core::PlaybackDecisionRing playbackDecisionRing{100};
    bool playbackDecisionsHydrationAttempted = false; // untracked
    bool playbackDecisionsRestoredFromDisk = false;

    // Grid decorations read from the index.
    std::unordered_map<core::AssetID, std::int64_t> ratingByAsset;
    std::unordered_map<core::AssetID, std::int64_t> reviewFlagByAsset;
    std::unordered_map<core::AssetID, sidecar::Reframe> reframeByAsset;
    std::unordered_map<core::AssetID, std::string> logOverrideByAsset;
    // The format each clip's colour correction uses, and whether it came from the pixel measurement.
    std::unordered_map<core::AssetID, core::LogFormat> logFormatByAsset;
    std::unordered_map<core::AssetID, bool> logApproximatedByAsset;
    std::int64_t logCorrectionRevision = 0;
    std::unordered_map<core::AssetID, index::LogDetectionRow> logDetectionByAsset;
    std::set<core::AssetID> loggedAssetIDs;
    // The logged display name of each clip that has one.
    std::unordered_map<core::AssetID, std::string> displayNameByAssetID;
    std::set<core::AssetID> userAnnotatedAssetIDs;
    std::int64_t tagsRevision = 0;
    // Advances when AI results (screen text, replayed replies) were written for views to re-read.
    std::int64_t aiResultsRevision = 0;

    // Session caches filled from the index once it is open.
    std::vector<core::VaultManifest::Roster> rosters;
    std::map<std::string, core::MulticamStack> multicamStacksByID;
    // Edited-master verdicts of the open index's clips; clips of equal content share one.
    std::unordered_map<core::AssetID, core::KeystoneVerdict> keystoneVerdictByAsset;
    // The ffmpeg version word that scene-detection tokens carry, asked once per run (untracked).
    std::optional<std::string> sceneDetectFFmpegVersionCache;
    std::unordered_map<core::AssetID, core::VideoMetadata> videoMetadataByAsset;
    std::unordered_map<core::AssetID, core::ImageMetadata> imageMetadataByAsset;
    // The most prominent jersey number of each clip.
    std::unordered_map<core::AssetID, index::NumberedSubjectRow> topJerseyByAsset;
    std::unordered_map<core::AssetID, index::FrameAnalysisRow> frameAnalysisByAsset;
    std::unordered_map<core::AssetID, sidecar::AestheticsObservation> aestheticsByAsset;
    // Start timecode in milliseconds.
    std::unordered_map<core::AssetID, std::int64_t> timecodeMsByAsset;
    // The people (face clusters) of the primary index, and the counter people views redraw on.
    std::vector<core::FaceClusterSummary> peopleClusters;
    std::int64_t peopleRevision = 0;

    // Index handles and routing. `database` is the primary index of the open roots.
    std::shared_ptr<index::Database> database;
    // The index the search engine of the open volume runs over; none until one is adopted.
    std::shared_ptr<index::Database> searchEngine;
    // Per volume path, the index each volume's search engine runs over, and the handles opened only
    // for those engines (untracked).
    std::map<std::string, std::shared_ptr<index::Database>> searchEngineByVolume;
    std::map<std::string, std::shared_ptr<index::Database>> searchEngineSideHandles;
    core::BucketReadPolicy::RecordedVolumes materializedMemberVolume; // untracked
    AssetIDSet offlineAssetIDs;
    // Clips with a pending match for the focused subject, and clips with AI suggestions to review.
    AssetIDSet pendingSubjectAssetIDs;
    AssetIDSet suggestedPendingIDs;
    // Bumped when the derivative caches are cleared, so that views reload their pictures.
    std::int64_t derivativeCacheEpoch = 0;
    AssetIDSet writeTargetSeededIDs; // untracked

    // Pinned sidebar folders; pinnedPathKeys follows pinnedFolders.
    std::vector<std::filesystem::path> pinnedFolders;
    core::PathKeySet pinnedPathKeys;

    // Projects. `projects` (by id) changes are told through projectsRevision.
    std::map<std::string, core::ClipProject> projects;
    std::optional<std::string> activeProjectID;
    core::ProjectRowStore projectRows; // untracked: the open project's member rows
    std::optional<ProjectGatePrompt> projectGatePrompt;
    std::optional<SmartBinEditor> smartBinEditor;
    // Requests the main window answers with its find-subjects sheet and reset confirmations.
    std::optional<FindSubjectsRequest> findSubjectsRequest;
    std::optional<std::vector<core::AssetID>> pendingAIResetIDs;
    std::optional<std::vector<core::AssetID>> pendingABResetIDs;
    AssetIDSet projectMaterializedAssetIDs;
    AssetIDSet binMaterializedAssetIDs;
    std::unordered_set<std::string> binnedOriginalPaths;
    AssetIDSet rejectMaterializedAssetIDs;
    AssetIDSet smartBinMaterializedAssetIDs;
    std::int64_t projectsRevision = 0;
    std::int64_t projectRecallToken = 0; // untracked
    std::optional<std::string> focusedMulticamStackID;
    std::optional<AssetIDSet> focusedKeystoneEditedIDs;
    // Where each project's file lives, and the folders known to hold project files by standardized
    // path (untracked).
    std::map<std::string, core::ProjectHome> projectHomeByID;
    std::map<std::string, std::filesystem::path> knownProjectRoots;
    // The projects selected in the sidebar, the active one first; more than one shows their clips together.
    std::vector<std::string> projectSelection;
    // Smart bin id to the clips its query matched in the last evaluation here; no entry: not evaluated.
    std::unordered_map<std::string, std::int64_t> smartBinCounts;
    // The finding of the opening project's members; absent when none is shown.
    std::optional<ProjectRecallStatus> projectRecall;
    // The member presence last recorded per project id.
    std::map<std::string, core::ProjectPresenceSummary> projectPresenceByID;
    // Normalised root paths of project homes that did not answer when last checked.
    std::set<std::string> offlineProjectRootPaths;
    // The project whose AI digest is being made; at most one at a time.
    std::optional<std::string> projectDigestRunningID;
    // Advances whenever AI reasoning results are stored, restored or replayed.
    std::int64_t suggestionsRevision = 0;

    // Derivatives: where each derivative of a clip came from (by kind), told through derivationsRevision,
    // which also advances when a derivation edge was recorded. `keelson`: the shared-storage model,
    // absent until wired (untracked).
    std::unordered_map<core::AssetID, std::map<std::string, core::DerivativeOrigin>> derivativeProvenance;
    std::int64_t derivationsRevision = 0;
    std::weak_ptr<core::KeelsonModel> keelson;
    // Shared-storage assertions (untracked): the clips whose assertions were read this run, and how many
    // consumptions now hold pushes back.
    std::set<core::AssetID> consumedAssertions;
    std::int64_t assertionPushSuppression = 0;

    // Clip structure.
    std::unordered_map<core::AssetID, index::VirtualClipRow> virtualClipByID;

    // The reel: the filtered clips end to end in capture order, with their rails, built for the key of
    // filterVersion and the four counters below (reelDataBuiltForVersion, untracked).
    std::int64_t markersRevision = 0;
    std::int64_t segmentsRevision = 0;
    std::int64_t subjectsRevision = 0;
    std::int64_t subjectSpansRevision = 0;
    core::ReelMap reelMap;
    ReelRailData reelRailData;
    bool reelDataRebuilding = false;
    std::optional<std::string> reelDataBuiltForVersion;

    // Content keys of the open clips (untracked).
    std::unordered_map<std::string, core::AssetID> assetIDByContentKey;
    std::unordered_map<core::AssetID, std::string> contentKeyByAssetID;
    std::unordered_map<std::string, core::AssetID> assetIDByPath;

    // Index files the AI reply journal was replayed into during this run (untracked).
    std::set<std::string> aiJournalReplayedIndexPaths;

    // The one-line status text, cleared 4 s after the latest text.
    std::string aestheticsStatus;
    // Status lines of the similarity-indexing and people-scan passes; absent when idle.
    std::optional<std::string> similarityStatus;
    std::optional<std::string> peopleScanStatus;

    // Status lines and toggles of the main window (tracked).
    // A counter whose every change toggles the filter panel.
    std::int64_t requestedFilterPanelToggle = 0;
    std::optional<std::string> subjectReviewBatchStatus;
    bool isSearching = false;
    // Whether the grid order no longer reflects the data it was sorted by.
    core::OrderStaleness orderStaleness;
    // Markers and segments per clip, as the index holds them (tracked).
    std::unordered_map<core::AssetID, std::vector<sidecar::Marker>> markersByAsset;
    std::unordered_map<core::AssetID, std::vector<sidecar::Segment>> segmentsByAsset;
    // AI values dropped per clip because their field did not offer them (tracked).
    std::unordered_map<core::AssetID, std::vector<DroppedAISuggestion>> aiDroppedByAsset;

    // Keyboard logging. `keyFlash` takes the next keyFlashSeq each time one is raised.
    std::optional<ShownKeyFlash> keyFlash;
    std::int64_t keyFlashSeq = 0; // untracked
    std::string lastPaletteKeyOutcome; // untracked
    // Stamp batches: the number of the last one opened and the fields each open batch wrote (untracked).
    std::int64_t stampBatchSeq = 0;
    std::map<std::int64_t, std::vector<core::StampedField>> stampBatches;
    struct SegmentIn {
        core::AssetID asset;
        std::int64_t tMs = 0;
        bool operator==(const SegmentIn&) const = default;
    };
    std::optional<SegmentIn> pendingSegmentIn;
    // The marker or segment whose editor should open; the views clear them.
    std::optional<std::string> pendingEditMarkerID;
    std::optional<std::string> pendingEditSegmentID;
    // Distinct non-empty authors of the primary index's live markers and segments, ascending.
    std::vector<std::string> markerAuthorSuggestions;
    bool subjectMarkModeActive = false;
    bool browsePaletteCaptureActive = false;         // untracked
    bool logCardCaptureActive = false;               // untracked
    std::weak_ptr<PlayerControl> activePlayer;       // untracked
    std::weak_ptr<PaletteCapture> activePaletteCapture; // untracked

    // Preferences: read once when the model is built, then the truth; every change goes through
    // LibraryViewModelPreferences::set(), which writes it back to its key. All tracked; the initial
    // values here are the defaults used for a missing key.
    bool drillDown = true;
    std::set<std::string> sidebarExpandedPaths; // written by setSidebarExpanded()
    bool excludeProxy = false;
    double seekSeconds = 10;
    bool seekKeysEnabled = true;
    bool cullKeysEnabled = true;
    bool markerKeysEnabled = true;
    std::string markerAuthor; // the default is "@" and the login name
    core::MarkerColor lastUsedMarkerColor = core::MarkerColor::green;
    core::MarkerColor lastUsedSegmentColor = core::MarkerColor::green;
    ProxyPlaybackMode proxyPlaybackMode = ProxyPlaybackMode::preferProxy;
    GridClickSeek gridClickSeek = GridClickSeek::hovered;
    double gridClickSeekPercent = 0.1;
    bool playOnClick = true;
    bool defaultDragCopy = false;
    bool showSampledFrameTicks = false;
    bool showSubjectSpans = true;
    bool showLoggedNames = false;
    bool shareAIToNAS = true; // read only
    std::int64_t filmstripDensity = 40;
    bool hoverPeekEnabled = false;
    bool syncPreferenceEnabled = false;
    core::SortField sortField = core::SortField::name;
    bool sortAscending = true;
    bool autoPlay = false;
    bool muted = false;
    double volume = 1.0;
    bool loopPlayback = false;
    bool deepPreCache = false;
    bool prepareForAIAnalysis = false;
    bool logViewEnabled = true;
    core::SafeToWipePreset safeToWipePreset = core::SafeToWipePreset::twoDestinations;
    core::CopyEngine::VerifyMode ingestVerifyMode = core::CopyEngine::VerifyMode::sourceAndDestination;
    bool ingestFastLargeMediaVerify = false;
    core::MediaFingerprint::Strategy fingerprintStrategy = core::MediaFingerprint::Strategy::beginMiddleEnd;
    bool stagingEnabled = false;
    std::string stagingPath;
    bool ingestRenameOnCopy = false;
    bool surgeEvidenceOnIngest = true;
    std::string ingestRenameTemplate{core::RenameTemplate::defaultTemplate};
    double gridThumbSize = 180;
    core::GridOrientationMode gridOrientationMode = core::GridOrientationMode::auto_;
    double reelScale = 100;
    double subjectReviewCellSize = 120;
    double metadataPanelHeight = 300;
    bool autoAI = true;
    bool semanticSearchMode = false;
    bool shareMetadataWithKeelson = true;
    core::TranscriberPreference transcriptionEngine = core::TranscriberPreference::whisperCpp;
    bool perChannelTranscription = false;
    std::string activeLogProfileID = "sports"; // written by setActiveLogProfile()
    std::map<std::string, std::string> embeddingEngineSelections;
    bool cloudReasoning = false;
    double aiConfidenceFloor = 0;
    std::string localReasonerEndpoint;
    std::string localReasonerModel;
    bool keepFramesLocalOnly = true;
    core::LocalReasonerPolicy::CloudReasonerProviderChoice cloudReasonerProvider =
        core::LocalReasonerPolicy::CloudReasonerProviderChoice::openAI;
    std::string openRouterModel;
    bool useAppleFoundationModel = false;
    bool useBuiltInEngine = false;
    std::string builtInEngineModelID = "qwen2.5-vl-7b-instruct-q4_k_m"; // the download catalogue's default
    std::int64_t aiFrameCount = 20;
    std::int64_t aiFrameCountMax = 60;
    bool aiFramesScaleWithDuration = true;
    double aiFrameSecondsPerFrame = 2.5;
    bool aiSharpFrameSelection = true;
    std::int64_t aiModelImageLimit = 12;
    double aiFrameMaxDim = 768;
    std::int64_t aiMaxTokens = 4000;
    std::int64_t aiModelContextLength = 0;
    std::string aiModelArch;
    std::string aiResponseFormatRaw = "auto";
    std::int64_t aiRequestTimeout = 240; // seconds
    bool aiSendOCREvidence = true;
    bool aiSendTranscriptEvidence = true;
    bool requireTranscriptBeforeAISend = true;
    bool aiSendJerseyEvidence = true;
    std::string jerseyDetectionModeRaw = "never";
    bool aiSendFilenameEvidence = true;
    bool aiCloudScreenText = true;
    bool aiAgenticLoop = false;
    bool aiReextractOCRBeforeSend = false;
    bool aiReextractTranscriptBeforeSend = false;
    // Kept by the smart-collection store under its own key; copied from it when the model is built.
    std::vector<core::SmartCollection> smartCollections;
    // Whether "Quillon.sortField" held a text when the model was built (untracked).
    bool hasExplicitSortChoice = false;
    // Revisions that preference changes advance.
    std::int64_t playbackSourceRevision = 0;
    std::int64_t profilesRevision = 0;
    // The loaded logging profiles, told through profilesRevision.
    std::vector<core::LogSelectorProfile> logProfiles;

    // Mirrors of the sidecar write-through: clips waiting for their quiet period or a retry, and the
    // clips it gave up on.
    std::int64_t sidecarWriteBackPending = 0;
    std::vector<core::FieldWriteDurability::StrandedWrite> strandedSidecarWrites;

    // Subject field writes: span re-derivations still to run ("<entity id lower case>|<clip id>", untracked),
    // the worker that drains them (untracked), the pending request to mark an example of a subject, the
    // subject a marking adds an example to, and the clips with confirmed subject links.
    std::set<std::string> pendingSpanRederives;
    std::optional<LibraryTasks::Handle> spanRederiveTask;
    std::optional<SubjectExamplePrompt> subjectExamplePrompt;
    std::optional<core::Entity> subjectMarkPrefill;
    AssetIDSet assetsWithConfirmedSubjects;
    // Deep probe facts per clip; the log verdicts read their colour description and tags.
    std::unordered_map<core::AssetID, core::DeepMediaInfo> deepMetadataByAsset;

    // Observer of an index-first open; none by default (untracked).
    std::function<void(const IndexFirstEvent&)> indexFirstProbe;

    // The log-field views' last read per clip and palette; plain state, changing it redraws nothing
    // (untracked).
    std::map<LogInspectorCacheKey, LogInspectorBatch> logInspectorCache;
    // AI reasoning held in memory for this launch, and the provider that produced each (untracked).
    std::map<core::ReasoningCacheKey, sidecar::ClipReasoning> reasoningCache;
    std::map<core::ReasoningCacheKey, std::optional<std::string>> reasoningProviderByAsset;
    // Batch confirmation of suggestions: the last outcome (until dismissed), whether one runs, and the
    // undo records, oldest first (untracked), with their count (tracked).
    std::optional<BatchConfirmOutcome> lastBatchConfirm;
    bool confirmingSelection = false;
    std::vector<BatchUndoItem> batchUndo;
    std::int64_t batchUndoCount = 0;

    // The palette field the log card should scroll to (the card clears it), and the code entry being
    // typed on the card.
    std::optional<std::string> pendingFieldFocusKey;
    std::optional<index::LogKeyEngine::CodeEntry> logCodeEntry;
    // Waveforms: those in memory, the clips whose waveform is being produced, those whose production failed.
    std::unordered_map<core::AssetID, core::WaveformAsset> waveformByAsset;
    AssetIDSet waveformPending;
    AssetIDSet waveformFailedByAsset;
};

} // namespace quillon::app
