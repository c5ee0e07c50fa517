#include "app/library/LibraryViewModelFieldWrites.h"

#include "app/library/KeyFlash.h"
#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "app/library/LibraryViewModelLocations.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/shell/Diagnostics.h"
#include "index/db/Database.h"
#include "index/tables/logging/DatabaseLogFields.h"

#include <algorithm>

namespace quillon::app {

namespace {

// A palette field of its own: a log field that maps to no standard property.
bool isPaletteOwnField(const index::FieldWrite& write) {
    return write.def.target == core::FieldTarget::logField && !write.def.standardProperty;
}

} // namespace

FieldWriteFunnel LibraryViewModelFieldWrites::fieldWriteFunnel() {
    return FieldWriteFunnel(
        [this](const core::AssetID& id) { return model_.routing().resolveWriteDatabase(id); },
        *model_.tasks().onMain([this] { return &model_.sidecarWriteThrough(); }),
        model_.tasks(),
        [this]() -> std::optional<std::string> {
            return model_.tasks().onMain(
                [this] { return model_.projects().resolvedPalette(model_.state().activeProjectID).id; });
        },
        [this](const std::string& line) { model_.diagnostics().breadcrumb(line); });
}

std::vector<index::FieldWrite> LibraryViewModelFieldWrites::guarded(const std::vector<index::FieldWrite>& writes,
                                                                    std::size_t clipCount) {
    std::vector<index::FieldWrite> kept;
    for (const auto& write : writes) {
        if (clipCount > 1 && write.source == sidecar::LogSource::ai) {
            model_.diagnostics().breadcrumb("REFUSED ai fan-out \u2014 " + write.def.key + " \u2192 " +
                                            std::to_string(clipCount) + " clips");
            continue;
        }
        kept.push_back(write);
    }
    if (std::any_of(kept.begin(), kept.end(), isPaletteOwnField) &&
        !model_.tasks().onMain([this] { return model_.locations().requireActiveProject(kProjectReason); }))
        std::erase_if(kept, isPaletteOwnField);
    return kept;
}

std::vector<core::AssetID> LibraryViewModelFieldWrites::land(const FieldWriteFunnel& funnel, const index::FieldWrite& write,
                                                             const std::vector<core::AssetID>& ids,
                                                             index::SubjectAutoLinkSink& sink) {
    const auto projectID = model_.tasks().onMain([this] { return model_.state().activeProjectID; });
    return funnel.write(write, ids, projectID, &sink, [this](const core::AssetID& id) { refreshLoggedStatus(id); });
}

std::vector<core::AssetID> LibraryViewModelFieldWrites::fireFieldWrites(const std::vector<index::FieldWrite>& writes,
                                                                        const std::vector<core::AssetID>& ids,
                                                                        bool announce) {
    if (writes.empty() || ids.empty()) return {};
    const auto funnel = fieldWriteFunnel();
    const auto kept = guarded(writes, ids.size());
    if (kept.empty()) return {};
    index::SubjectAutoLinkSink sink;
    std::vector<core::AssetID> landed;
    for (const auto& write : kept)
        for (const auto& id : land(funnel, write, ids, sink))
            if (std::find(landed.begin(), landed.end(), id) == landed.end()) landed.push_back(id);
    if (announce) bumpTagsRevision();
    return landed;
}

std::vector<core::AssetID> LibraryViewModelFieldWrites::fireFieldWrite(const index::FieldWrite& write,
                                                                       const std::vector<core::AssetID>& ids) {
    if (ids.empty()) return {};
    const auto kept = guarded({write}, ids.size());
    if (kept.empty()) return {};
    index::SubjectAutoLinkSink sink;
    const auto landed = land(fieldWriteFunnel(), write, ids, sink);
    bumpTagsRevision();
    return landed;
}

void LibraryViewModelFieldWrites::bumpTagsRevision() {
    model_.tasks().onMain([this] { model_.annotations().setTagsRevision(model_.state().tagsRevision + 1); });
}

void LibraryViewModelFieldWrites::refreshLoggedStatus(const core::AssetID& id) {
    const auto routed = model_.routing().resolveReadDatabase(id);
    if (!routed || !routed->db) return;
    std::optional<bool> logged;
    useRouted(*routed, [&](index::Database& db) {
        try {
            logged = !index::DatabaseLogFields(db).logFields(id).empty();
        } catch (const std::exception&) {
            // A failed read leaves the mark as it was.
        }
    });
    if (!logged) return;
    model_.tasks().onMain([&] {
        auto ids = model_.state().loggedAssetIDs;
        if (*logged) ids.insert(id);
        else ids.erase(id);
        model_.assign(&LibraryState::loggedAssetIDs, std::move(ids), LibraryViewModel::Property::loggedAssetIDs);
    });
}

std::int64_t LibraryViewModelFieldWrites::beginStampBatch() {
    auto& state = model_.mutableState();
    ++state.stampBatchSeq;
    while (state.stampBatches.size() > 8) state.stampBatches.erase(state.stampBatches.begin());
    state.stampBatches[state.stampBatchSeq] = {};
    return state.stampBatchSeq;
}

void LibraryViewModelFieldWrites::confirmStamp(std::int64_t batch, core::StampedField field) {
    auto& fields = model_.mutableState().stampBatches[batch];
    fields.push_back(std::move(field));
    const auto text = core::TagStampConfirmation::text(fields);
    if (!text) return;
    model_.keyboard().raiseFlash(KeyFlash::line(KeyFlash::Kind::tagStamped, *text));
    model_.mutableState().lastPaletteKeyOutcome = "palette stamp \u2014 " + *text;
}

void LibraryViewModelFieldWrites::reportStampRefused(const std::string& field) {
    const std::string line = "palette stamp \u2014 " + field + ": write did NOT land (nothing was saved)";
    model_.keyboard().raiseFlash(KeyFlash::line(KeyFlash::Kind::blocked, field + " \u2014 not saved"));
    model_.diagnostics().breadcrumb(line);
    model_.mutableState().lastPaletteKeyOutcome = line;
}

std::int64_t LibraryViewModelFieldWrites::selectedFilteredCount() {
    const auto& selected = model_.state().selectedAssets;
    if (selected.empty()) return 0;
    const auto& filtered = model_.filter().filteredAssetIDSet();
    return std::count_if(selected.begin(), selected.end(), [&](const auto& id) { return filtered.contains(id); });
}

} // namespace quillon::app
