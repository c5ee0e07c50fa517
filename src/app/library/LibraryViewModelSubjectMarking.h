#pragma once

#include "app/library/SubjectExamplePrompt.h"
#include "core/common/AssetID.h"

#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// Marking examples of subjects on clips, and the order in which a clip's subject names are shown.
class LibraryViewModelSubjectMarking {
public:
    explicit LibraryViewModelSubjectMarking(LibraryViewModel& model) : model_(model) {}

    // Blocking; any thread. Clears subjectExamplePrompt; when the primary index holds the prompt's entity
    // alive, makes it subjectMarkPrefill and arms marking unless it is armed already.
    void armSubjectExampleMarquee(const SubjectExamplePrompt& prompt);
    // Blocking; any thread. The names in the order the clip's subjects are shown (most prominent first);
    // the names unchanged without a readable index or on a failed read.
    std::vector<std::string> orderedSubjectDisplayNames(const core::AssetID& assetID,
                                                        const std::vector<std::string>& names);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
