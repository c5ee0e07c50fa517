#pragma once

#include "core/time/UnixTime.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// One line of the AI reply journal: a model's raw reply for a clip (or a project digest) under a
// logging profile, kept independently of any volume's index.
struct AIReplyJournalEntry {
    static constexpr std::string_view statusOK = "ok";
    static constexpr std::string_view statusFailed = "failed";

    UnixTime ts{};       // "ts", seconds since 1970 as written (not checked for range here)
    std::string assetID; // "asset_id"
    std::optional<std::string> path;
    std::optional<std::string> contentKey; // "content_key"
    std::string profileID;                 // "profile_id"
    std::string engineID;                  // "engine_id"
    std::optional<std::string> model;
    std::optional<std::string> provider;
    std::string status;
    std::string raw;
    std::optional<std::string> error;
    bool consumed = false;

    bool operator==(const AIReplyJournalEntry&) const = default;

    // One journal line, read leniently: a missing "asset_id" or "profile_id", a present key of the
    // wrong JSON type, or text that is not one JSON object gives none. Missing keys take their
    // defaults ("ts" 0, "engine_id" and "raw" empty, "status" "ok" for a non-empty raw reply and
    // "failed" otherwise, "consumed" false); a null value counts as missing.
    static std::optional<AIReplyJournalEntry> decodeLine(std::string_view line);
};

} // namespace quillon::core
