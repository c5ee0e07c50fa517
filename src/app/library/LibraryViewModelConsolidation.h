#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace quillon::index {
class Database;
}

namespace quillon::app {

class LibraryViewModel;

// Folds the metadata that other index files hold for the open footage into the index a load opened:
// the per-folder indexes below boot-disk roots and the boot-disk index copies, once per boot-disk root
// and once per other volume, remembered in the user defaults.
class LibraryViewModelConsolidation {
public:
    static constexpr double kDiscoveryLimit = 8.0;
    static constexpr const char* kTreeKeyPrefix = "Quillon.consolidatedTree.";
    static constexpr const char* kVolumeKeyPrefix = "Quillon.consolidatedVolume.";

    explicit LibraryViewModelConsolidation(LibraryViewModel& model) : model_(model) {}

    // Task side; blocks for the discovery walks and the merges. Roots on several volumes, or a first
    // root without a volume, leave everything untouched. Never throws.
    void consolidateVolumeMetadataIfNeeded(const std::shared_ptr<index::Database>& db,
                                           const std::vector<std::filesystem::path>& roots);

    // Every "*.sqlite3" file directly in the boot-disk copies' folder, by name; empty when unlistable.
    static std::vector<std::filesystem::path> cacheCopies();

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
