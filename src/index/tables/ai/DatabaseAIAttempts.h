#pragma once

#include "core/common/AssetID.h"
#include "core/suggestions/AIAttempt.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::index {

// The AI attempts ledger: a pass's last attempt on a file and the in-flight dispatch state. Times
// given as none are the index clock's.
class DatabaseAIAttempts {
public:
    explicit DatabaseAIAttempts(Database& database) : database_(database) {}

    struct AIAttemptRow {
        std::string path;
        std::string kind;
        std::int64_t size = 0;
        double mtime = 0;
        std::string paramsToken;
        std::string outcome; // empty while the row carries dispatch state only
        double attemptedAt = 0;
        std::optional<std::string> state, engine, runRef, detail;
        std::optional<double> updatedAt;
        std::optional<core::AIAttemptOutcome> typedOutcome() const;
        std::optional<core::AIAttemptDispatchState> typedState() const;
        bool operator==(const AIAttemptRow&) const = default;
    };
    // The row before the write (none for a first attempt or a closed index).
    std::optional<AIAttemptRow> recordAIAttempt(const core::AIAttemptRecord& record,
                                                std::optional<core::UnixTime> attemptedAt = std::nullopt);
    std::optional<AIAttemptRow>
    markAIAttemptTerminal(const core::AIAttemptRecord& record, const std::optional<std::string>& detail,
                          std::optional<core::UnixTime> attemptedAt = std::nullopt);
    // Never throws: none for no row, a closed index or a failed read.
    std::optional<AIAttemptRow> aiAttempt(const std::string& path, const std::string& kind);
    std::vector<AIAttemptRow> aiAttempts(const std::vector<std::string>& paths);
    std::vector<AIAttemptRow> aiAttempts(const std::string& runRef);
    std::int64_t deleteAIAttempts(const std::vector<std::pair<std::string, std::string>>& keys);
    std::int64_t clearAIAttempts(const core::AssetID& assetID);
    std::int64_t aiAttemptCount();
    void markAIAttemptQueued(const std::string& path, const std::string& kind, const std::string& engine,
                             const std::string& runRef, std::optional<core::UnixTime> at = std::nullopt);
    void markAIAttemptEvidenceReady(const std::string& path, const std::string& kind,
                                    std::optional<core::UnixTime> at = std::nullopt);
    void markAIAttemptDispatched(const std::string& path, const std::string& kind,
                                 const std::optional<std::string>& engine,
                                 std::optional<core::UnixTime> at = std::nullopt);
    void markAIAttemptRequeued(const std::string& path, const std::string& kind,
                               const std::optional<std::string>& detail,
                               std::optional<core::UnixTime> at = std::nullopt);
    void clearAIAttemptState(const std::string& path, const std::string& kind,
                             std::optional<core::UnixTime> at = std::nullopt);

private:
    // The given time in seconds, else the index clock's now.
    double clockSeconds(std::optional<core::UnixTime> at) const;
    static std::optional<AIAttemptRow> aiAttempt(Database::Access& access, const std::string& path,
                                                 const std::string& kind) noexcept;
    std::optional<AIAttemptRow> recordAIAttempt(Database::Access& access, const core::AIAttemptRecord& record,
                                                std::optional<core::UnixTime> attemptedAt);
    // Sets the dispatch state (and engine, run and detail when given); nothing when closed.
    void markAIAttempt(Database::Access& access, const std::string& path, const std::string& kind,
                       std::string_view state, const std::optional<std::string>& engine,
                       const std::optional<std::string>& runRef, const std::optional<std::string>& detail,
                       std::optional<core::UnixTime> at);

    Database& database_;
};

} // namespace quillon::index
