#pragma once

#include "index/db/Database.h"
#include "sidecar/format/DerivationEdge.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

// The file lineage of the volume: which file was made from which (copies, proxies, transcodes, exports).
// Edges are never deleted here; a sidecar merge may turn one into a tombstone.
class DatabaseDerivationEdges {
public:
    using TimeMapping = std::optional<std::vector<sidecar::DerivationEdge::TimeSpan>>;

    explicit DatabaseDerivationEdges(Database& database) : database_(database) {}

    // Records that the child file was made from the parent. Missing content keys are taken from the
    // clips' rows by path. Answers the new edge's lower-case id, or nothing when the index is closed or a
    // live edge with the same paths, kind and time mapping exists. A travelling edge whose child is a
    // clip of this index stamps that clip's metadata clock. Throws when the write fails.
    std::optional<std::string> recordDerivationEdge(const std::string& parentPath,
                                                     const std::optional<std::string>& parentContentKey,
                                                     const std::string& childPath,
                                                     const std::optional<std::string>& childContentKey,
                                                     const std::string& kind, const TimeMapping& timeMapping,
                                                     const std::optional<std::string>& tool, bool traveling);

    // The one upsert of an edge by id: every column takes the edge's values. Throws.
    static void writeDerivationEdge(Database::Access& access, const sidecar::DerivationEdge& edge, bool traveling);
    // The stored text of a time mapping: compact JSON with sorted keys; none for an absent or empty list.
    static std::optional<std::string> timeMappingJSON(const TimeMapping& timeMapping);

private:
    Database& database_;
};

} // namespace quillon::index
