#pragma once

#include "core/common/AssetID.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

// Project digest: the raw reply per project and the field proposals per clip. Project ids are stored
// lower-cased.
class DatabaseDigest {
public:
    explicit DatabaseDigest(Database& database) : database_(database) {}

    struct ProjectDigestRecord {
        std::string rawReply;
        std::optional<std::string> model;
        core::UnixTime createdAt{};
        bool operator==(const ProjectDigestRecord&) const = default;
    };
    struct DigestSuggestionRow {
        std::string projectID;
        core::AssetID assetID;
        std::string fieldKey;
        std::optional<std::string> currentValue;
        std::string suggestedValue;
        std::optional<std::string> why;
        bool operator==(const DigestSuggestionRow&) const = default;
    };
    // Does nothing when closed; throws on a failed statement.
    void storeProjectDigest(const std::string& projectID, const std::string& rawReply,
                            const std::optional<std::string>& model, core::UnixTime at);
    // None when closed or without a row; a failed read throws (its reader records and degrades).
    std::optional<ProjectDigestRecord> projectDigestRecord(const std::string& projectID);
    // Replaces every proposal of the project (the rows' own projectID is not used) in one
    // transaction: the first failed statement throws and the old proposals stay. Does nothing when
    // closed.
    void replaceDigestSuggestions(const std::string& projectID, const std::vector<DigestSuggestionRow>& rows,
                                  core::UnixTime at);
    // The clip's proposals by project id, then field key; empty when closed. A failed read throws, so
    // the suggestion engine records it instead of taking a part for the whole.
    std::vector<DigestSuggestionRow> digestSuggestions(const core::AssetID& assetID);

    // The same read inside another operation's hold of the index.
    static std::vector<DigestSuggestionRow> digestSuggestions(Database::Access& access,
                                                              const core::AssetID& assetID);

private:
    Database& database_;
};

} // namespace quillon::index
