#include "core/media/BoundedFileIdentity.h"

#include "core/concurrency/Deadline.h"
#include "core/platform/StandardPath.h"

#include <sys/stat.h>

namespace quillon::core {

namespace {

std::string standardized(const std::filesystem::path& url) {
    return detail::standardizedFilePath(url.string()).string();
}

} // namespace

BoundedFileIdentity::BoundedFileIdentity(double budgetSeconds, StatFunction stat)
    : budgetSeconds_(budgetSeconds), stat_(std::move(stat)) {}

FileIdentityOutcome BoundedFileIdentity::identity(const std::filesystem::path& url) {
    const std::string path = standardized(url);
    return inFlight_.run(path, [&] {
        FileIdentityOutcome outcome = FileIdentityOutcome::unreachable();
        try {
            const auto read = Deadline::bounded(budgetSeconds_, [stat = stat_, url] { return stat(url); });
            if (read)
                outcome = *read ? FileIdentityOutcome::identity((*read)->size, (*read)->mtime) : FileIdentityOutcome::absent();
        } catch (...) {
            outcome = FileIdentityOutcome::absent();
        }
        if (outcome.kind == FileIdentityOutcome::Kind::identity) {
            std::lock_guard guard(mutex_);
            lastAnswered_[path] = Stat{outcome.size, outcome.mtime};
        }
        return outcome;
    });
}

std::optional<BoundedFileIdentity::Stat> BoundedFileIdentity::lastAnsweredIdentity(const std::filesystem::path& url) const {
    const std::string path = standardized(url);
    std::lock_guard guard(mutex_);
    const auto it = lastAnswered_.find(path);
    if (it == lastAnswered_.end()) return std::nullopt;
    return it->second;
}

std::optional<BoundedFileIdentity::Stat> BoundedFileIdentity::systemStat(const std::filesystem::path& url) {
    struct ::stat st {};
    if (::stat(url.c_str(), &st) != 0) return std::nullopt;
    const double mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    return Stat{static_cast<std::int64_t>(st.st_size), mtime};
}

BoundedFileIdentity& BoundedFileIdentity::shared() {
    static BoundedFileIdentity instance(defaultBudgetSeconds, &BoundedFileIdentity::systemStat);
    return instance;
}

} // namespace quillon::core
