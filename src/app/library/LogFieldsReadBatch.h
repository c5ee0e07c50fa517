#pragma once

#include "core/common/AssetID.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/FieldValue.h"

#include <compare>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

// What the log-field views show for one clip under one palette.
struct LogInspectorBatch {
    std::map<std::string, index::FieldValue> values;                 // the palette's fields, by key
    std::map<std::string, std::string> confirmedSubjectEntityByName; // lower-cased name -> entity id
    std::vector<std::string> subjectDisplayOrder;
    std::vector<index::DatabaseFieldReads::OrphanFieldValue> orphans; // values for keys outside the palette

    bool operator==(const LogInspectorBatch&) const = default;
};

// A cache entry's key: the clip and the palette's id.
struct LogInspectorCacheKey {
    core::AssetID asset;
    std::string profileID;

    auto operator<=>(const LogInspectorCacheKey&) const = default;
};

// The outcome of a load: the batch, or none when no index could be reached for the clip.
struct LogInspectorLoad {
    std::optional<LogInspectorBatch> batch;

    static LogInspectorLoad loaded(LogInspectorBatch batch) { return {std::move(batch)}; }
    static LogInspectorLoad unreachable() { return {}; }
    bool isUnreachable() const { return !batch.has_value(); }
    bool operator==(const LogInspectorLoad&) const = default;
};

} // namespace quillon::app
