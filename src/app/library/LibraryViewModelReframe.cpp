#include "app/library/LibraryViewModelReframe.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelManifests.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/SidecarWriteThrough.h"
#include "index/tables/logging/DatabaseNativeFields.h"

#include <chrono>

namespace quillon::app {

namespace {

core::UnixTime now() {
    return core::UnixTime(std::chrono::system_clock::now());
}

sidecar::Reframe tombstoneOf(const sidecar::Reframe& reframe) {
    sidecar::Reframe tombstone;
    tombstone.fit = reframe.fit;
    tombstone.updatedAt = now();
    tombstone.deleted = true;
    return tombstone;
}

} // namespace

LibraryTasks::Handle LibraryViewModelReframe::setReframe(std::optional<sidecar::Reframe> reframe,
                                                         const core::AssetID& id) {
    if (!model_.state().database) return {};
    auto all = model_.state().reframeByAsset;
    if (reframe)
        all[id] = *reframe;
    else
        all.erase(id);
    model_.assign(&LibraryState::reframeByAsset, std::move(all), LibraryViewModel::Property::reframeByAsset);
    return model_.tasks().start("setReframe", [this, reframe, id](std::stop_token) {
        writeRouted(model_.routing(), id,
                    [&](index::Database& db) { index::DatabaseNativeFields(db).setReframe(reframe, id); });
        model_.tasks().onMain([&] {
            model_.annotations().setTagsRevision(model_.state().tagsRevision + 1);
            model_.sidecarWriteThrough().mark(id, core::SidecarCarrier::jsonAndXMP);
            model_.manifests().scheduleFolderManifestExport();
        });
    });
}

LibraryTasks::Handle LibraryViewModelReframe::store(sidecar::Reframe changed, const core::AssetID& id) {
    changed.deleted = false;
    changed.updatedAt = now();
    return setReframe(changed.isIdentity() ? tombstoneOf(changed) : changed, id);
}

LibraryTasks::Handle LibraryViewModelReframe::rotateReframe(const core::AssetID& id, int quarterTurns) {
    const auto& all = model_.state().reframeByAsset;
    const auto it = all.find(id);
    // A tombstone is its own base, its rotation counted from 0.
    sidecar::Reframe base = it == all.end() ? sidecar::Reframe{} : it->second;
    const double current = it == all.end() || it->second.deleted ? 0 : it->second.rotationDegrees;
    base.rotationDegrees = current + quarterTurns * 90.0;
    return store(base, id);
}

LibraryTasks::Handle LibraryViewModelReframe::toggleReframeMirror(const core::AssetID& id) {
    const auto& all = model_.state().reframeByAsset;
    const auto it = all.find(id);
    sidecar::Reframe base = it == all.end() || it->second.deleted ? sidecar::Reframe{} : it->second;
    base.mirrored = !base.mirrored;
    return store(base, id);
}

LibraryTasks::Handle LibraryViewModelReframe::setReframeCrop(std::optional<sidecar::Reframe::Crop> crop,
                                                             const core::AssetID& id) {
    const auto& all = model_.state().reframeByAsset;
    const auto it = all.find(id);
    sidecar::Reframe base = it == all.end() || it->second.deleted ? sidecar::Reframe{} : it->second;
    base.crop = crop;
    return store(base, id);
}

LibraryTasks::Handle LibraryViewModelReframe::resetReframe(const core::AssetID& id) {
    const auto& all = model_.state().reframeByAsset;
    const auto it = all.find(id);
    if (it == all.end() || it->second.deleted) return {};
    return setReframe(tombstoneOf(it->second), id);
}

} // namespace quillon::app
