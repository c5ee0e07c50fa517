#pragma once

#include "core/subjects/FaceClusterSummary.h"
#include "index/db/Database.h"

#include <cstdint>
#include <vector>

namespace quillon::index {

// Face clusters: the listing of people and the binding of named clusters to entities.
class DatabaseFaceClusters {
public:
    explicit DatabaseFaceClusters(Database& database) : database_(database) {}

    // The clustered faces that have an embedding, grouped per cluster, most faces first, then by cluster
    // id as text; each with its best face (highest confidence, then lowest face id). Placeholder
    // clusters ("unclustered_...") are left out. Empty when closed; throws DatabaseError on a failed read.
    std::vector<core::FaceClusterSummary> faceClusters();
    // Binds every named, unbound cluster (by cluster id) to the live person of that name, minting one
    // when there is none (later clusters of that name reuse it), and clears the cluster's own name.
    // One transaction. Returns how many clusters it bound. Throws DatabaseError.
    std::int64_t ensureEntitiesForNamedClusters();

private:
    Database& database_;
};

} // namespace quillon::index
