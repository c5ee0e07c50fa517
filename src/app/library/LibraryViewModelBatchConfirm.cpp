#include "app/library/LibraryViewModelBatchConfirm.h"

#include "app/library/FieldWriteFunnel.h"
#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelLocations.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "core/jobs/ActivityCenter.h"
#include "core/palette/FieldKind.h"
#include "index/db/Database.h"
#include "index/logging/ConfirmVerify.h"
#include "index/suggest/DatabaseClipSuggestion.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/FieldWrite.h"
#include "index/tables/people/SubjectAutoLinkSink.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace quillon::app {

namespace {

using Handle = std::shared_ptr<index::Database>;
using Property = LibraryViewModel::Property;
using Values = std::map<std::string, index::FieldValue>;

bool isPaletteOwnField(const core::FieldDef& def) {
    return def.target == core::FieldTarget::logField && !def.standardProperty;
}

std::optional<Values> valuesIn(index::Database& db, const core::LogSelectorProfile& profile, const core::AssetID& id) {
    try {
        return index::DatabaseFieldReads(db).fieldValues(profile, id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The stored reasoning of a clip when its record is a finished one.
std::optional<sidecar::ClipReasoning> restorable(index::Database& db, const core::AssetID& id,
                                                 const std::string& profileID) {
    const auto stored = index::DatabaseReasoning(db).reasoning(id, profileID);
    if (!stored || stored->status != "ok") return std::nullopt;
    return stored->reasoning;
}

bool hasEvidence(index::Database& db, const core::AssetID& id) {
    try {
        return index::DatabaseClipSuggestion(db).hasClipSuggestEvidence(id);
    } catch (const std::exception&) {
        return false;
    }
}

std::string plural(std::int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace

LibraryViewModelBatchConfirm::Plan LibraryViewModelBatchConfirm::gatherBatchConfirmPlan(
    const std::vector<core::AssetID>& ids, const GatherInputs& inputs, index::Database& db, std::stop_token stop) {
    Plan result;
    const auto& profile = inputs.profile;
    for (const auto& id : ids) {
        if (stop.stop_requested()) break;
        const auto name = inputs.namesByID.find(id);
        if (name == inputs.namesByID.end()) {
            result.failed.push_back({std::filesystem::path(id.rawValue()).filename().string(), "no longer in this view"});
            continue;
        }
        const auto own = inputs.reasoningDBByID.find(id);
        index::Database* ownDB = own != inputs.reasoningDBByID.end() && own->second ? own->second.get() : nullptr;
        index::Database& home = ownDB ? *ownDB : db;

        std::optional<sidecar::ClipReasoning> reasoning;
        if (const auto cached = inputs.cachedReasoning.find(id); cached != inputs.cachedReasoning.end()) {
            reasoning = cached->second;
        } else if (inputs.videoIDs.contains(id)) {
            reasoning = restorable(home, id, profile.id);
            if (!reasoning && ownDB && ownDB != &db) reasoning = restorable(db, id, profile.id);
        }

        index::Database& evidence = ownDB && hasEvidence(*ownDB, id) ? *ownDB : db;
        std::optional<core::ClipSuggestion> suggestion;
        try {
            suggestion = index::DatabaseClipSuggestion(evidence).suggestClip(
                profile, id, reasoning, inputs.minConfidence, inputs.castScope, inputs.briefEntityNames, std::nullopt,
                std::nullopt);
        } catch (const std::exception&) {
            result.nothingToConfirm.push_back(name->second);
            continue;
        }

        // Without the current values no field is known to be empty, so nothing is planned.
        const auto current = valuesIn(home, profile, id);
        if (!current) {
            result.failed.push_back({name->second, "could not read current values"});
            continue;
        }
        std::int64_t count = 0;
        for (const auto& field : suggestion->fields) {
            const auto def = profile.field(field.key);
            if (!def || field.values.empty()) continue;
            if (const auto value = current->find(field.key); value != current->end() && value->second.hasContent())
                continue;
            result.plan.push_back({id, *def,
                                   core::isMultiValue(def->kind) ? index::FieldValue::list(field.values)
                                                                 : index::FieldValue::scalar(field.values.front())});
            ++count;
        }
        if (count > 0) result.planned[id] = count;
        else result.nothingToConfirm.push_back(name->second);
    }
    return result;
}

LibraryViewModelBatchConfirm::ReadBack
LibraryViewModelBatchConfirm::readBackConfirmedFields(const std::vector<core::AssetID>& ids,
                                                      const core::LogSelectorProfile& profile, index::Database& db) {
    ReadBack result;
    for (const auto& id : ids) result[id] = valuesIn(db, profile, id).value_or(Values{});
    return result;
}

std::string LibraryViewModelBatchConfirm::batchConfirmSummary(const BatchConfirmOutcome& outcome) {
    if (outcome.blocked) return *outcome.blocked;
    std::string text = outcome.clips > 0
                           ? "Confirmed " + plural(outcome.clips, "clip") + " \u2014 " + plural(outcome.fields, "field")
                           : std::string("Confirmed nothing");
    if (!outcome.nothingToConfirm.empty())
        text += " \u00B7 " + std::to_string(outcome.nothingToConfirm.size()) + " had nothing left to confirm";
    if (!outcome.failed.empty()) text += " \u00B7 " + std::to_string(outcome.failed.size()) + " could not be confirmed";
    return text + ".";
}

LibraryTasks::Handle LibraryViewModelBatchConfirm::confirmSuggestionsForSelection(std::vector<core::AssetID> ids) {
    if (model_.state().confirmingSelection) return {};
    model_.assign(&LibraryState::confirmingSelection, true, Property::confirmingSelection);
    return model_.tasks().start("confirm selection", [this, ids = std::move(ids)](std::stop_token stop) {
        struct Clear {
            LibraryViewModel& model;
            ~Clear() {
                try {
                    model.tasks().onMain(
                        [&] { model.assign(&LibraryState::confirmingSelection, false, Property::confirmingSelection); });
                } catch (const LibraryShutdown&) {
                }
            }
        } clear{model_};
        auto outcome = confirmSuggestionsForClips(ids, stop);
        model_.tasks().onMain([&] {
            model_.assign(&LibraryState::lastBatchConfirm, std::optional<BatchConfirmOutcome>(std::move(outcome)),
                          Property::lastBatchConfirm);
        });
    });
}

BatchConfirmOutcome LibraryViewModelBatchConfirm::confirmSuggestionsForClips(const std::vector<core::AssetID>& ids,
                                                                             std::stop_token stop) {
    auto& tasks = model_.tasks();
    const Handle primary = tasks.onMain([&] { return model_.state().database; });
    if (!primary) return {.blocked = "No library index is open."};

    GatherInputs inputs = tasks.onMain([&] {
        const auto& state = model_.state();
        GatherInputs captured;
        captured.profile = model_.projects().resolvedPalette(state.activeProjectID);
        captured.minConfidence = state.aiConfidenceFloor;
        for (const auto& id : ids) {
            const auto asset = state.assetByID.find(id);
            if (asset == state.assetByID.end()) continue;
            captured.namesByID[id] = asset->second.url().filename().string();
            if (asset->second.kind() == core::MediaKind::video) captured.videoIDs.insert(id);
            const core::ReasoningCacheKey key{id, captured.profile.id, core::TaskIntent::full};
            if (const auto cached = state.reasoningCache.find(key); cached != state.reasoningCache.end())
                captured.cachedReasoning.emplace(id, cached->second);
        }
        return captured;
    });
    // Every clip on another volume is planned against its own index, so that a value already logged
    // there is seen and never overwritten.
    inputs.reasoningDBByID = model_.routing().resolveReadBucketsForBatch(ids);

    const auto gathered = gatherBatchConfirmPlan(ids, inputs, *primary, stop);
    BatchConfirmOutcome outcome{.nothingToConfirm = gathered.nothingToConfirm, .failed = gathered.failed};
    if (gathered.plan.empty()) return outcome;

    const bool needsProject = std::any_of(gathered.plan.begin(), gathered.plan.end(),
                                          [](const PlannedFieldConfirm& entry) { return isPaletteOwnField(entry.def); });
    if (needsProject && !tasks.onMain([&] { return model_.locations().requireActiveProject(kProjectReason); })) {
        outcome.blocked = "These suggestions include project fields \u2014 open a project first. Nothing was written.";
        return outcome;
    }

    // Per clip, its writes in plan order.
    struct Group {
        core::AssetID id;
        std::vector<index::FieldWrite> writes;
    };
    std::vector<Group> groups;
    std::set<core::AssetID> loggedMarks;
    for (const auto& entry : gathered.plan) {
        if (groups.empty() || groups.back().id != entry.assetID) groups.push_back({entry.assetID, {}});
        groups.back().writes.push_back({entry.def, entry.value, sidecar::LogSource::ai, true});
        if (entry.def.target == core::FieldTarget::logField) loggedMarks.insert(entry.assetID);
    }

    const auto wasPending = tasks.onMain([&] {
        const auto& state = model_.state();
        auto logged = state.loggedAssetIDs;
        logged.insert(loggedMarks.begin(), loggedMarks.end());
        model_.assign(&LibraryState::loggedAssetIDs, std::move(logged), Property::loggedAssetIDs);
        AssetIDSet before;
        auto pending = state.suggestedPendingIDs;
        for (const auto& [id, count] : gathered.planned)
            if (pending.erase(id) > 0) before.insert(id);
        model_.assign(&LibraryState::suggestedPendingIDs, std::move(pending), Property::suggestedPendingIDs);
        return before;
    });

    const auto total = std::to_string(groups.size());
    const auto label = [&total](std::size_t done) {
        return "Confirming " + total + " clips \u2014 " + std::to_string(done) + " done";
    };
    std::optional<core::Uuid> activity;
    if (groups.size() > kChunkSize) {
        activity = core::Uuid::random();
        tasks.onMain([&] {
            model_.activity().start({*activity, label(0), core::ActivityCenter::Activity::Kind::other,
                                     std::chrono::system_clock::now(), 0, static_cast<std::int64_t>(groups.size()), 0});
        });
    }

    std::vector<core::AssetID> groupIDs;
    for (const auto& group : groups) groupIDs.push_back(group.id);
    const auto buckets = model_.routing().resolveWriteBucketsForBatch(groupIDs);
    index::SubjectAutoLinkSink sink;
    const auto projectID = tasks.onMain([&] { return model_.state().activeProjectID; });
    const auto breadcrumb = [this](const std::string& line) {
        model_.tasks().onMain([&] { model_.diagnostics().breadcrumb(line); });
    };
    std::size_t done = 0;
    for (std::size_t start = 0; start < groups.size() && !stop.stop_requested(); start += kChunkSize) {
        const auto end = std::min(groups.size(), start + kChunkSize);
        std::vector<core::FieldWriteDurability::Result> outcomes;
        for (std::size_t i = start; i < end; ++i) {
            const auto& group = groups[i];
            const auto db = buckets.find(group.id);
            if (db == buckets.end()) {
                breadcrumb("REFUSED field write \u2014 no writable index for batch confirm of " +
                           group.id.mediaFilename());
                continue;
            }
            bool landed = false;
            for (const auto& write : group.writes)
                landed = FieldWriteFunnel::applyOne(write, group.id, *db->second, projectID, std::nullopt, &sink,
                                                    breadcrumb) ||
                         landed;
            outcomes.push_back({group.id, landed});
            ++done;
        }
        const auto plan = core::FieldWriteDurability::plan(outcomes);
        const bool anyLanded = std::any_of(outcomes.begin(), outcomes.end(), [](const auto& r) { return r.landed; });
        tasks.onMain([&] {
            model_.sidecarWriteThrough().mark(plan.sidecarIDs, plan.carrier);
            if (anyLanded) model_.annotations().setTagsRevision(model_.state().tagsRevision + 1);
            if (!activity) return;
            if (auto row = model_.activity().activity(*activity)) {
                row->completed = static_cast<std::int64_t>(done);
                row->label = label(done);
                model_.activity().start(*row);
            }
        });
    }

    // Each clip is read back from the index its writes went to.
    std::map<index::Database*, std::pair<Handle, std::vector<core::AssetID>>> readBackGroups;
    for (const auto& [id, count] : gathered.planned) {
        Handle db = primary;
        if (const auto bucket = buckets.find(id); bucket != buckets.end()) db = bucket->second;
        else if (const auto own = inputs.reasoningDBByID.find(id); own != inputs.reasoningDBByID.end() && own->second)
            db = own->second;
        auto& group = readBackGroups[db.get()];
        group.first = db;
        group.second.push_back(id);
    }
    ReadBack readBack;
    for (const auto& [raw, group] : readBackGroups)
        readBack.merge(readBackConfirmedFields(group.second, inputs.profile, *group.first));

    const auto loaded = tasks.onMain([&] {
        std::map<core::AssetID, std::filesystem::path> urls;
        for (const auto& [id, count] : gathered.planned)
            if (const auto asset = model_.state().assetByID.find(id); asset != model_.state().assetByID.end())
                urls.emplace(id, asset->second.url());
        return urls;
    });
    std::vector<BatchUndoItem> undo;
    AssetIDSet pendingAgain;
    std::vector<core::AssetID> relog;
    for (const auto& [id, planned] : gathered.planned) {
        const auto url = loaded.find(id);
        if (url == loaded.end()) continue;
        const auto values = readBack.find(id);
        std::vector<BatchUndoItem::Filled> took;
        bool logFieldTook = false;
        for (const auto& entry : gathered.plan) {
            if (entry.assetID != id) continue;
            std::optional<index::FieldValue> back;
            if (values != readBack.end())
                if (const auto value = values->second.find(entry.def.key); value != values->second.end())
                    back = value->second;
            if (!index::ConfirmVerify::taken(entry.value, back, entry.def)) continue;
            took.push_back({entry.def.key, entry.value});
            logFieldTook = logFieldTook || entry.def.target == core::FieldTarget::logField;
        }
        const auto tookCount = static_cast<std::int64_t>(took.size());
        outcome.fields += tookCount;
        if (tookCount < planned)
            outcome.failed.push_back({url->second.filename().string(),
                                      std::to_string(planned - tookCount) + " of " + std::to_string(planned) +
                                          (planned == 1 ? " field" : " fields") + " did not take"});
        if (tookCount > 0) {
            ++outcome.clips;
            undo.push_back({id, url->second.stem().string(), std::move(took)});
        } else if (wasPending.contains(id)) {
            pendingAgain.insert(id);
        }
        if (loggedMarks.contains(id) && !logFieldTook) relog.push_back(id);
    }
    for (const auto& id : relog) model_.fieldWrites().refreshLoggedStatus(id);

    tasks.onMain([&] {
        auto& state = model_.mutableState();
        if (!pendingAgain.empty()) {
            auto pending = state.suggestedPendingIDs;
            pending.insert(pendingAgain.begin(), pendingAgain.end());
            model_.assign(&LibraryState::suggestedPendingIDs, std::move(pending), Property::suggestedPendingIDs);
        }
        state.batchUndo.insert(state.batchUndo.end(), undo.begin(), undo.end());
        model_.assign(&LibraryState::batchUndoCount, static_cast<std::int64_t>(state.batchUndo.size()),
                      Property::batchUndoCount);
        model_.diagnostics().breadcrumb("confirm selection \u2014 " + std::to_string(outcome.clips) + " clip(s), " +
                                        std::to_string(outcome.fields) + " field(s), " +
                                        std::to_string(outcome.failed.size()) + " incomplete");
        if (activity) model_.activity().finish(*activity);
    });
    return outcome;
}

std::optional<Values> LibraryViewModelBatchConfirm::currentValues(const core::AssetID& id,
                                                                   const core::LogSelectorProfile& profile) {
    auto& routing = model_.routing();
    auto routed = routing.resolveWriteDatabase(id);
    if (!routed || !routed->db) routed = routing.resolveReadDatabase(id);
    if (routed && routed->db) return useRouted(*routed, [&](index::Database& db) { return valuesIn(db, profile, id); });
    const Handle primary = model_.tasks().onMain([&] { return model_.state().database; });
    return primary ? valuesIn(*primary, profile, id) : std::nullopt;
}

LibraryTasks::Handle LibraryViewModelBatchConfirm::undoLastBatchApply() {
    return model_.tasks().start("undo batch apply", [this](std::stop_token) { undoLastBatchApplyNow(); });
}

void LibraryViewModelBatchConfirm::undoLastBatchApplyNow() {
    auto& tasks = model_.tasks();
    struct Start {
        std::vector<BatchUndoItem> records;
        core::LogSelectorProfile profile;
    };
    const auto start = tasks.onMain([&]() -> std::optional<Start> {
        const auto& state = model_.state();
        if (state.batchUndo.empty() || !state.database) return std::nullopt;
        return Start{state.batchUndo, model_.projects().resolvedPalette(state.activeProjectID)};
    });
    if (!start) return;
    AssetIDSet pendingAgain;
    for (auto record = start->records.rbegin(); record != start->records.rend(); ++record) {
        const auto current = currentValues(record->id, start->profile).value_or(Values{});
        for (const auto& filled : record->filled) {
            const auto def = start->profile.field(filled.key);
            if (!def) continue;
            const auto value = current.find(filled.key);
            if (value == current.end() || value->second != filled.value) continue;
            model_.fieldWrites().fireFieldWrite({*def, index::FieldValue::cleared(), sidecar::LogSource::user, true},
                                                {record->id});
        }
        if (!record->filled.empty()) pendingAgain.insert(record->id);
    }
    tasks.onMain([&] {
        auto& state = model_.mutableState();
        // Records a confirmation added meanwhile stay undoable.
        const auto undone = std::min(start->records.size(), state.batchUndo.size());
        state.batchUndo.erase(state.batchUndo.begin(), state.batchUndo.begin() + static_cast<std::ptrdiff_t>(undone));
        model_.assign(&LibraryState::batchUndoCount, static_cast<std::int64_t>(state.batchUndo.size()),
                      Property::batchUndoCount);
        auto pending = state.suggestedPendingIDs;
        pending.insert(pendingAgain.begin(), pendingAgain.end());
        model_.assign(&LibraryState::suggestedPendingIDs, std::move(pending), Property::suggestedPendingIDs);
        model_.annotations().setTagsRevision(state.tagsRevision + 1);
    });
}

void LibraryViewModelBatchConfirm::dismissLastBatchConfirm() {
    model_.assign(&LibraryState::lastBatchConfirm, std::optional<BatchConfirmOutcome>(), Property::lastBatchConfirm);
}

} // namespace quillon::app
