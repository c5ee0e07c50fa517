#pragma once

#include "app/library/LibraryState.h"
#include "app/library/LibraryTasks.h"
#include "core/jobs/ActivityCenter.h"
#include "core/jobs/AssetJobEngine.h"
#include "core/scan/VolumeHealthTracker.h"
#include "core/library/SmartCollectionStore.h"
#include "core/precache/PrecacheCoordinator.h"
#include "index/tables/logging/TagVocabulary.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace quillon::core {
class UserDefaults;
class VolumeLocator;
} // namespace quillon::core

namespace quillon::app {

class Diagnostics;
class LibraryViewModelAIJournal;
class LibraryViewModelAnnotations;
class LibraryViewModelAssertions;
class LibraryViewModelBatchConfirm;
class LibraryViewModelConsolidation;
class LibraryViewModelContentKeys;
class LibraryViewModelDerivations;
class LibraryViewModelPlaybackDecisions;
class LibraryViewModelPlayhead;
class LibraryViewModelEditorial;
class LibraryViewModelFieldWrites;
class LibraryViewModelFilter;
class LibraryViewModelFirstPaint;
class LibraryViewModelIndexOpen;
class LibraryViewModelKeyboard;
class LibraryViewModelLocations;
class LibraryViewModelLogColour;
class LibraryViewModelMetadata;
class LibraryViewModelNotices;
class LibraryViewModelOpening;
class LibraryViewModelPaletteOptions;
class LibraryViewModelPeople;
class LibraryViewModelPrecacheDemand;
class LibraryViewModelPreferences;
class LibraryViewModelProjectMembers;
class LibraryViewModelProjectScope;
class LibraryViewModelProjectSync;
class LibraryViewModelProjects;
class LibraryViewModelPrompts;
class LibraryViewModelReasoning;
class LibraryViewModelReelData;
class LibraryViewModelReframe;
class LibraryViewModelRouting;
class LibraryViewModelScan;
class LibraryViewModelSelection;
class LibraryViewModelSessionCaches;
class LibraryViewModelSidecarIngest;
class LibraryViewModelSidecarWrites;
class LibraryViewModelSubjectLinks;
class LibraryViewModelSubjectMarking;
class LibraryViewModelSubjectWrites;
class LibraryViewModelUnmount;
class LibraryViewModelVaultManifest;
class LibraryViewModelVirtualClips;
class LibraryViewModelLogFieldsCache;
class LibraryViewModelWaveforms;
class LibraryViewModelManifests;
class SidecarWriteThrough;

// The one model of the library window, on the Qt main thread. The core owns the state (LibraryState),
// tells views what changed, runs the model's asynchronous work (tasks()) and holds one object per
// feature, each keeping the operations of its feature: model.opening().loadRoots(...).
class LibraryViewModel : public QObject {
    Q_OBJECT

public:
    // Tracked members of LibraryState, as views observe them.
    enum class Property {
        loadGeneration,
        precacheGeneration,
        loadState,
        roots,
        assets,
        kindCounts,
        availableKinds,
        scanOrderHold,
        selection,
        selectedAssets,
        selectionAnchor,
        selectedFolder,
        visibleAssetIDs,
        gridScrollTick,
        searchHits,
        filterVersion,
        showingRecycleBin,
        showingRejectedClips,
        rejectedClips,
        showRecoveryBanner,
        safeMode,
        onboardingWantsProVideoCheck,
        playbackDecisionByAsset,
        playbackDecisionRing,
        playbackDecisionsRestoredFromDisk,
        requestedTab,
        subjectLinkNotice,
        dropNotice,
        paletteSwitchNotice,
        showDuplicateSetup,
        logFormatGatePrompt,
        briefEditorProjectID,
        storyboardTarget,
        subjectReview,
        volumeHealth, // the volume health tracker's degraded set changed
        ratingByAsset,
        reviewFlagByAsset,
        reframeByAsset,
        logOverrideByAsset,
        logFormatByAsset,
        logApproximatedByAsset,
        logCorrectionRevision,
        logDetectionByAsset,
        loggedAssetIDs,
        displayNameByAssetID,
        userAnnotatedAssetIDs,
        tagsRevision,
        aiResultsRevision,
        rosters,
        multicamStacksByID,
        keystoneVerdictByAsset,
        videoMetadataByAsset,
        imageMetadataByAsset,
        topJerseyByAsset,
        frameAnalysisByAsset,
        aestheticsByAsset,
        timecodeMsByAsset,
        peopleClusters,
        peopleRevision,
        database,
        searchEngine,
        offlineAssetIDs,
        pendingSubjectAssetIDs,
        suggestedPendingIDs,
        derivativeCacheEpoch,
        pinnedFolders,
        pinnedPathKeys,
        activeProjectID,
        projectGatePrompt,
        smartBinEditor,
        findSubjectsRequest,
        pendingAIResetIDs,
        pendingABResetIDs,
        projectsRevision,
        projectSelection,
        smartBinCounts,
        projectRecall,
        projectPresenceByID,
        offlineProjectRootPaths,
        projectDigestRunningID,
        suggestionsRevision,
        virtualClipByID,
        markersRevision,
        segmentsRevision,
        subjectsRevision,
        subjectSpansRevision,
        reelMap,
        reelRailData,
        reelDataRebuilding,
        derivationsRevision,
        aestheticsStatus,
        similarityStatus,
        peopleScanStatus,
        requestedFilterPanelToggle,
        subjectReviewBatchStatus,
        isSearching,
        orderStaleness,
        markersByAsset,
        segmentsByAsset,
        aiDroppedByAsset,
        keyFlash,
        pendingSegmentIn,
        pendingEditMarkerID,
        pendingEditSegmentID,
        markerAuthorSuggestions,
        subjectMarkModeActive,
        activities,
        // Preferences and the revisions they advance.
        drillDown,
        sidebarExpandedPaths,
        excludeProxy,
        seekSeconds,
        seekKeysEnabled,
        cullKeysEnabled,
        markerKeysEnabled,
        markerAuthor,
        lastUsedMarkerColor,
        lastUsedSegmentColor,
        proxyPlaybackMode,
        gridClickSeek,
        gridClickSeekPercent,
        playOnClick,
        defaultDragCopy,
        showSampledFrameTicks,
        showSubjectSpans,
        showLoggedNames,
        shareAIToNAS,
        filmstripDensity,
        hoverPeekEnabled,
        syncPreferenceEnabled,
        sortField,
        sortAscending,
        autoPlay,
        muted,
        volume,
        loopPlayback,
        deepPreCache,
        prepareForAIAnalysis,
        logViewEnabled,
        safeToWipePreset,
        ingestVerifyMode,
        ingestFastLargeMediaVerify,
        fingerprintStrategy,
        stagingEnabled,
        stagingPath,
        ingestRenameOnCopy,
        surgeEvidenceOnIngest,
        ingestRenameTemplate,
        gridThumbSize,
        gridOrientationMode,
        reelScale,
        subjectReviewCellSize,
        metadataPanelHeight,
        autoAI,
        semanticSearchMode,
        shareMetadataWithKeelson,
        transcriptionEngine,
        perChannelTranscription,
        activeLogProfileID,
        embeddingEngineSelections,
        cloudReasoning,
        aiConfidenceFloor,
        localReasonerEndpoint,
        localReasonerModel,
        keepFramesLocalOnly,
        cloudReasonerProvider,
        openRouterModel,
        useAppleFoundationModel,
        useBuiltInEngine,
        builtInEngineModelID,
        aiFrameCount,
        aiFrameCountMax,
        aiFramesScaleWithDuration,
        aiFrameSecondsPerFrame,
        aiSharpFrameSelection,
        aiModelImageLimit,
        aiFrameMaxDim,
        aiMaxTokens,
        aiModelContextLength,
        aiModelArch,
        aiResponseFormatRaw,
        aiRequestTimeout,
        aiSendOCREvidence,
        aiSendTranscriptEvidence,
        requireTranscriptBeforeAISend,
        aiSendJerseyEvidence,
        jerseyDetectionModeRaw,
        aiSendFilenameEvidence,
        aiCloudScreenText,
        aiAgenticLoop,
        aiReextractOCRBeforeSend,
        aiReextractTranscriptBeforeSend,
        smartCollections,
        playbackSourceRevision,
        profilesRevision,
        sidecarWriteBackPending,
        strandedSidecarWrites,
        subjectExamplePrompt,
        subjectMarkPrefill,
        assetsWithConfirmedSubjects,
        lastBatchConfirm,
        confirmingSelection,
        batchUndoCount,
        pendingFieldFocusKey,
        logCodeEntry,
        deepMetadataByAsset,
        waveformByAsset,
        waveformPending,
        waveformFailedByAsset,
    };
    Q_ENUM(Property)

    // Services the model is built with; they outlive it.
    struct Services {
        core::UserDefaults& defaults;
        core::VolumeLocator* volumes = nullptr; // the shared locator when none
        // The keys `defaults` held before this launch wrote any (one-time migrations judge prior use
        // by them); taken when the model is built when none.
        std::optional<std::vector<std::string>> keysBeforeLaunch = std::nullopt;
        // The session marker and the journals; the process's diagnostics when none.
        Diagnostics* diagnostics = nullptr;
        // Where the job engine's events go; the breadcrumb journal when none.
        std::function<void(const std::string& event)> jobBreadcrumb = nullptr;
    };

    // Reads the preferences and runs the one-time migrations; opens nothing. With `rootURL`, `roots`
    // holds just that root afterwards, still unloaded.
    explicit LibraryViewModel(Services services, std::optional<std::filesystem::path> rootURL = std::nullopt,
                              QObject* parent = nullptr);
    ~LibraryViewModel() override;

    const LibraryState& state() const { return state_; }
    // For untracked members; tracked ones change through assign().
    LibraryState& mutableState() { return state_; }
    const Services& services() const { return services_; }
    LibraryTasks& tasks() { return tasks_; }
    core::ActivityCenter& activity() { return activity_; }
    // The job engine: its journal "ai-jobs.jsonl" in the diagnostics folder, replayed when the model is
    // built; its ambient lanes show the background passes of a load.
    core::AssetJobEngine& jobs() { return jobs_; }
    // Volumes whose playback keeps failing; 3 failures within 300 s mark a volume degraded.
    core::VolumeHealthTracker& volumeHealth() { return volumeHealth_; }
    core::SmartCollectionStore& smartCollectionStore() { return smartCollectionStore_; }
    // The tags in use, for completing tag entry; filled from the open index.
    index::TagVocabulary& tagVocabulary() { return tagVocabulary_; }
    core::PrecacheCoordinator& precache() { return precache_; }
    Diagnostics& diagnostics();

    // Stores `value` in a tracked member; views are told only when it differs from the current value.
    template <class T, class V> void assign(T LibraryState::*member, V&& value, Property property) {
        T& field = state_.*member;
        const bool differs = !(field == value);
        field = std::forward<V>(value);
        if (differs) emit changed(property);
    }
    // Stores `value` and tells views in every case (for members whose observers must run on each store).
    template <class T, class V> void announce(T LibraryState::*member, V&& value, Property property) {
        state_.*member = std::forward<V>(value);
        emit changed(property);
    }
    // Adds one to a revision counter and tells views.
    void bump(std::int64_t LibraryState::*counter, Property property);

    // The grid's clips. Rebuilds assetByID (unless assetsDidSetSkipRebuildOnce was set for this one
    // assignment), advances assetsGeneration and invalidates the filter.
    void setAssets(std::vector<core::MediaAsset> assets);
    // Appends clips whose assetByID entries the caller already made, as one observed change.
    void appendAssets(const std::vector<core::MediaAsset>& batch);

    // A new load generation; work of older ones is stale from now on.
    std::int64_t advanceLoadGeneration();
    // Main thread: whether `generation` is still the current load.
    bool isLoadCurrent(std::int64_t generation) const { return state_.loadGeneration == generation; }
    // Any thread: false once a newer load started (a stale load never becomes current again).
    bool isLoadCurrentOnAnyThread(std::int64_t generation) const { return loadGenerationMirror_.load() == generation; }
    // The clip counts per kind, and the kinds that have any in their declared order.
    void assignKindCounts(std::map<core::MediaKind, std::int64_t> counts);
    // Shows a one-line status text and clears it 4 s later unless another text replaced it.
    void setAestheticsStatus(std::string text);
    void reportIndexFirst(const IndexFirstEvent& event) const;

    LibraryViewModelAIJournal& aiJournal() { return *aiJournal_; }
    LibraryViewModelAnnotations& annotations() { return *annotations_; }
    LibraryViewModelAssertions& assertions() { return *assertions_; }
    LibraryViewModelBatchConfirm& batchConfirm() { return *batchConfirm_; }
    LibraryViewModelConsolidation& consolidation() { return *consolidation_; }
    LibraryViewModelContentKeys& contentKeys() { return *contentKeys_; }
    LibraryViewModelDerivations& derivations() { return *derivations_; }
    LibraryViewModelPlaybackDecisions& playbackDecisions() { return *playbackDecisions_; }
    LibraryViewModelPlayhead& playhead() { return *playhead_; }
    LibraryViewModelEditorial& editorial() { return *editorial_; }
    LibraryViewModelFieldWrites& fieldWrites() { return *fieldWrites_; }
    LibraryViewModelFilter& filter() { return *filter_; }
    LibraryViewModelFirstPaint& firstPaint() { return *firstPaint_; }
    LibraryViewModelIndexOpen& indexOpen() { return *indexOpen_; }
    LibraryViewModelKeyboard& keyboard() { return *keyboard_; }
    LibraryViewModelLocations& locations() { return *locations_; }
    LibraryViewModelLogColour& logColour() { return *logColour_; }
    LibraryViewModelMetadata& metadata() { return *metadata_; }
    LibraryViewModelNotices& notices() { return *notices_; }
    LibraryViewModelOpening& opening() { return *opening_; }
    LibraryViewModelPaletteOptions& paletteOptions() { return *paletteOptions_; }
    LibraryViewModelPeople& people() { return *people_; }
    LibraryViewModelPrecacheDemand& precacheDemand() { return *precacheDemand_; }
    LibraryViewModelPreferences& preferences() { return *preferences_; }
    LibraryViewModelProjectMembers& projectMembers() { return *projectMembers_; }
    LibraryViewModelProjectScope& projectScope() { return *projectScope_; }
    LibraryViewModelProjectSync& projectSync() { return *projectSync_; }
    LibraryViewModelProjects& projects() { return *projects_; }
    LibraryViewModelPrompts& prompts() { return *prompts_; }
    LibraryViewModelReasoning& reasoning() { return *reasoning_; }
    LibraryViewModelReelData& reelData() { return *reelData_; }
    LibraryViewModelReframe& reframe() { return *reframe_; }
    LibraryViewModelRouting& routing() { return *routing_; }
    LibraryViewModelScan& scan() { return *scan_; }
    LibraryViewModelSelection& selection() { return *selection_; }
    LibraryViewModelSessionCaches& sessionCaches() { return *sessionCaches_; }
    LibraryViewModelSidecarIngest& sidecarIngest() { return *sidecarIngest_; }
    LibraryViewModelSidecarWrites& sidecarWrites() { return *sidecarWrites_; }
    // The sidecar write-through every edit marks; built on first use, then the same for the model's life.
    SidecarWriteThrough& sidecarWriteThrough();
    LibraryViewModelSubjectLinks& subjectLinks() { return *subjectLinks_; }
    LibraryViewModelSubjectMarking& subjectMarking() { return *subjectMarking_; }
    LibraryViewModelSubjectWrites& subjectWrites() { return *subjectWrites_; }
    LibraryViewModelUnmount& unmount() { return *unmount_; }
    LibraryViewModelVaultManifest& vaultManifest() { return *vaultManifest_; }
    LibraryViewModelVirtualClips& virtualClips() { return *virtualClips_; }
    LibraryViewModelLogFieldsCache& logFieldsCache() { return *logFieldsCache_; }
    LibraryViewModelWaveforms& waveforms() { return *waveforms_; }
    LibraryViewModelManifests& manifests() { return *manifests_; }

signals:
    void changed(quillon::app::LibraryViewModel::Property property);

private:
    // Safe mode and the recovery banner from the session marker and "Quillon.launchSentinel".
    void applyLaunchSentinel();

    Services services_;
    LibraryState state_;
    QTimer statusClear_;
    core::ActivityCenter activity_;
    core::AssetJobEngine jobs_;
    core::VolumeHealthTracker volumeHealth_{3, 300.0};
    core::SmartCollectionStore smartCollectionStore_;
    index::TagVocabulary tagVocabulary_;
    core::PrecacheCoordinator precache_;
    std::atomic<std::int64_t> loadGenerationMirror_{0};
    LibraryTasks tasks_; // declared after the state it reaches; shut down first in the destructor
    std::unique_ptr<LibraryViewModelAIJournal> aiJournal_;
    std::unique_ptr<LibraryViewModelAnnotations> annotations_;
    std::unique_ptr<LibraryViewModelAssertions> assertions_;
    std::unique_ptr<LibraryViewModelBatchConfirm> batchConfirm_;
    std::unique_ptr<LibraryViewModelConsolidation> consolidation_;
    std::unique_ptr<LibraryViewModelContentKeys> contentKeys_;
    std::unique_ptr<LibraryViewModelDerivations> derivations_;
    std::unique_ptr<LibraryViewModelPlaybackDecisions> playbackDecisions_;
    std::unique_ptr<LibraryViewModelPlayhead> playhead_;
    std::unique_ptr<LibraryViewModelEditorial> editorial_;
    std::unique_ptr<LibraryViewModelFieldWrites> fieldWrites_;
    std::unique_ptr<LibraryViewModelFilter> filter_;
    std::unique_ptr<LibraryViewModelFirstPaint> firstPaint_;
    std::unique_ptr<LibraryViewModelIndexOpen> indexOpen_;
    std::unique_ptr<LibraryViewModelKeyboard> keyboard_;
    std::unique_ptr<LibraryViewModelLocations> locations_;
    std::unique_ptr<LibraryViewModelLogColour> logColour_;
    std::unique_ptr<LibraryViewModelMetadata> metadata_;
    std::unique_ptr<LibraryViewModelNotices> notices_;
    std::unique_ptr<LibraryViewModelOpening> opening_;
    std::unique_ptr<LibraryViewModelPaletteOptions> paletteOptions_;
    std::unique_ptr<LibraryViewModelPeople> people_;
    std::unique_ptr<LibraryViewModelPrecacheDemand> precacheDemand_;
    std::unique_ptr<LibraryViewModelPreferences> preferences_;
    std::unique_ptr<LibraryViewModelProjectMembers> projectMembers_;
    std::unique_ptr<LibraryViewModelProjectScope> projectScope_;
    std::unique_ptr<LibraryViewModelProjectSync> projectSync_;
    std::unique_ptr<LibraryViewModelProjects> projects_;
    std::unique_ptr<LibraryViewModelPrompts> prompts_;
    std::unique_ptr<LibraryViewModelReasoning> reasoning_;
    std::unique_ptr<LibraryViewModelReelData> reelData_;
    std::unique_ptr<LibraryViewModelReframe> reframe_;
    std::unique_ptr<LibraryViewModelRouting> routing_;
    std::unique_ptr<LibraryViewModelScan> scan_;
    std::unique_ptr<LibraryViewModelSelection> selection_;
    std::unique_ptr<LibraryViewModelSessionCaches> sessionCaches_;
    std::unique_ptr<LibraryViewModelSidecarIngest> sidecarIngest_;
    std::unique_ptr<LibraryViewModelSidecarWrites> sidecarWrites_;
    std::unique_ptr<SidecarWriteThrough> sidecarWriteThrough_;
    std::unique_ptr<LibraryViewModelSubjectLinks> subjectLinks_;
    std::unique_ptr<LibraryViewModelSubjectMarking> subjectMarking_;
    std::unique_ptr<LibraryViewModelSubjectWrites> subjectWrites_;
    std::unique_ptr<LibraryViewModelUnmount> unmount_;
    std::unique_ptr<LibraryViewModelVaultManifest> vaultManifest_;
    std::unique_ptr<LibraryViewModelVirtualClips> virtualClips_;
    std::unique_ptr<LibraryViewModelLogFieldsCache> logFieldsCache_;
    std::unique_ptr<LibraryViewModelWaveforms> waveforms_;
    std::unique_ptr<LibraryViewModelManifests> manifests_;
};

} // namespace quillon::app
