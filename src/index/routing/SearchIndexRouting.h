#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
class VolumeLocator;
}

namespace quillon::index {

// Which index answers a search over a set of scope keys (each the standardized path of a volume root).
struct SearchIndexRouting {
    struct Plan {
        bool primaryAnswersAlone = false;
        std::vector<std::string> keysNeedingOwnEngine;
        bool operator==(const Plan&) const = default;
    };

    // Whether the file at `at` is the index of the volume `serves` (none: the root volume "/"): its
    // ".quillon/index.db", or the boot-disk copy of its volume.
    static bool index(const std::filesystem::path& at, const std::optional<std::filesystem::path>& serves,
                      core::VolumeLocator* locator = nullptr);
    // A "multi-....sqlite3" file directly in the boot-disk copy folder.
    static bool isMultiRootIndex(const std::filesystem::path& url);
    // Several keys always need their own engines, even under a multi-root copy.
    static Plan plan(const std::vector<std::string>& keys, const std::map<std::string, bool>& primaryServes);
};

} // namespace quillon::index
