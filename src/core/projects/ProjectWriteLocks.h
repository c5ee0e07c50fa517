#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quillon::core {

// One lock per project file, shared by the whole process: every read-merge-write of a project file
// (the project store's writes and whatever else writes project files) holds it, so two writers of one
// project never interleave and neither's edit is lost. Files are keyed by their absolute, lexically
// normal path; an entry lives only while someone holds or waits for it.
class ProjectWriteLocks {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

    private:
        friend class ProjectWriteLocks;
        struct Entry;
        Guard(ProjectWriteLocks* owner, std::string key, std::shared_ptr<Entry> entry);
        ProjectWriteLocks* owner_;
        std::string key_;
        std::shared_ptr<Entry> entry_;
    };

    static ProjectWriteLocks& shared();

    // Blocks until no other guard for this file exists.
    Guard lock(const std::filesystem::path& file);
    // The number of files locked or waited for now.
    std::size_t activeCount() const;

private:
    void release(const std::string& key, const std::shared_ptr<Guard::Entry>& entry);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Guard::Entry>> entries_;
};

} // namespace quillon::core
