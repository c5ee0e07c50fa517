#pragma once

#include "core/common/AssetID.h"
#include "core/palette/FieldDef.h"
#include "index/db/Database.h"
#include "index/tables/logging/FieldValue.h"
#include "index/tables/logging/FieldWrite.h"
#include "index/tables/people/SubjectAutoLinkSink.h"
#include "sidecar/format/LogSource.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::index {

// Field writes through a palette's field definitions: one logging edit of a clip, routed to a native
// setter, the user keywords or the log-field store, with subject linking and the tag mirror of list
// fields.
class DatabaseFieldWrite {
public:
    explicit DatabaseFieldWrite(Database& database) : database_(database) {}

    // Lands one edit where the field's target says. False, with nothing written, for an unconfirmed
    // write to a native target and a value the field refuses (a review flag that is no flag word, a
    // rating that is not a whole number from 0 to 5). A log-field write is true also when nothing is
    // stored (an unconfirmed clear, a suggestion the guard holds back). Throws the DatabaseError of
    // a failing statement (steps already taken stay) and execFailed(-1, "db closed", "applyFieldWrite")
    // when closed. `projectID` scopes subject links and enables the keyword auto-link, whose linked
    // names are appended to `autoLinkSink`; `profileID` is stored with log fields.
    bool applyFieldWrite(const FieldWrite& write, const core::AssetID& assetID,
                         const std::optional<std::string>& projectID,
                         const std::optional<std::string>& profileID,
                         SubjectAutoLinkSink* autoLinkSink = nullptr);

private:
    // Lands the write under the caller's lock; answers as applyFieldWrite. `wrote`: whether a value was
    // stored.
    static bool apply(Database::Access& access, const FieldWrite& write, const core::AssetID& assetID,
                      const std::optional<std::string>& projectID,
                      const std::optional<std::string>& profileID, SubjectAutoLinkSink* autoLinkSink,
                      bool& wrote);
    // Stores a log-field value of a field write; false when nothing was stored (an unconfirmed clear, a
    // suggestion the guard holds back).
    static bool applyLogFieldWrite(Database::Access& access, const core::FieldDef& def,
                                   const std::optional<std::string>& profileID, const FieldValue& value,
                                   sidecar::LogSource source, bool confirmed, const core::AssetID& assetID);
    // Makes the clip's "log" tags equal to `want` (exact texts, blanks aside).
    static void reconcileMirror(Database::Access& access, const std::vector<std::string>& want,
                                const core::AssetID& assetID);

    Database& database_;
};

} // namespace quillon::index
