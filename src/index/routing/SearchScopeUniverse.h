#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillon::index {

// The scope keys of an "everywhere" search.
struct SearchScopeUniverse {
    // The session's keys (each once; an empty key counts as "/" when comparing, and stays empty),
    // then each mounted root not yet covered whose `hasIndex` answers true.
    static std::vector<std::string>
    everywhereKeys(const std::vector<std::string>& sessionKeys,
                   const std::vector<std::filesystem::path>& mountedVolumeRoots,
                   const std::function<bool(const std::filesystem::path&)>& hasIndex);
    // The boot-disk copy is asked about first, then the volume's ".quillon/index.db".
    static bool indexExists(const std::filesystem::path& volumeRoot,
                            const std::function<bool(const std::string&)>& fileExists);
};

} // namespace quillon::index
