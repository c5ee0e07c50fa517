#include "app/library/LibraryTasks.h"

#include "core/common/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace quillon::app {

struct LibraryTasks::Handle::State {
    std::stop_source stop;
    mutable std::mutex mutex;
    mutable std::condition_variable finishedChanged;
    bool finished = false;
};

bool LibraryTasks::Handle::isFinished() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

void LibraryTasks::Handle::requestStop() {
    if (state_) state_->stop.request_stop();
}

void LibraryTasks::Handle::wait() const {
    if (!state_) return;
    std::unique_lock lock(state_->mutex);
    state_->finishedChanged.wait(lock, [&] { return state_->finished; });
}

LibraryTasks::LibraryTasks() = default;

LibraryTasks::~LibraryTasks() { shutdown(); }

bool LibraryTasks::isMainThread() {
    const auto* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

LibraryTasks::Handle LibraryTasks::start(std::string name, std::function<void(std::stop_token)> work) {
    auto state = std::make_shared<Handle::State>();
    std::lock_guard lock(mutex_);
    prune();
    if (stop_.stop_requested()) {
        state->finished = true;
        return Handle(state);
    }
    auto shutdownToken = stop_.get_token();
    running_.push_back({state, {}});
    running_.back().thread = std::jthread([state, shutdownToken, name = std::move(name), work = std::move(work)] {
        std::stop_callback forward(shutdownToken, [state] { state->stop.request_stop(); });
        try {
            work(state->stop.get_token());
        } catch (const LibraryShutdown&) {
        } catch (const std::exception& error) {
            core::log::error("library task {} failed: {}", name, error.what());
        }
        std::lock_guard inner(state->mutex);
        state->finished = true;
        state->finishedChanged.notify_all();
    });
    return Handle(state);
}

void LibraryTasks::prune() {
    for (auto it = running_.begin(); it != running_.end();) {
        bool finished;
        {
            std::lock_guard inner(it->state->mutex);
            finished = it->state->finished;
        }
        it = finished ? running_.erase(it) : std::next(it);
    }
}

void LibraryTasks::shutdown() {
    stop_.request_stop();
    std::list<Running> running;
    {
        std::lock_guard lock(mutex_);
        running.swap(running_);
    }
    running.clear(); // joins
}

namespace {

// One trip to the main thread. Both the posted function and shutdown() run on the main thread, so a
// cancelled hop is never run afterwards.
struct Hop {
    std::mutex mutex;
    std::condition_variable cv;
    std::function<void()> fn;
    bool done = false;
    bool cancelled = false;
    std::exception_ptr error;
};

} // namespace

void LibraryTasks::hop(std::function<void()> fn) {
    auto hop = std::make_shared<Hop>();
    hop->fn = std::move(fn);
    std::stop_callback cancel(stop_.get_token(), [hop] {
        std::lock_guard lock(hop->mutex);
        hop->cancelled = true;
        hop->cv.notify_all();
    });
    {
        std::lock_guard lock(hop->mutex);
        if (hop->cancelled) throw LibraryShutdown();
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [hop] {
            {
                std::lock_guard lock(hop->mutex);
                if (hop->cancelled) return;
            }
            std::exception_ptr error;
            try {
                hop->fn();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(hop->mutex);
            hop->error = error;
            hop->done = true;
            hop->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(hop->mutex);
    hop->cv.wait(lock, [&] { return hop->done || hop->cancelled; });
    if (!hop->done) throw LibraryShutdown();
    if (hop->error) std::rethrow_exception(hop->error);
}

} // namespace quillon::app
