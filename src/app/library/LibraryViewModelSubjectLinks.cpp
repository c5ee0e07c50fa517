#include "app/library/LibraryViewModelSubjectLinks.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAnnotations.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/SidecarWriteThrough.h"
#include "core/common/Text.h"
#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/projects/ProjectTree.h"
#include "index/db/Database.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseSelectionReads.h"
#include "index/tables/people/DatabaseEntities.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

bool isSubjectKind(core::FieldKind kind) { return kind == core::FieldKind::players || kind == core::FieldKind::subject; }

void addSubjectKeys(const core::LogSelectorProfile& palette, std::set<std::string>& keys) {
    for (const auto& def : palette.fields)
        if (isSubjectKind(def.kind)) keys.insert(def.key);
}

// Drops the names (lower-cased) from the clip's people and subject fields in `db`: a list keeps its other
// entries, a value left empty or a single matching value is deleted. True when a write was issued.
bool clearSubjectFieldTokens(index::Database& db, const std::set<std::string>& names,
                             const std::set<std::string>& subjectKeys, const core::AssetID& id) {
    std::map<std::string, sidecar::LogField> fields;
    index::DatabaseLogFields logFields(db);
    try {
        fields = logFields.logFields(id);
    } catch (const std::exception&) {
        return false;
    }
    const auto named = [&](const std::string& text) { return names.contains(core::text::lowercased(text)); };
    bool issued = false;
    for (const auto& key : subjectKeys) {
        const auto field = fields.find(key);
        if (field == fields.end()) continue;
        try {
            if (const auto* list = field->second.value.list()) {
                std::vector<std::string> kept;
                std::copy_if(list->begin(), list->end(), std::back_inserter(kept),
                             [&](const std::string& entry) { return !named(entry); });
                if (kept.size() == list->size()) continue;
                issued = true;
                if (kept.empty())
                    logFields.deleteLogField(key, id);
                else
                    logFields.setLogFieldList(key, kept, sidecar::LogSource::user, std::nullopt, true, std::nullopt, id);
            } else if (const auto* text = field->second.value.text(); text && named(*text)) {
                issued = true;
                logFields.deleteLogField(key, id);
            }
        } catch (const std::exception&) {
            // A failed write leaves that field; the others are still cleared.
        }
    }
    return issued;
}

} // namespace

std::string LibraryViewModelSubjectLinks::spanRederiveKey(const std::string& entityID, const core::AssetID& assetID) {
    return core::text::lowercased(entityID) + "|" + assetID.rawValue();
}

std::vector<index::AssetSubjectAppearance> LibraryViewModelSubjectLinks::subjectsInClip(const core::AssetID& id) {
    const auto routed = model_.routing().resolveReadDatabase(id);
    if (!routed || !routed->db) return {};
    std::vector<index::AssetSubjectAppearance> out;
    useRouted(*routed, [&](index::Database& db) {
        try {
            out = index::DatabaseSelectionReads(db).subjectsInAsset(id);
        } catch (const std::exception&) {
            out.clear();
        }
    });
    return out;
}

std::optional<std::set<std::string>> LibraryViewModelSubjectLinks::activeCastScopeUIDs() const {
    return model_.tasks().onMain([this]() -> std::optional<std::set<std::string>> {
        const auto& active = model_.state().activeProjectID;
        if (!active) return std::nullopt;
        const auto owner = core::ProjectTree::castOwningProject(*active, model_.projects().projectList());
        if (!owner) return std::nullopt;
        std::set<std::string> ids;
        if (owner->subjects)
            for (const auto& subject : *owner->subjects)
                if (!subject.deleted) ids.insert(core::text::lowercased(subject.id));
        return ids;
    });
}

std::vector<core::Entity> LibraryViewModelSubjectLinks::subjectFieldSuggestions(const std::string& matching,
                                                                                const std::vector<std::string>& kinds) {
    const auto typed = core::text::caseFold(core::text::trimmed(matching));
    if (typed.empty()) return {};
    const auto primary = model_.tasks().onMain([this] { return model_.state().database; });
    if (!primary) return {};
    std::vector<core::Entity> entities;
    try {
        entities = index::DatabaseEntities(*primary).entities(false);
    } catch (const std::exception&) {
        entities.clear();
    }
    std::set<std::string> wanted;
    for (const auto& kind : kinds)
        if (!kind.empty()) wanted.insert(core::text::lowercased(kind));
    const auto cast = activeCastScopeUIDs();
    std::erase_if(entities, [&](const core::Entity& entity) {
        if (!wanted.empty() && !wanted.contains(entity.kind)) return true;
        if (entity.name.empty() || core::text::caseFold(entity.name).find(typed) == std::string::npos) return true;
        return cast && !cast->contains(entity.id);
    });
    std::stable_sort(entities.begin(), entities.end(), [](const core::Entity& a, const core::Entity& b) {
        // Equal names under the case-insensitive order fall back to their exact text, then to the id.
        if (const int byName = core::text::naturalCompare(a.name, b.name); byName != 0) return byName < 0;
        return a.id < b.id;
    });
    if (entities.size() > kSuggestionLimit) entities.resize(kSuggestionLimit);
    return entities;
}

void LibraryViewModelSubjectLinks::removeSubjectFromClips(const std::string& entityID,
                                                          const std::vector<core::AssetID>& assetIDs) {
    const auto primary = model_.tasks().onMain([this] { return model_.state().database; });
    if (!primary || assetIDs.empty()) return;
    std::optional<core::Entity> entity;
    try {
        entity = index::DatabaseEntities(*primary).entity(entityID);
    } catch (const std::exception&) {
        return;
    }
    if (!entity) return;
    std::set<std::string> names;
    if (!entity->name.empty()) names.insert(core::text::lowercased(entity->name));
    const auto subjectKeys = model_.tasks().onMain([this] {
        std::set<std::string> keys;
        addSubjectKeys(model_.projects().resolvedPalette(model_.state().activeProjectID), keys);
        for (const auto& palette : model_.state().logProfiles)
            addSubjectKeys(palette, keys);
        for (const auto& palette : core::DefaultLogSelectorProfiles::all())
            addSubjectKeys(palette, keys);
        return keys;
    });
    bool changed = false;
    std::vector<core::AssetID> fieldsCleared;
    const auto clearTokens = [&](const core::AssetID& id) {
        if (subjectKeys.empty() || names.empty()) return;
        const auto read = model_.routing().resolveReadDatabase(id);
        if (!read || !read->db) return;
        useRouted(*read, [&](index::Database& db) {
            if (!clearSubjectFieldTokens(db, names, subjectKeys, id)) return;
            changed = true;
            fieldsCleared.push_back(id);
        });
    };
    const auto guarded = [](auto&& step) {
        try {
            return step();
        } catch (const std::exception&) {
            return false;
        }
    };
    std::vector<core::AssetID> deferred;
    for (const auto& id : assetIDs) {
        const auto write = model_.routing().resolveWriteDatabase(id);
        if (!write || !write->db) continue;
        if (write->db == primary) {
            deferred.push_back(id);
            continue;
        }
        useRouted(*write, [&](index::Database& db) {
            index::DatabaseEntities entities(db);
            changed = guarded([&] { return entities.removeSubjectLink(entityID, id); }) || changed;
            clearTokens(id);
            changed = guarded([&] { return entities.reconcileSubjectTagMirror(id); }) || changed;
        });
    }
    index::DatabaseEntities primaryEntities(*primary);
    for (const auto& id : deferred) {
        guarded([&] { return primaryEntities.removeSubjectLink(entityID, id); });
        clearTokens(id);
    }
    // The primary index's clips are re-mirrored together once their links and fields are settled.
    std::int64_t mirrored = 0;
    for (const auto& id : deferred)
        if (guarded([&] { return primaryEntities.reconcileSubjectTagMirror(id); })) ++mirrored;
    if (mirrored > 0 || changed)
        model_.tasks().onMain([&] {
            // Cleared field values reach the clips' sidecars as every other field write does.
            if (!fieldsCleared.empty()) model_.sidecarWriteThrough().mark(fieldsCleared, core::SidecarCarrier::jsonAndXMP);
            model_.annotations().setTagsRevision(model_.state().tagsRevision + 1);
        });
    refreshSubjects();
}

void LibraryViewModelSubjectLinks::refreshSubjects() {
    const auto primary = model_.tasks().onMain([this] { return model_.state().database; });
    std::optional<AssetIDSet> confirmed;
    if (!primary) {
        confirmed.emplace();
    } else {
        try {
            confirmed = index::DatabaseEntities(*primary).assetIDsWithConfirmedSubjectLinks();
        } catch (const std::exception&) {
            confirmed.reset();
        }
    }
    model_.tasks().onMain([&] {
        if (confirmed)
            model_.assign(&LibraryState::assetsWithConfirmedSubjects, std::move(*confirmed),
                          Property::assetsWithConfirmedSubjects);
        model_.bump(&LibraryState::subjectsRevision, Property::subjectsRevision);
    });
}

void LibraryViewModelSubjectLinks::scheduleSubjectSpanRederive(const std::string& entityID,
                                                               const core::AssetID& assetID) {
    if (entityID.empty()) return;
    model_.tasks().onMain([&] {
        auto& state = model_.mutableState();
        state.pendingSpanRederives.insert(spanRederiveKey(entityID, assetID));
        if (state.spanRederiveTask) return;
        state.spanRederiveTask = model_.tasks().start("spanRederive", [this](std::stop_token stop) {
            // Requests within the window join one drain; a model shutting down drains nothing.
            const auto end = std::chrono::steady_clock::now() + kSpanRederiveWindow;
            while (std::chrono::steady_clock::now() < end) {
                if (stop.stop_requested()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            drainSpanRederives();
        });
    });
}

std::vector<std::string> LibraryViewModelSubjectLinks::drainSpanRederives() {
    return model_.tasks().onMain([this] {
        auto& state = model_.mutableState();
        state.spanRederiveTask.reset();
        std::vector<std::string> keys(state.pendingSpanRederives.begin(), state.pendingSpanRederives.end());
        state.pendingSpanRederives.clear();
        return keys;
    });
}

} // namespace quillon::app
