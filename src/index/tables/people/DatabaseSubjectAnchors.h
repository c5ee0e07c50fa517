#pragma once

#include "core/common/AssetID.h"
#include "core/subjects/SubjectAnchor.h"
#include "index/db/Database.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

// The example boxes of subjects in clips (`subject_anchors`).
class DatabaseSubjectAnchors {
public:
    explicit DatabaseSubjectAnchors(Database& database) : database_(database) {}

    // Anchors of the entity, clip and project given (any when none), pending proposals included,
    // tombstones only with includeDeleted; by id. Empty when closed or when the read cannot be prepared.
    std::vector<core::SubjectAnchor> subjectAnchors(const std::optional<std::string>& entityID,
                                                    const std::optional<core::AssetID>& assetID,
                                                    const std::optional<std::string>& projectID,
                                                    bool includeDeleted);

private:
    Database& database_;
};

} // namespace quillon::index
