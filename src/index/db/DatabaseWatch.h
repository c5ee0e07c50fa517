#pragma once

#include "core/common/AssetID.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon::index {

// The groups of tables a write can change, one per folder of index/tables.
enum class TableGroup { clips, timeline, library, logging, people, ai, media };

std::string_view toString(TableGroup group);
std::optional<TableGroup> tableGroupFromString(std::string_view text);

// What one committed write changed: the clips whose rows it touched (empty when the change is not
// about particular clips, such as a roster or a project's membership).
struct DatabaseChange {
    TableGroup group = TableGroup::clips;
    std::vector<core::AssetID> assetIDs;
    bool operator==(const DatabaseChange&) const = default;
};

// Announces committed changes of one index to its subscribers. Writers announce through
// Database::Access::changed after their commit; the changes reach the subscribers on the writing thread
// once the index's lock is released, in the order they were announced. A subscriber must return
// quickly (post to its own thread) and may read the index. An exception from a subscriber is dropped.
class DatabaseWatch {
public:
    using Subscriber = std::function<void(const DatabaseChange&)>;

    // Ends its subscription when destroyed: no delivery starts after that.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&&) noexcept = default;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }
        void reset();

    private:
        friend class DatabaseWatch;
        struct Entry;
        Subscription(std::weak_ptr<DatabaseWatch*> watch, std::shared_ptr<Entry> entry)
            : watch_(std::move(watch)), entry_(std::move(entry)) {}
        std::weak_ptr<DatabaseWatch*> watch_;
        std::shared_ptr<Entry> entry_;
    };

    DatabaseWatch();
    ~DatabaseWatch();
    DatabaseWatch(const DatabaseWatch&) = delete;
    DatabaseWatch& operator=(const DatabaseWatch&) = delete;

    [[nodiscard]] Subscription subscribe(Subscriber subscriber);
    // False while nobody listens: writers may skip gathering what they would announce.
    bool hasSubscribers() const { return subscriberCount_.load(std::memory_order_relaxed) > 0; }
    // Hands each change to every subscriber; never throws.
    void announce(const std::vector<DatabaseChange>& changes) noexcept;

private:
    void remove(const std::shared_ptr<Subscription::Entry>& entry);

    std::mutex mutex_;
    std::vector<std::shared_ptr<Subscription::Entry>> entries_;
    std::shared_ptr<DatabaseWatch*> self_; // lets a Subscription outlive its watch
    std::atomic<std::size_t> subscriberCount_{0};
};

} // namespace quillon::index
