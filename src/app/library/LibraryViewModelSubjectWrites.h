#pragma once

#include "core/common/AssetID.h"
#include "index/tables/logging/FieldWrite.h"

#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The library's bookkeeping after a people or subject field value was written to clips: settles the
// suggested new subjects of the clips, queues the subjects' span re-derivations, joins the named
// subjects to the active project's cast, refreshes the subject lists and the vault manifest, and for a
// single clip asks for an example mark of a named subject the clip shows no evidence of.
class LibraryViewModelSubjectWrites {
public:
    explicit LibraryViewModelSubjectWrites(LibraryViewModel& model) : model_(model) {}

    // Blocking; any thread (state on the main thread). Does nothing for an unconfirmed write, another
    // field kind, or without a primary index. `ids` are all the write's target clips.
    void handleSubjectFieldWrite(const index::FieldWrite& write, const std::vector<core::AssetID>& ids);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
