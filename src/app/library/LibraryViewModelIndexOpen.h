#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::index {
class Database;
struct IndexOpenContext;
} // namespace quillon::index

namespace quillon::app {

class LibraryViewModel;

// The model's side of opening a volume's index: where it lives, its lease and the fallbacks; status
// texts and lease take-overs reach the user through the model's status line.
class LibraryViewModelIndexOpen {
public:
    explicit LibraryViewModelIndexOpen(LibraryViewModel& model) : model_(model) {}

    // Task side; null when not even an in-memory index could be made.
    std::shared_ptr<index::Database> openIndexDatabase(const std::filesystem::path& root);
    std::shared_ptr<index::Database> openIndexDatabase(const std::vector<std::filesystem::path>& roots);
    std::optional<std::vector<std::string>> discoverQuillIndexDBs(const std::filesystem::path& root, double deadline);

    // Main thread: another machine took the open index's lease over.
    void noteIndexLeaseLost(const std::optional<std::string>& holderName);

private:
    index::IndexOpenContext context();

    LibraryViewModel& model_;
};

} // namespace quillon::app
