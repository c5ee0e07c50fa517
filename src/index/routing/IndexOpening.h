#pragma once

#include "index/routing/IndexOpenContext.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

class Database;

// Opens the index that backs a root or a set of roots, falling back step by step rather than refusing
// the folder: a network share's boot-disk copy (seeded once from the share under its lease), else the
// canonical index on the volume under its lease, else the volume's boot-disk copy without a lease,
// else a private in-memory index. Blocking: call from a worker thread. Status texts go to the
// context's status callback, log lines to the log.
class IndexOpening {
public:
    // A log line and the status text that goes with it.
    struct Notice {
        std::string logLine;
        std::string statusText;
        bool operator==(const Notice&) const = default;
    };

    // Boot-disk copies of this size or smaller are seeded again.
    static constexpr std::uintmax_t kWarmCopyBytes = 4096;

    // The index for one root; null when not even an in-memory index could be made.
    static std::shared_ptr<Database> openIndexDatabase(const std::filesystem::path& root,
                                                       const IndexOpenContext& context);
    // The index for the roots of one load (at least one): the volume's when they share one, else
    // one multi-root copy on the boot disk, else the first root's.
    static std::shared_ptr<Database> openIndexDatabase(const std::vector<std::filesystem::path>& roots,
                                                       const IndexOpenContext& context);
    // The standardized paths of the ".quillon/index.db" files below `root`, in walk order (nothing
    // below a ".quillon" folder is visited); none when the walk did not end within `deadlineSeconds`.
    static std::optional<std::vector<std::string>> discoverQuillIndexDBs(const std::filesystem::path& root,
                                                                         double deadlineSeconds);
    // What to log and show when another machine took the open index's lease over.
    static Notice noteIndexLeaseLost(const std::optional<std::string>& holderName);
};

} // namespace quillon::index
