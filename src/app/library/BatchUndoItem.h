#pragma once

#include "core/common/AssetID.h"
#include "index/tables/logging/FieldValue.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

// What one batch confirmation wrote to one clip, kept so that batch undo can take it back.
struct BatchUndoItem {
    struct Filled {
        std::string key;
        index::FieldValue value;
        bool operator==(const Filled&) const = default;
    };

    core::AssetID id;
    // The file name without extension when the record was made.
    std::string oldBase;
    // The fields written and verified, with the values written, in plan order.
    std::vector<Filled> filled;

    bool operator==(const BatchUndoItem&) const = default;
};

} // namespace quillon::app
