#include "app/library/LibraryViewModel.h"

#include "app/library/LibraryViewModelAIJournal.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelAssertions.h"
#include "app/library/LibraryViewModelBatchConfirm.h"
#include "app/library/LibraryViewModelConsolidation.h"
#include "app/library/LibraryViewModelContentKeys.h"
#include "app/library/LibraryViewModelDerivations.h"
#include "app/library/LibraryViewModelPlaybackDecisions.h"
#include "app/library/LibraryViewModelPlayhead.h"
#include "app/library/LibraryViewModelEditorial.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelFirstPaint.h"
#include "app/library/LibraryViewModelIndexOpen.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "app/library/LibraryViewModelLocations.h"
#include "app/library/LibraryViewModelLogColour.h"
#include "app/library/LibraryViewModelManifests.h"
#include "app/library/LibraryViewModelMetadata.h"
#include "app/library/LibraryViewModelNotices.h"
#include "app/library/LibraryViewModelOpening.h"
#include "app/library/LibraryViewModelPaletteOptions.h"
#include "app/library/LibraryViewModelPeople.h"
#include "app/library/LibraryViewModelPrecacheDemand.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModelProjectMembers.h"
#include "app/library/LibraryViewModelProjectScope.h"
#include "app/library/LibraryViewModelProjectSync.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelPrompts.h"
#include "app/library/LibraryViewModelReasoning.h"
#include "app/library/LibraryViewModelReelData.h"
#include "app/library/LibraryViewModelReframe.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/LibraryViewModelScan.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/library/LibraryViewModelSessionCaches.h"
#include "app/library/LibraryViewModelSidecarIngest.h"
#include "app/library/LibraryViewModelSidecarWrites.h"
#include "app/library/LibraryViewModelSubjectLinks.h"
#include "app/library/LibraryViewModelSubjectMarking.h"
#include "app/library/LibraryViewModelSubjectWrites.h"
#include "app/library/LibraryViewModelUnmount.h"
#include "app/library/LibraryViewModelVaultManifest.h"
#include "app/library/LibraryViewModelVirtualClips.h"
#include "app/library/LibraryViewModelLogFieldsCache.h"
#include "app/library/LibraryViewModelWaveforms.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "core/common/Log.h"
#include "core/common/QuillonVersion.h"
#include "core/platform/AppPaths.h"
#include "core/platform/UserDefaults.h"
#include "index/db/Database.h"
#include "index/routing/MemberIndexHandles.h"

#include <unistd.h>

namespace quillon::app {

LibraryViewModel::LibraryViewModel(Services services, std::optional<std::filesystem::path> rootURL, QObject* parent)
    : QObject(parent), services_(services),
      jobs_((services_.diagnostics ? services_.diagnostics->directory() : Diagnostics::directoryURL()) /
            core::AssetJobJournal::kFileName),
      smartCollectionStore_(services_.defaults, std::string(core::SmartCollectionStore::defaultKey)),
      aiJournal_(std::make_unique<LibraryViewModelAIJournal>(*this)),
      annotations_(std::make_unique<LibraryViewModelAnnotations>(*this)),
      assertions_(std::make_unique<LibraryViewModelAssertions>(*this)),
      batchConfirm_(std::make_unique<LibraryViewModelBatchConfirm>(*this)),
      consolidation_(std::make_unique<LibraryViewModelConsolidation>(*this)),
      contentKeys_(std::make_unique<LibraryViewModelContentKeys>(*this)),
      derivations_(std::make_unique<LibraryViewModelDerivations>(*this)),
      playbackDecisions_(std::make_unique<LibraryViewModelPlaybackDecisions>(*this)),
      playhead_(std::make_unique<LibraryViewModelPlayhead>(*this)),
      editorial_(std::make_unique<LibraryViewModelEditorial>(*this)),
      fieldWrites_(std::make_unique<LibraryViewModelFieldWrites>(*this)),
      filter_(std::make_unique<LibraryViewModelFilter>(*this)),
      firstPaint_(std::make_unique<LibraryViewModelFirstPaint>(*this)),
      indexOpen_(std::make_unique<LibraryViewModelIndexOpen>(*this)),
      keyboard_(std::make_unique<LibraryViewModelKeyboard>(*this)),
      locations_(std::make_unique<LibraryViewModelLocations>(*this)),
      logColour_(std::make_unique<LibraryViewModelLogColour>(*this)),
      metadata_(std::make_unique<LibraryViewModelMetadata>(*this)),
      notices_(std::make_unique<LibraryViewModelNotices>(*this)),
      opening_(std::make_unique<LibraryViewModelOpening>(*this)),
      paletteOptions_(std::make_unique<LibraryViewModelPaletteOptions>(*this)),
      people_(std::make_unique<LibraryViewModelPeople>(*this)),
      precacheDemand_(std::make_unique<LibraryViewModelPrecacheDemand>(*this)),
      preferences_(std::make_unique<LibraryViewModelPreferences>(*this)),
      projectMembers_(std::make_unique<LibraryViewModelProjectMembers>(*this)),
      projectScope_(std::make_unique<LibraryViewModelProjectScope>(*this)),
      projectSync_(std::make_unique<LibraryViewModelProjectSync>(*this)),
      projects_(std::make_unique<LibraryViewModelProjects>(*this)),
      prompts_(std::make_unique<LibraryViewModelPrompts>(*this)),
      reasoning_(std::make_unique<LibraryViewModelReasoning>(*this)),
      reelData_(std::make_unique<LibraryViewModelReelData>(*this)),
      reframe_(std::make_unique<LibraryViewModelReframe>(*this)),
      routing_(std::make_unique<LibraryViewModelRouting>(*this)),
      scan_(std::make_unique<LibraryViewModelScan>(*this)),
      selection_(std::make_unique<LibraryViewModelSelection>(*this)),
      sessionCaches_(std::make_unique<LibraryViewModelSessionCaches>(*this)),
      sidecarIngest_(std::make_unique<LibraryViewModelSidecarIngest>(*this)),
      sidecarWrites_(std::make_unique<LibraryViewModelSidecarWrites>(*this)),
      subjectLinks_(std::make_unique<LibraryViewModelSubjectLinks>(*this)),
      subjectMarking_(std::make_unique<LibraryViewModelSubjectMarking>(*this)),
      subjectWrites_(std::make_unique<LibraryViewModelSubjectWrites>(*this)),
      unmount_(std::make_unique<LibraryViewModelUnmount>(*this)),
      vaultManifest_(std::make_unique<LibraryViewModelVaultManifest>(*this)),
      virtualClips_(std::make_unique<LibraryViewModelVirtualClips>(*this)),
      logFieldsCache_(std::make_unique<LibraryViewModelLogFieldsCache>(*this)),
      waveforms_(std::make_unique<LibraryViewModelWaveforms>(*this)),
      manifests_(std::make_unique<LibraryViewModelManifests>(*this)) {
    preferences_->readAll();
    if (rootURL) state_.roots = {std::move(*rootURL)};
    preferences_->applyAIFrameDefaultsStampIfNeeded(services_.keysBeforeLaunch.value_or(services_.defaults.keys()));
    state_.smartCollections = smartCollectionStore_.collections();
    vaultManifest_->loadLogProfiles();
    routing_->members().startMemberHandleUnmountWatch();
    applyLaunchSentinel();
    // The sink is set before the replay so that the replay's report reaches the breadcrumb journal.
    jobs_.setBreadcrumb(services_.jobBreadcrumb ? services_.jobBreadcrumb
                                                : [this](const std::string& event) { diagnostics().breadcrumb(event); });
    jobs_.replayJournal();
    statusClear_.setSingleShot(true);
    statusClear_.setInterval(4000);
    connect(&statusClear_, &QTimer::timeout, this,
            [this] { assign(&LibraryState::aestheticsStatus, std::string(), Property::aestheticsStatus); });
    activity_.onChange = [this] { emit changed(Property::activities); };
}

LibraryViewModel::~LibraryViewModel() {
    // Tasks reach the state and the features: stop them before either goes.
    tasks_.shutdown();
    activity_.onChange = nullptr;
}

SidecarWriteThrough& LibraryViewModel::sidecarWriteThrough() {
    if (!sidecarWriteThrough_)
        sidecarWriteThrough_ = std::make_unique<SidecarWriteThrough>(tasks_, sidecarWrites_->writeThroughOptions());
    return *sidecarWriteThrough_;
}

Diagnostics& LibraryViewModel::diagnostics() {
    return services_.diagnostics ? *services_.diagnostics : Diagnostics::shared();
}

void LibraryViewModel::applyLaunchSentinel() {
    using core::SessionSentinel;
    constexpr std::string_view kLaunchSentinel = "Quillon.launchSentinel";
    const auto verdict = diagnostics().markSessionRunning();
    const auto* crashed = std::get_if<SessionSentinel::Crashed>(&verdict);
    const auto* concurrent = std::get_if<SessionSentinel::Concurrent>(&verdict);
    const bool safeMode = !concurrent && (crashed || services_.defaults.boolOr(kLaunchSentinel, false));
    assign(&LibraryState::safeMode, safeMode, Property::safeMode);
    assign(&LibraryState::showRecoveryBanner, safeMode, Property::showRecoveryBanner);
    services_.defaults.setBool(kLaunchSentinel, true);

    const auto launch = "app launch v" + core::QuillonVersion::string() + " pid " + std::to_string(::getpid());
    if (crashed) {
        const auto description = SessionSentinel::crashDescription(crashed->previous);
        core::log::warning("Quillon {} \u2014 Help \u25b8 Save Diagnostics Report\u2026 captures the context",
                           description);
        diagnostics().breadcrumb(launch + " \u2014 CRASH DETECTED: " + description);
    } else if (concurrent) {
        const auto description = SessionSentinel::concurrentDescription(concurrent->peer);
        core::log::info("Quillon {} \u2014 this instance starts normally, without safe mode", description);
        diagnostics().breadcrumb(launch + " \u2014 CONCURRENT: " + description);
    } else {
        diagnostics().breadcrumb(launch + " \u2014 previous shutdown clean");
    }
}

void LibraryViewModel::bump(std::int64_t LibraryState::*counter, Property property) {
    ++(state_.*counter);
    emit changed(property);
}

void LibraryViewModel::setAssets(std::vector<core::MediaAsset> assets) {
    const bool differs = assets != state_.assets;
    state_.assets = std::move(assets);
    if (state_.assetsDidSetSkipRebuildOnce) {
        state_.assetsDidSetSkipRebuildOnce = false;
    } else {
        state_.assetByID.clear();
        state_.assetByID.reserve(state_.assets.size());
        for (const auto& asset : state_.assets) state_.assetByID.emplace(asset.id(), asset);
    }
    ++state_.assetsGeneration;
    filter_->invalidateFilter("_assets");
    if (differs) emit changed(Property::assets);
}

void LibraryViewModel::appendAssets(const std::vector<core::MediaAsset>& batch) {
    if (batch.empty()) return;
    state_.assets.insert(state_.assets.end(), batch.begin(), batch.end());
    ++state_.assetsGeneration;
    filter_->invalidateFilter("_assets");
    emit changed(Property::assets);
}

std::int64_t LibraryViewModel::advanceLoadGeneration() {
    const auto next = state_.loadGeneration + 1;
    loadGenerationMirror_.store(next);
    assign(&LibraryState::loadGeneration, next, Property::loadGeneration);
    return next;
}

void LibraryViewModel::assignKindCounts(std::map<core::MediaKind, std::int64_t> counts) {
    std::vector<core::MediaKind> kinds;
    for (const auto kind : core::allMediaKinds)
        if (counts.contains(kind)) kinds.push_back(kind);
    assign(&LibraryState::kindCounts, std::move(counts), Property::kindCounts);
    assign(&LibraryState::availableKinds, std::move(kinds), Property::availableKinds);
}

void LibraryViewModel::setAestheticsStatus(std::string text) {
    assign(&LibraryState::aestheticsStatus, std::move(text), Property::aestheticsStatus);
    statusClear_.start();
}

void LibraryViewModel::reportIndexFirst(const IndexFirstEvent& event) const {
    if (state_.indexFirstProbe) state_.indexFirstProbe(event);
}

} // namespace quillon::app
