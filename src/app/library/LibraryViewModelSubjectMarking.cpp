#include "app/library/LibraryViewModelSubjectMarking.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelPlayhead.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelRouting.h"
#include "index/db/Database.h"
#include "index/tables/logging/DatabaseSelectionReads.h"
#include "index/tables/people/DatabaseEntities.h"

namespace quillon::app {

using Property = LibraryViewModel::Property;

void LibraryViewModelSubjectMarking::armSubjectExampleMarquee(const SubjectExamplePrompt& prompt) {
    const auto primary = model_.tasks().onMain([this] {
        model_.assign(&LibraryState::subjectExamplePrompt, std::optional<SubjectExamplePrompt>(),
                      Property::subjectExamplePrompt);
        return model_.state().database;
    });
    if (!primary) return;
    std::optional<core::Entity> entity;
    try {
        entity = index::DatabaseEntities(*primary).entity(prompt.entityID);
    } catch (const std::exception&) {
        return;
    }
    if (!entity || entity->deleted) return;
    model_.tasks().onMain([&] {
        model_.assign(&LibraryState::subjectMarkPrefill, std::optional<core::Entity>(*entity), Property::subjectMarkPrefill);
        if (!model_.state().subjectMarkModeActive) model_.playhead().toggleSubjectMarkMode();
    });
}

std::vector<std::string> LibraryViewModelSubjectMarking::orderedSubjectDisplayNames(const core::AssetID& assetID,
                                                                                    const std::vector<std::string>& names) {
    if (names.empty()) return names;
    const auto routed = model_.routing().resolveReadDatabase(assetID);
    if (!routed || !routed->db) return names;
    const auto profileID =
        model_.tasks().onMain([this] { return model_.projects().resolvedPalette(model_.state().activeProjectID).id; });
    auto ordered = names;
    useRouted(*routed, [&](index::Database& db) {
        try {
            ordered = index::DatabaseSelectionReads(db).orderedSubjectDisplayNames(assetID, profileID, names, std::nullopt);
        } catch (const std::exception&) {
            ordered = names;
        }
    });
    return ordered;
}

} // namespace quillon::app
