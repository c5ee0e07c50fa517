// One logging edit of a clip: routed to a native setter, the user keywords or the log-field store,
// with subject linking and the tag mirror of list fields.
#include "index/Database.h"
#include "core/time/UnixTime.h"

#include "core/subjects/Entity.h"
#include "core/common/Text.h"
#include "index/IndexReadHealth.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseSubjectResolution.h"

#include <charconv>
#include <chrono>
#include <unordered_set>

namespace quillon::index {
namespace {

using core::FieldKind;
using core::FieldTarget;
using sidecar::LogField;
using sidecar::LogSource;
using sidecar::LogValue;


// What a review-flag value asks for: a flag to store (none removes it), or a refusal.
struct FlagIntent {
    bool accepted = false;
    std::optional<std::int64_t> flag;
};

FlagIntent flagIntent(const FieldValue& value) {
    const auto first = value.firstText();
    if (!first) return {true, std::nullopt}; // cleared or an empty list
    const std::string word = core::text::lowercased(core::text::trimmed(*first));
    for (std::string_view w : {"good", "pick", "flagged", "1"})
        if (word == w) return {true, 1};
    for (std::string_view w : {"bad", "reject", "rejected", "-1"})
        if (word == w) return {true, -1};
    for (std::string_view w : {"clear", "none", ""})
        if (word == w) return {true, std::nullopt};
    return {};
}

// A whole number from 0 to 5; none when the value holds no such number.
std::optional<std::int64_t> ratingInt(const FieldValue& value) {
    const auto first = value.firstText();
    if (!first) return std::nullopt;
    const auto normalized = core::normalize(FieldKind::rating, *first);
    if (!normalized) return std::nullopt;
    std::int64_t n = 0;
    const char* end = normalized->data() + normalized->size();
    const auto [ptr, ec] = std::from_chars(normalized->data(), end, n);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

FieldValue mapTexts(const FieldValue& value, const std::vector<core::Entity>& entities) {
    if (const auto* s = value.scalarText())
        return FieldValue::scalar(core::Entity::canonicalizingJerseyComposite(*s, entities));
    if (const auto* l = value.listValues()) {
        std::vector<std::string> out;
        out.reserve(l->size());
        for (const auto& text : *l)
            out.push_back(core::Entity::canonicalizingJerseyComposite(text, entities));
        return FieldValue::list(std::move(out));
    }
    return value;
}

} // namespace

bool Database::applyFieldWrite(const FieldWrite& write, const core::AssetID& assetID,
                               const std::optional<std::string>& projectID,
                               const std::optional<std::string>& profileID,
                               SubjectAutoLinkSink* autoLinkSink) {
    const core::FieldDef& def = write.def;
    // Unconfirmed values land only in log fields.
    if (!write.confirmed && def.target != FieldTarget::logField) return false;

    std::lock_guard guard(mutex_);
    sqlite3* db = openHandle("applyFieldWrite");

    switch (def.target) {
    case FieldTarget::reviewFlag: {
        const FlagIntent intent = flagIntent(write.value);
        if (!intent.accepted) return false;
        setNativeIntLocked(db, "review_flag", intent.flag, write.source, write.confirmed, assetID);
        return true;
    }
    case FieldTarget::rating: {
        std::optional<std::int64_t> rating;
        if (!write.value.isCleared()) {
            rating = ratingInt(write.value);
            if (!rating) return false;
        }
        setNativeIntLocked(db, "rating", rating, write.source, write.confirmed, assetID);
        return true;
    }
    case FieldTarget::colorLabel: {
        std::optional<std::string> label = write.value.firstText();
        if (label && label->empty()) label.reset();
        setNativeTextLocked(db, "color_label", label, write.source, write.confirmed, assetID);
        return true;
    }
    case FieldTarget::note:
        setNotesLocked(db, write.value.firstText(), write.source, write.confirmed, assetID);
        return true;
    case FieldTarget::tags: {
        const std::vector<std::string> keywords = write.value.listForm();
        setUserKeywordsLocked(db, keywords, write.source, write.confirmed, assetID);
        if (projectID) {
            Access access(*this, Access::AlreadyHeld{});
            const auto linked =
                DatabaseSubjectResolution::linkExistingSubjects(access, keywords, assetID, *projectID);
            if (autoLinkSink)
                autoLinkSink->linkedNames.insert(autoLinkSink->linkedNames.end(), linked.begin(),
                                                 linked.end());
        }
        return true;
    }
    case FieldTarget::logField:
        break;
    }

    const bool entityKind = def.kind == FieldKind::players || def.kind == FieldKind::subject;
    FieldValue value = write.value;
    if (write.confirmed && entityKind) {
        const auto entities = IndexReadHealth::shared().noting("logResolve.entities", [&] {
            Access access(*this, Access::AlreadyHeld{});
            return DatabaseEntities::entities(access, false);
        });
        if (entities && !entities->empty()) value = mapTexts(value, *entities);
    }
    if (write.confirmed && def.kind == FieldKind::players) {
        Access access(*this, Access::AlreadyHeld{});
        const auto linked = DatabaseSubjectResolution::confirmEntityLinks(
            access, value.listForm(), core::Entity::kindPerson, def.options, true, assetID, projectID);
        const FieldValue stored = linked.empty() ? FieldValue::cleared() : FieldValue::list(linked);
        applyLogFieldWriteLocked(db, def, profileID, stored, write.source, true, assetID);
        return true;
    }
    // True also when nothing lands (an unconfirmed clear, a suggestion the guard holds back).
    applyLogFieldWriteLocked(db, def, profileID, value, write.source, write.confirmed, assetID);
    if (write.confirmed && def.kind == FieldKind::subject) {
        Access access(*this, Access::AlreadyHeld{});
        DatabaseSubjectResolution::confirmEntityLinks(access, value.listForm(), core::Entity::kindItem,
                                                      def.options, false, assetID, projectID);
    }
    return true;
}

void Database::applyLogFieldWriteLocked(sqlite3* db, const core::FieldDef& def,
                                        const std::optional<std::string>& profileID, const FieldValue& value,
                                        LogSource source, bool confirmed, const core::AssetID& assetID) {
    if (value.isCleared()) {
        // An unconfirmed clear is a suggestion to remove: it never lands.
        if (!confirmed) return;
        LogField row;
        row.value = LogValue::string("");
        row.source = LogSource::user;
        row.confirmed = true;
        row.deleted = true;
        row.updatedAt = core::unixTime(core::unixSeconds());
        writeLogFieldLocked(db, assetID, def.key, row);
        setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
        if (def.mirrorToTags) reconcileMirrorLocked(db, {}, assetID);
        return;
    }
    if (core::isMultiValue(def.kind)) {
        const std::vector<std::string> list = value.listForm();
        const bool written = writeGuardedLogFieldLocked(
            db, assetID, def.key,
            freshLogField(LogValue::strings(list), source, std::nullopt, confirmed, profileID));
        // The clock moves also when the guard held the row back.
        setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
        // A held-back suggestion leaves the mirror as it is: it mirrors the stored value.
        if (written && def.mirrorToTags) reconcileMirrorLocked(db, list, assetID);
        return;
    }
    const std::string text = value.firstText().value_or(std::string());
    const std::string stored = core::normalize(def.kind, text).value_or(text);
    writeGuardedLogFieldLocked(
        db, assetID, def.key,
        freshLogField(LogValue::string(stored), source, std::nullopt, confirmed, profileID));
    setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
}

void Database::reconcileMirrorLocked(sqlite3* db, const std::vector<std::string>& want,
                                     const core::AssetID& assetID) {
    const std::unordered_set<std::string> wanted(want.begin(), want.end());
    for (const auto& tag : tagsLocked(db, assetID, TagSource::log)) {
        if (wanted.count(tag) != 0) continue;
        try {
            Statement statement = prepare(
                db, "DELETE FROM tags WHERE asset_id = ? AND tag = ? COLLATE NOCASE AND source = 'log'");
            statement.bindText(1, assetID.rawValue());
            statement.bindText(2, tag);
            statement.stepDone();
        } catch (const DatabaseError& error) {
            IndexReadHealth::shared().record("logResolve.removeTag", error);
            continue;
        }
        setMetadataUpdatedAtLocked(db, nowSeconds(), assetID);
    }
    // A case-blind delete can take a wanted tag with it ("A" takes "a"): additions are worked out
    // against what is left.
    const auto remaining = tagsLocked(db, assetID, TagSource::log);
    std::unordered_set<std::string> present(remaining.begin(), remaining.end());
    std::vector<std::string> additions;
    for (const auto& tag : want)
        if (present.insert(tag).second) additions.push_back(tag);
    appendTagsLocked(db, additions, assetID, TagSource::log);
}

} // namespace quillon::index
