#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace quillon::core {

// A thread-safe queue from producers to consumers. Unbounded by default; with a capacity, pushes wait
// while it is full. close() ends the stream after what is buffered; cancel() is the consumer leaving:
// the buffer is dropped and every later push is refused.
template <class T> class Channel {
public:
    explicit Channel(std::size_t capacity = 0) : capacity_(capacity) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // False (value dropped) when the channel is closed or cancelled, or `stop` fires while it is full.
    bool push(T value, std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        if (!waitForRoom(lock, 1, stop)) return false;
        items_.push_back(std::move(value));
        lock.unlock();
        readable_.notify_one();
        return true;
    }

    // Pushes every value in order (waiting for room as needed) and empties `values`.
    bool pushAll(std::vector<T>& values, std::stop_token stop = {}) {
        std::size_t next = 0;
        while (next < values.size()) {
            std::unique_lock lock(mutex_);
            if (!waitForRoom(lock, 1, stop)) {
                values.clear();
                return false;
            }
            std::size_t room = capacity_ == 0 ? values.size() - next : capacity_ - items_.size();
            for (; room > 0 && next < values.size(); --room)
                items_.push_back(std::move(values[next++]));
            lock.unlock();
            readable_.notify_all();
        }
        values.clear();
        return true;
    }

    // Waits for a value; empty when the channel is finished (closed and drained, or cancelled) or
    // `stop` fires first.
    std::optional<T> pop(std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        if (!waitForItems(lock, stop)) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        lock.unlock();
        writable_.notify_one();
        return value;
    }

    // Waits for at least one value and takes up to `max` (0: all buffered). Empty as pop() is.
    std::vector<T> popBatch(std::size_t max = 0, std::stop_token stop = {}) {
        std::vector<T> out;
        std::unique_lock lock(mutex_);
        if (!waitForItems(lock, stop)) return out;
        const std::size_t n = (max == 0 || max > items_.size()) ? items_.size() : max;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(std::move(items_.front()));
            items_.pop_front();
        }
        lock.unlock();
        writable_.notify_all();
        return out;
    }

    std::optional<T> tryPop() {
        std::unique_lock lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        lock.unlock();
        writable_.notify_one();
        return value;
    }

    // No more values will come; consumers receive what is buffered, then the end.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        readable_.notify_all();
        writable_.notify_all();
    }

    // The consumer is gone: buffered values are dropped, pushes are refused, waiters return.
    void cancel() {
        std::deque<T> dropped;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            closed_ = true;
            dropped.swap(items_);
        }
        readable_.notify_all();
        writable_.notify_all();
    }

    bool isClosed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }
    bool isCancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    bool waitForRoom(std::unique_lock<std::mutex>& lock, std::size_t n, std::stop_token& stop) {
        if (capacity_ == 0) return !closed_;
        writable_.wait(lock, stop, [&] { return closed_ || items_.size() + n <= capacity_; });
        return !closed_ && !stop.stop_requested();
    }
    bool waitForItems(std::unique_lock<std::mutex>& lock, std::stop_token& stop) {
        readable_.wait(lock, stop, [&] { return !items_.empty() || closed_; });
        return !items_.empty() && !stop.stop_requested();
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable_any readable_;
    std::condition_variable_any writable_;
    std::deque<T> items_;
    bool closed_ = false;
    bool cancelled_ = false;
};

} // namespace quillon::core
