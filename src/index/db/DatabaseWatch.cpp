#include "index/db/DatabaseWatch.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace quillon::index {

namespace {

constexpr std::array<std::pair<TableGroup, std::string_view>, 7> kGroupNames{{
    {TableGroup::clips, "clips"},
    {TableGroup::timeline, "timeline"},
    {TableGroup::library, "library"},
    {TableGroup::logging, "logging"},
    {TableGroup::people, "people"},
    {TableGroup::ai, "ai"},
    {TableGroup::media, "media"},
}};

} // namespace

std::string_view toString(TableGroup group) {
    for (const auto& [value, name] : kGroupNames)
        if (value == group) return name;
    return "clips";
}

std::optional<TableGroup> tableGroupFromString(std::string_view text) {
    for (const auto& [value, name] : kGroupNames)
        if (name == text) return value;
    return std::nullopt;
}

struct DatabaseWatch::Subscription::Entry {
    Subscriber subscriber;
    // Held while a delivery runs, so ending the subscription waits out a delivery in flight.
    std::recursive_mutex delivering;
    std::atomic<bool> active{true};
};

void DatabaseWatch::Subscription::reset() {
    if (!entry_) return;
    {
        std::lock_guard wait(entry_->delivering);
        entry_->active = false;
    }
    if (auto watch = watch_.lock()) (*watch)->remove(entry_);
    entry_.reset();
    watch_.reset();
}

DatabaseWatch::DatabaseWatch() : self_(std::make_shared<DatabaseWatch*>(this)) {}

DatabaseWatch::~DatabaseWatch() = default;

DatabaseWatch::Subscription DatabaseWatch::subscribe(Subscriber subscriber) {
    auto entry = std::make_shared<Subscription::Entry>();
    entry->subscriber = std::move(subscriber);
    std::lock_guard guard(mutex_);
    entries_.push_back(entry);
    subscriberCount_ = entries_.size();
    return Subscription(self_, std::move(entry));
}

void DatabaseWatch::remove(const std::shared_ptr<Subscription::Entry>& entry) {
    std::lock_guard guard(mutex_);
    std::erase(entries_, entry);
    subscriberCount_ = entries_.size();
}

void DatabaseWatch::announce(const std::vector<DatabaseChange>& changes) noexcept {
    if (changes.empty()) return;
    std::vector<std::shared_ptr<Subscription::Entry>> entries;
    {
        std::lock_guard guard(mutex_);
        entries = entries_;
    }
    for (const auto& entry : entries) {
        std::lock_guard delivering(entry->delivering);
        for (const auto& change : changes) {
            if (!entry->active) break;
            try {
                entry->subscriber(change);
            } catch (...) {
                // A subscriber's failure is its own; the write has committed.
            }
        }
    }
}

} // namespace quillon::index
