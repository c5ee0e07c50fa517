#include "app/library/LibraryViewModelIndexOpen.h"

#include "app/library/LibraryViewModel.h"
#include "core/common/Log.h"
#include "index/db/Database.h"
#include "index/routing/IndexOpenContext.h"
#include "index/routing/IndexOpening.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace quillon::app {

index::IndexOpenContext LibraryViewModelIndexOpen::context() {
    index::IndexOpenContext context;
    context.defaults = &model_.services().defaults;
    context.locator = model_.services().volumes;
    // Both callbacks may come from other threads, the lease's after the model is gone: they post to
    // the main thread, where the model is looked up again.
    QPointer<LibraryViewModel> model(&model_);
    context.status = [model](const std::string& text) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [model, text] {
            if (model) model->setAestheticsStatus(text);
        }, Qt::QueuedConnection);
    };
    context.leaseLost = [model](const std::optional<std::string>& holder) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [model, holder] {
            if (model) model->indexOpen().noteIndexLeaseLost(holder);
        }, Qt::QueuedConnection);
    };
    return context;
}

std::shared_ptr<index::Database> LibraryViewModelIndexOpen::openIndexDatabase(const std::filesystem::path& root) {
    return index::IndexOpening::openIndexDatabase(root, context());
}

std::shared_ptr<index::Database>
LibraryViewModelIndexOpen::openIndexDatabase(const std::vector<std::filesystem::path>& roots) {
    return index::IndexOpening::openIndexDatabase(roots, context());
}

std::optional<std::vector<std::string>> LibraryViewModelIndexOpen::discoverQuillIndexDBs(const std::filesystem::path& root,
                                                                                         double deadline) {
    return index::IndexOpening::discoverQuillIndexDBs(root, deadline);
}

void LibraryViewModelIndexOpen::noteIndexLeaseLost(const std::optional<std::string>& holderName) {
    const auto notice = index::IndexOpening::noteIndexLeaseLost(holderName);
    core::log::warning("{}", notice.logLine);
    model_.setAestheticsStatus(notice.statusText);
}

} // namespace quillon::app
