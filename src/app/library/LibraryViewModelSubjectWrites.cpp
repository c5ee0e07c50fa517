#include "app/library/LibraryViewModelSubjectWrites.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelSubjectLinks.h"
#include "app/library/LibraryViewModelVaultManifest.h"
#include "core/common/Text.h"
#include "core/projects/ProjectTree.h"
#include "index/db/Database.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseSubjectAnchors.h"

#include <algorithm>
#include <chrono>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

std::vector<std::string> namesOf(const index::FieldValue& value) {
    if (const auto* text = value.scalarText()) return {*text};
    if (const auto* items = value.listValues()) return *items;
    return {};
}

// The first entity, in the order read, whose name is the trimmed name ignoring case; none for a blank name.
const core::Entity* resolvedEntity(const std::string& name, const std::vector<core::Entity>& entities) {
    const auto trimmed = core::text::trimmed(name);
    if (trimmed.empty()) return nullptr;
    const auto folded = core::text::caseFold(trimmed);
    const auto found = std::find_if(entities.begin(), entities.end(), [&](const core::Entity& entity) {
        return core::text::caseFold(entity.name) == folded;
    });
    return found == entities.end() ? nullptr : &*found;
}

// A positive example box on the clip, or a first link to the clip that a match scored above zero.
bool hasEvidence(index::Database& db, const core::Entity& entity, const core::AssetID& clip) {
    std::vector<core::SubjectAnchor> anchors;
    std::vector<index::SubjectLink> links;
    try {
        anchors = index::DatabaseSubjectAnchors(db).subjectAnchors(entity.id, std::nullopt, std::nullopt, false);
    } catch (const std::exception&) {
        anchors.clear();
    }
    try {
        links = index::DatabaseEntities(db).subjectLinks(entity.id, std::nullopt, false);
    } catch (const std::exception&) {
        links.clear();
    }
    if (std::any_of(anchors.begin(), anchors.end(), [&](const core::SubjectAnchor& anchor) {
            return anchor.assetID == clip.rawValue() && anchor.isPositive();
        }))
        return true;
    const auto link = std::find_if(links.begin(), links.end(),
                                   [&](const index::SubjectLink& l) { return l.assetID == clip; });
    return link != links.end() && link->confidence > 0;
}

} // namespace

void LibraryViewModelSubjectWrites::handleSubjectFieldWrite(const index::FieldWrite& write,
                                                            const std::vector<core::AssetID>& ids) {
    const auto kind = write.def.kind;
    if (!write.confirmed || (kind != core::FieldKind::subject && kind != core::FieldKind::players)) return;
    const auto primary = model_.tasks().onMain([this] { return model_.state().database; });
    if (!primary) return;
    const auto names = namesOf(write.value);
    std::vector<core::Entity> entities;
    try {
        entities = index::DatabaseEntities(*primary).entities(false);
    } catch (const std::exception&) {
        entities.clear();
    }

    if (!names.empty())
        for (const auto& clip : ids)
            for (const auto& name : names)
                if (const auto* entity = resolvedEntity(name, entities); entity && !entity->id.empty())
                    model_.subjectLinks().scheduleSubjectSpanRederive(entity->id, clip);

    if (!names.empty())
        model_.tasks().onMain([&] {
            const auto& active = model_.state().activeProjectID;
            if (!active) return;
            const auto owner = core::ProjectTree::castOwningProject(*active, model_.projects().projectList());
            if (!owner) return;
            for (const auto& name : names) {
                const auto* entity = resolvedEntity(name, entities);
                if (!entity) continue;
                model_.projects().mutateProject(owner->id, false, [&](core::ClipProject& project) {
                    project.subjects = core::ProjectSubject::upsert(
                        project.subjects.value_or(std::vector<core::ProjectSubject>{}), entity->id, entity->name,
                        entity->kind, entity->recognitionMode, entity->aliases, entity->jerseyBinding, {},
                        std::chrono::system_clock::now());
                });
            }
        });

    if (kind != core::FieldKind::subject) return;
    model_.subjectLinks().refreshSubjects();
    model_.tasks().start("refreshVaultManifest",
                         [this](std::stop_token) { model_.vaultManifest().writeVaultManifestMerged(); });

    if (ids.size() != 1) return;
    const auto& clip = ids.front();
    for (const auto& name : names) {
        const auto* entity = resolvedEntity(name, entities);
        if (!entity || hasEvidence(*primary, *entity, clip)) continue;
        const SubjectExamplePrompt prompt{entity->id, entity->name, clip, write.def.key};
        model_.tasks().onMain([&] {
            model_.assign(&LibraryState::subjectExamplePrompt, std::optional(prompt), Property::subjectExamplePrompt);
        });
        return;
    }
    // Every named subject shows on the clip: an earlier request of this clip and field is settled.
    model_.tasks().onMain([&] {
        const auto& current = model_.state().subjectExamplePrompt;
        if (current && current->assetID == clip && current->fieldKey == write.def.key)
            model_.assign(&LibraryState::subjectExamplePrompt, std::optional<SubjectExamplePrompt>(),
                          Property::subjectExamplePrompt);
    });
}

} // namespace quillon::app
