#include "app/library/LibraryViewModelPeople.h"

#include "app/library/LibraryViewModel.h"
#include "core/common/Caught.h"
#include "index/db/Database.h"
#include "index/tables/people/DatabaseFaceClusters.h"

namespace quillon::app {

void LibraryViewModelPeople::refreshPeopleClusters() {
    using Property = LibraryViewModel::Property;
    auto& tasks = model_.tasks();
    const auto db = tasks.onMain([&] { return model_.state().database; });
    if (!db) {
        tasks.onMain([&] {
            model_.assign(&LibraryState::peopleClusters, std::vector<core::FaceClusterSummary>{},
                          Property::peopleClusters);
        });
        return;
    }
    index::DatabaseFaceClusters store(*db);
    core::caught([&] { return store.ensureEntitiesForNamedClusters(); });
    auto clusters = core::caught([&] { return store.faceClusters(); }).value_or(std::vector<core::FaceClusterSummary>{});
    tasks.onMain([&] {
        model_.assign(&LibraryState::peopleClusters, std::move(clusters), Property::peopleClusters);
        model_.bump(&LibraryState::peopleRevision, Property::peopleRevision);
    });
}

} // namespace quillon::app
