#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace quillon::core {

// A small fixed-capacity cache with least-recently-used eviction. A value type without locking: its
// owner serialises access.
template <class Key, class Value, class Hash = std::hash<Key>> class BoundedLRU {
public:
    explicit BoundedLRU(std::int64_t capacity) : capacity_(std::max<std::int64_t>(capacity, 1)) {}

    std::int64_t capacity() const { return capacity_; }
    std::int64_t count() const { return static_cast<std::int64_t>(slots_.size()); }

    // A hit marks the entry as the most recently used; a miss changes nothing.
    std::optional<Value> value(const Key& key) {
        auto it = slots_.find(key);
        if (it == slots_.end()) return std::nullopt;
        it->second.tick = ++clock_;
        return it->second.value;
    }

    // Replacing a present key never evicts; a new key at capacity evicts the least recently used.
    void set(Value value, const Key& key) {
        const std::uint64_t stamp = ++clock_;
        if (slots_.find(key) == slots_.end() && count() >= capacity_) {
            auto oldest = std::min_element(slots_.begin(), slots_.end(),
                                           [](const auto& a, const auto& b) { return a.second.tick < b.second.tick; });
            slots_.erase(oldest);
        }
        slots_.insert_or_assign(key, Slot{std::move(value), stamp});
    }

    void removeAll() { slots_.clear(); }

private:
    struct Slot {
        Value value;
        std::uint64_t tick;
    };
    std::unordered_map<Key, Slot, Hash> slots_;
    std::uint64_t clock_ = 0;
    std::int64_t capacity_;
};

} // namespace quillon::core
