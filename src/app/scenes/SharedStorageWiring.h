#pragma once

#include "app/library/LibraryTasks.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace quillon::core {
class AssetJobEngine;
class KeelsonModel;
} // namespace quillon::core
namespace quillon::index {
class Database;
}

namespace quillon::app {

class LibraryViewModel;

// What the wiring sets on the shared-storage model besides asking it.
struct SharedStorageBinding {
    std::shared_ptr<core::KeelsonModel> model;
    std::function<void(std::shared_ptr<index::Database>)> setDatabase;
    std::function<void(core::AssetJobEngine*)> setAmbientJobs;
    // Discovers the shared-storage volumes under the roots; blocking, run off the main thread. The token
    // stops when a newer run replaces this one.
    std::function<void(const std::vector<std::filesystem::path>&, std::stop_token)> refresh;
};

// Ties the shared-storage model to the library: at first appearance and whenever the open roots change
// it hands over the index and the job engine, lets the library reach the model, and re-discovers the
// volumes. The index is handed over again whenever the library's index changes, since the roots change
// while no index is open. Main thread.
class SharedStorageWiring : public QObject {
    Q_OBJECT
public:
    SharedStorageWiring(LibraryViewModel& library, SharedStorageBinding binding, QObject* parent = nullptr);
    ~SharedStorageWiring() override;

    void run();

private:
    LibraryViewModel& library_;
    SharedStorageBinding binding_;
    LibraryTasks::Handle refreshing_;
};

} // namespace quillon::app
