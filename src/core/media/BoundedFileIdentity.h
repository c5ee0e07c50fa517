#pragma once

#include "core/concurrency/JoinedCalls.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quillon::core {

// What a bounded probe learned of a file.
struct FileIdentityOutcome {
    enum class Kind { identity, absent, unreachable };
    Kind kind = Kind::absent;
    std::int64_t size = 0; // identity only
    double mtime = 0;      // identity only: seconds since 1970, sub-second part kept

    static FileIdentityOutcome identity(std::int64_t size, double mtime) { return {Kind::identity, size, mtime}; }
    static FileIdentityOutcome absent() { return {Kind::absent, 0, 0}; }
    static FileIdentityOutcome unreachable() { return {Kind::unreachable, 0, 0}; }
    bool operator==(const FileIdentityOutcome&) const = default;
};

// A file's size and modification time, read within a time budget so that a sleeping disk or a dead
// share never blocks the caller longer than that. Concurrent questions about one (standardized) path
// share one probe; the last identity answered for each path is remembered. Thread-safe.
class BoundedFileIdentity {
public:
    struct Stat {
        std::int64_t size = 0;
        double mtime = 0;
    };
    // The blocking attribute read; none when it failed.
    using StatFunction = std::function<std::optional<Stat>(const std::filesystem::path&)>;

    static constexpr double defaultBudgetSeconds = 1.5;

    BoundedFileIdentity(double budgetSeconds, StatFunction stat);

    // `absent` when the read failed, `unreachable` when it did not finish within the budget (a budget
    // that is not a positive finite number answers `unreachable` without reading).
    FileIdentityOutcome identity(const std::filesystem::path& url);
    // The last `identity` answered for the path, or none.
    std::optional<Stat> lastAnsweredIdentity(const std::filesystem::path& url) const;

    // The path's size and modification time (links followed); none when it cannot be read.
    static std::optional<Stat> systemStat(const std::filesystem::path& url);
    // The process's instance: 1.5 s and systemStat.
    static BoundedFileIdentity& shared();

private:
    double budgetSeconds_;
    StatFunction stat_;
    JoinedCalls<std::string, FileIdentityOutcome> inFlight_;
    mutable std::mutex mutex_; // guards lastAnswered_
    std::map<std::string, Stat> lastAnswered_;
};

} // namespace quillon::core
