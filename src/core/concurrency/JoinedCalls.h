#pragma once

#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <utility>

namespace quillon::core {

// Concurrent calls with one key share one run: the first caller runs the work on its own thread, later
// callers wait for that run's value or error. Thread-safe; the work runs without the lock.
template <class Key, class Value> class JoinedCalls {
public:
    template <class Work> Value run(const Key& key, Work work) {
        std::promise<Value> promise;
        {
            std::unique_lock guard(mutex_);
            if (const auto it = inFlight_.find(key); it != inFlight_.end()) {
                auto joined = it->second;
                guard.unlock();
                return joined.get();
            }
            inFlight_.emplace(key, promise.get_future().share());
        }
        try {
            Value value = work();
            finish(key);
            promise.set_value(value);
            return value;
        } catch (...) {
            finish(key);
            promise.set_exception(std::current_exception());
            throw;
        }
    }

private:
    void finish(const Key& key) {
        std::lock_guard guard(mutex_);
        inFlight_.erase(key);
    }

    std::mutex mutex_;
    std::map<Key, std::shared_future<Value>> inFlight_;
};

} // namespace quillon::core
