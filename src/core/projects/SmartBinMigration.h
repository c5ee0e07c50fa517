#pragma once

#include "core/projects/ClipProject.h"
#include "core/projects/ProjectStore.h"
#include "core/library/SmartCollection.h"
#include "core/time/UnixTime.h"
#include "core/common/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// Turns saved collections into smart-bin projects.
struct SmartBinMigration {
    struct Result {
        std::vector<ClipProject> created;        // written by this run, in collection order
        std::vector<Uuid> migratedCollectionIDs; // now represented by a live smart bin, in collection order
        bool operator==(const Result&) const = default;
    };

    // A new smart bin with a new lower-case id, the collection's name and query, and the author.
    static ClipProject project(const SmartCollection& collection, const std::optional<std::string>& author,
                               UnixTime now);
    // Some live project has the collection's query and name (exact texts).
    static bool hasEquivalentLiveBin(const SmartCollection& collection,
                                     const std::vector<ClipProject>& existing);
    // For each collection without an equivalent live bin in `existing`, writes a new bin through the store;
    // a collection whose write fails is in neither list and is tried again next time.
    static Result run(const std::vector<SmartCollection>& collections,
                      const std::vector<ClipProject>& existing, const ProjectStore& store,
                      const std::optional<std::string>& author, UnixTime now);
};

} // namespace quillon::core
