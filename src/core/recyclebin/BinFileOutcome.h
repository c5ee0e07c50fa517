#pragma once

#include "core/recyclebin/BinActionReadiness.h"
#include "core/recyclebin/BinFileAction.h"
#include "core/recyclebin/BinIdentity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {

// What one recycle-bin file action did to one file.
struct BinFileOutcome {
    BinIdentity identity;
    BinFileAction action = BinFileAction::stage;
    bool succeeded = false;
    std::optional<std::string> resultingPath;  // where the file is after a successful stage or restore
    std::optional<BinActionReadiness> blocked; // why the action was refused before it started
    std::optional<std::string> error;
    std::vector<std::string> residue; // what was left behind uncleaned
    std::optional<std::string> note;
    std::optional<std::string> destination;
    std::optional<std::int64_t> bytesRemoved;

    const std::string& id() const { return identity.path; }

    bool operator==(const BinFileOutcome&) const = default;
};

} // namespace quillon::core
