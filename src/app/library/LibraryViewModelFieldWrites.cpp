#include "app/library/LibraryViewModelFieldWrites.h"

#include "app/library/KeyFlash.h"
#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "app/library/LibraryViewModelLocations.h"
#include "app/library/LibraryViewModelLogFieldsCache.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/LibraryViewModelSubjectWrites.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "index/db/Database.h"
#include "index/tables/logging/DatabaseLogFields.h"

#include <algorithm>
#include <chrono>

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
    for (const auto& write : kept) {
        for (const auto& id : land(funnel, write, ids, sink))
            if (std::find(landed.begin(), landed.end(), id) == landed.end()) landed.push_back(id);
        model_.subjectWrites().handleSubjectFieldWrite(write, ids);
    }
    if (announce) bumpTagsRevision();
    return landed;
}

std::vector<core::AssetID> LibraryViewModelFieldWrites::fireFieldWrite(const index::FieldWrite& write,
                                                                       const std::vector<core::AssetID>& ids) {
    if (ids.empty()) return {};
    model_.logFieldsCache().invalidateLogInspectorCache(ids);
    const auto kept = guarded({write}, ids.size());
    if (kept.empty()) return {};
    index::SubjectAutoLinkSink sink;
    const auto landed = land(fieldWriteFunnel(), write, ids, sink);
    model_.subjectWrites().handleSubjectFieldWrite(write, ids);
    bumpTagsRevision();
    return landed;
}

LibraryViewModelFieldWrites::BakeResult LibraryViewModelFieldWrites::bakeFieldWritesBatch(std::vector<BakeItem> items,
                                                                                      std::stop_token stop) {
    std::erase_if(items, [](const BakeItem& item) { return item.writes.empty(); });
    if (items.empty()) return {};
    const bool anyOwn = std::any_of(items.begin(), items.end(), [](const BakeItem& item) {
        return std::any_of(item.writes.begin(), item.writes.end(), isPaletteOwnField);
    });
    auto& tasks = model_.tasks();
    if (anyOwn && !tasks.onMain([this] { return model_.locations().requireActiveProject(kProjectReason); })) {
        for (auto& item : items) std::erase_if(item.writes, isPaletteOwnField);
        std::erase_if(items, [](const BakeItem& item) { return item.writes.empty(); });
        if (items.empty()) return {};
    }
    std::vector<core::AssetID> ids;
    for (const auto& item : items) ids.push_back(item.id);
    const auto buckets = model_.routing().resolveWriteBucketsForBatch(ids);
    const auto label = [total = std::to_string(items.size())](std::int64_t done) {
        return "Baking metadata from " + total + " filenames \u2014 " + std::to_string(done) + " done";
    };
    std::optional<core::Uuid> activity;
    if (items.size() > kBakeChunkSize) {
        activity = core::Uuid::random();
        tasks.onMain([&] {
            model_.activity().start({*activity, label(0), core::ActivityCenter::Activity::Kind::other,
                                     std::chrono::system_clock::now(), 0, static_cast<std::int64_t>(items.size()), 0});
        });
    }
    index::SubjectAutoLinkSink sink;
    const auto projectID = tasks.onMain([this] { return model_.state().activeProjectID; });
    const auto breadcrumb = [this](const std::string& line) {
        model_.tasks().onMain([&] { model_.diagnostics().breadcrumb(line); });
    };
    BakeResult result;
    std::int64_t done = 0;
    for (std::size_t start = 0; start < items.size() && !stop.stop_requested(); start += kBakeChunkSize) {
        const auto end = std::min(items.size(), start + kBakeChunkSize);
        std::vector<core::FieldWriteDurability::Result> outcomes;
        std::vector<core::AssetID> logged;
        bool anyLanded = false;
        for (std::size_t i = start; i < end; ++i) {
            const auto& item = items[i];
            const auto db = buckets.find(item.id);
            if (db == buckets.end()) {
                ++result.refused;
                breadcrumb("REFUSED field write \u2014 no writable index for bake of " + item.id.mediaFilename());
                continue;
            }
            std::int64_t landed = 0;
            bool logField = false;
            for (const auto& write : item.writes) {
                if (!FieldWriteFunnel::applyOne(write, item.id, *db->second, projectID, std::nullopt, &sink, breadcrumb))
                    continue;
                ++landed;
                logField = logField || write.def.target == core::FieldTarget::logField;
            }
            ++done;
            outcomes.push_back({item.id, landed > 0});
            if (landed == 0) continue;
            anyLanded = true;
            ++result.clips;
            result.values += landed;
            if (logField) logged.push_back(item.id);
        }
        const auto plan = core::FieldWriteDurability::plan(outcomes);
        tasks.onMain([&] {
            model_.sidecarWriteThrough().mark(plan.sidecarIDs, plan.carrier);
            if (!logged.empty()) {
                auto ids = model_.state().loggedAssetIDs;
                ids.insert(logged.begin(), logged.end());
                model_.assign(&LibraryState::loggedAssetIDs, std::move(ids), LibraryViewModel::Property::loggedAssetIDs);
            }
            if (anyLanded) model_.annotations().setTagsRevision(model_.state().tagsRevision + 1);
            if (activity) {
                auto row = model_.activity().activity(*activity);
                if (row) {
                    row->completed = done;
                    row->label = label(done);
                    model_.activity().start(*row);
                }
            }
        });
    }
    if (activity) tasks.onMain([&] { model_.activity().finish(*activity); });
    return result;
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
