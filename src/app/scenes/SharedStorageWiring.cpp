#include "app/scenes/SharedStorageWiring.h"

#include "app/library/LibraryViewModel.h"
#include "core/media/KeelsonModel.h"

namespace quillon::app {

SharedStorageWiring::SharedStorageWiring(LibraryViewModel& library, SharedStorageBinding binding, QObject* parent)
    : QObject(parent), library_(library), binding_(std::move(binding)) {
    connect(&library_, &LibraryViewModel::changed, this, [this](LibraryViewModel::Property property) {
        if (property == LibraryViewModel::Property::roots) run();
        else if (property == LibraryViewModel::Property::database && binding_.setDatabase)
            binding_.setDatabase(library_.state().database);
    });
}

SharedStorageWiring::~SharedStorageWiring() = default;

void SharedStorageWiring::run() {
    if (binding_.setDatabase) binding_.setDatabase(library_.state().database);
    if (binding_.setAmbientJobs) binding_.setAmbientJobs(&library_.jobs());
    library_.mutableState().keelson = binding_.model;
    if (binding_.refresh) {
        auto previous = refreshing_;
        previous.requestStop();
        refreshing_ = library_.tasks().start(
            "shared-storage refresh",
            [refresh = binding_.refresh, roots = library_.state().roots, previous](std::stop_token stop) {
                previous.wait();
                if (!stop.stop_requested()) refresh(roots, stop);
            });
    }
}

} // namespace quillon::app
