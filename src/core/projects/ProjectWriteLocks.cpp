#include "core/projects/ProjectWriteLocks.h"

#include <system_error>

namespace quillon::core {

struct ProjectWriteLocks::Guard::Entry {
    std::mutex file;       // held by the guard that owns the file
    std::size_t users = 0; // guards holding or waiting; guarded by the registry's mutex
};

ProjectWriteLocks::Guard::Guard(ProjectWriteLocks* owner, std::string key, std::shared_ptr<Entry> entry)
    : owner_(owner), key_(std::move(key)), entry_(std::move(entry)) {}

ProjectWriteLocks::Guard::Guard(Guard&& other) noexcept
    : owner_(other.owner_), key_(std::move(other.key_)), entry_(std::move(other.entry_)) {
    other.owner_ = nullptr;
}

ProjectWriteLocks::Guard::~Guard() {
    if (!owner_ || !entry_) return;
    entry_->file.unlock();
    owner_->release(key_, entry_);
}

ProjectWriteLocks& ProjectWriteLocks::shared() {
    static ProjectWriteLocks locks;
    return locks;
}

ProjectWriteLocks::Guard ProjectWriteLocks::lock(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path absolute = file.is_absolute() ? file : std::filesystem::absolute(file, ec);
    if (ec) absolute = file;
    std::string key = absolute.lexically_normal().string();
    std::shared_ptr<Guard::Entry> entry;
    {
        std::lock_guard lock(mutex_);
        auto& slot = entries_[key];
        if (!slot) slot = std::make_shared<Guard::Entry>();
        ++slot->users;
        entry = slot;
    }
    entry->file.lock();
    return Guard(this, std::move(key), std::move(entry));
}

void ProjectWriteLocks::release(const std::string& key, const std::shared_ptr<Guard::Entry>& entry) {
    std::lock_guard lock(mutex_);
    if (--entry->users == 0) {
        const auto it = entries_.find(key);
        if (it != entries_.end() && it->second == entry) entries_.erase(it);
    }
}

std::size_t ProjectWriteLocks::activeCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace quillon::core
