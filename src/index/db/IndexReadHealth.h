#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quillon::index {

// One degraded index read: the caller's fixed site name, the error's text, when it was recorded.
struct IndexReadFailure {
    std::string site;
    std::string message;
    std::chrono::system_clock::time_point at;
    bool operator==(const IndexReadFailure&) const = default;
};

// The process-wide ring of index reads that answered with an empty or default result instead of
// passing their error on: the last 200, and a count of all since start. Each record is also logged.
class IndexReadHealth {
public:
    static constexpr std::size_t kCapacity = 200;

    static IndexReadHealth& shared();

    void record(std::string_view site, std::string_view message);
    void record(std::string_view site, const std::exception& error) { record(site, error.what()); }
    std::vector<IndexReadFailure> recentFailures() const;
    std::int64_t totalCount() const;
    void resetForTesting();

    // The body's value, or none after recording what it threw under `site`; for a body that gives no
    // value (one that gathers into the caller's result), whether it ran to its end. A cancellation
    // (core::CancellationError) gives none (false) without a record.
    template <class F> auto noting(std::string_view site, F&& body) {
        using Result = decltype(body());
        try {
            if constexpr (std::is_void_v<Result>) {
                body();
                return true;
            } else {
                return std::optional<Result>(body());
            }
        } catch (const std::exception& error) {
            if (!isCancellation(error)) record(site, error);
            if constexpr (std::is_void_v<Result>)
                return false;
            else
                return std::optional<Result>();
        }
    }

private:
    static bool isCancellation(const std::exception& error);
    mutable std::mutex lock_;
    std::vector<IndexReadFailure> ring_;
    std::int64_t total_ = 0;
};

} // namespace quillon::index
