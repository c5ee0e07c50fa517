#pragma once

#include "core/concurrency/AsyncSemaphore.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace quillon::core {

// A named width: runs one operation while holding one of its permits, or maps a list with at most
// `width` transforms in flight. Copies share one semaphore.
class BlockingWorkPool {
public:
    BlockingWorkPool(std::string name, std::int64_t width)
        : name_(std::move(name)), width_(std::max<std::int64_t>(width, 1)),
          permits_(std::make_shared<AsyncSemaphore>(width_)) {}

    static BlockingWorkPool& bookmarkResolve(); // "bookmark-resolve", 4
    static BlockingWorkPool& posterVerify();    // "poster-verify", 6

    const std::string& name() const { return name_; }
    std::int64_t width() const { return width_; }
    AsyncSemaphore& permits() const { return *permits_; }

    // Runs `op` in the calling thread while holding a permit; empty (op not run) when `stop` was
    // triggered before a permit was obtained.
    template <class F> auto withPermit(F&& op, std::stop_token stop = {}) -> std::optional<std::invoke_result_t<F>> {
        if (stop.stop_requested()) return std::nullopt;
        SemaphorePermit permit(*permits_, stop);
        if (!permit) return std::nullopt;
        return std::forward<F>(op)();
    }

    // Applies `transform` to every item with at most `width` applications in flight (on threads of
    // its own, not the permits: the bound is per call) and returns the results in item order.
    template <class T, class F>
    auto map(const std::vector<T>& items, F transform) const
        -> std::vector<std::invoke_result_t<F&, const T&>> {
        using R = std::invoke_result_t<F&, const T&>;
        std::vector<std::optional<R>> slots(items.size());
        if (items.empty()) return {};
        std::atomic<std::size_t> next{0};
        const std::size_t threads = std::min<std::size_t>(items.size(), static_cast<std::size_t>(width_));
        {
            std::vector<std::jthread> workers;
            workers.reserve(threads);
            for (std::size_t t = 0; t < threads; ++t) {
                workers.emplace_back([&] {
                    for (std::size_t i = next++; i < items.size(); i = next++) slots[i].emplace(transform(items[i]));
                });
            }
        }
        std::vector<R> out;
        out.reserve(items.size());
        for (auto& s : slots) out.push_back(std::move(*s));
        return out;
    }

private:
    std::string name_;
    std::int64_t width_;
    std::shared_ptr<AsyncSemaphore> permits_;
};

} // namespace quillon::core
