#pragma once

namespace quillon::app {

class LibraryViewModel;

// The people of the library: the face clusters of the primary index.
class LibraryViewModelPeople {
public:
    explicit LibraryViewModelPeople(LibraryViewModel& model) : model_(model) {}

    // Task side: without a primary index, empties peopleClusters. Otherwise binds the index's named
    // clusters to entities (a failure is ignored), reloads peopleClusters from it (empty when the read
    // fails; views are told only of a change) and advances peopleRevision.
    void refreshPeopleClusters();

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
