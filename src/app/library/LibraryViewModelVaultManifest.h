#pragma once

#include "core/palette/LogSelectorProfileStore.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quillon::core {
class VolumeLocator;
}

namespace quillon::app {

class LibraryViewModel;

// The library's vault manifest (".quillon/vault.json" of its volume) and the logging profiles it
// carries: at open the manifests found are merged into the profile store and the index, and the merged
// manifest is written back.
class LibraryViewModelVaultManifest {
public:
    explicit LibraryViewModelVaultManifest(LibraryViewModel& model) : model_(model) {}

    // Main thread: logProfiles = every profile of the store, or the built-in profiles when the store
    // cannot be read; advances profilesRevision.
    void loadLogProfiles();
    core::LogSelectorProfileStore& logProfileStore() { return logProfileStore_; }

    // Task side. Reads every manifest of the open roots (3 s each), imports the profiles this machine
    // lacks or holds older, merges rosters and people into the primary index, tells how many profiles
    // came in, then writes the merged manifest back. Stops once `generation` is stale.
    void syncVaultManifestOnOpen(std::int64_t generation);
    // Task side. Merges the local profiles and the index's rosters and people into the manifest on disk
    // and writes it, within 3 s, only when something changed. Nothing without a write root or an index.
    void writeVaultManifestMerged();

    // Main thread: the volume root that receives the manifest; none without roots, for roots on several
    // volumes, or on the boot volume.
    std::optional<std::filesystem::path> vaultManifestWriteRoot() const;

private:
    // Any thread: the manifest files to read, each once: the write root's, then each root's own.
    static std::vector<std::filesystem::path> vaultManifestReadURLs(const std::optional<std::filesystem::path>& writeRoot,
                                                                    const std::vector<std::filesystem::path>& roots,
                                                                    bool overriddenToShare,
                                                                    core::VolumeLocator* volumes);

    LibraryViewModel& model_;
    core::LogSelectorProfileStore logProfileStore_;
};

} // namespace quillon::app
