// One logging edit of a clip: routed to a native setter, the user keywords or the log-field store,
// with subject linking and the tag mirror of list fields.
#include "index/tables/logging/DatabaseFieldWrite.h"

#include "core/common/Text.h"
#include "core/subjects/Entity.h"
#include "core/time/UnixTime.h"
#include "index/db/IndexReadHealth.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeFields.h"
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

bool DatabaseFieldWrite::applyFieldWrite(const FieldWrite& write, const core::AssetID& assetID,
                                         const std::optional<std::string>& projectID,
                                         const std::optional<std::string>& profileID,
                                         SubjectAutoLinkSink* autoLinkSink) {
    const core::FieldDef& def = write.def;
    // Unconfirmed values land only in log fields.
    if (!write.confirmed && def.target != FieldTarget::logField) return false;

    Database::Access access(database_);
    access.connection("applyFieldWrite");
    bool wrote = false;
    const bool applied = apply(access, write, assetID, projectID, profileID, autoLinkSink, wrote);
    if (wrote) access.changed(TableGroup::logging, {assetID});
    return applied;
}

bool DatabaseFieldWrite::apply(Database::Access& access, const FieldWrite& write,
                               const core::AssetID& assetID, const std::optional<std::string>& projectID,
                               const std::optional<std::string>& profileID, SubjectAutoLinkSink* autoLinkSink,
                               bool& wrote) {
    const core::FieldDef& def = write.def;
    switch (def.target) {
    case FieldTarget::reviewFlag: {
        const FlagIntent intent = flagIntent(write.value);
        if (!intent.accepted) return false;
        DatabaseNativeFields::setNativeInt(access, "review_flag", intent.flag, write.source, write.confirmed,
                                           assetID);
        wrote = true;
        return true;
    }
    case FieldTarget::rating: {
        std::optional<std::int64_t> rating;
        if (!write.value.isCleared()) {
            rating = ratingInt(write.value);
            if (!rating) return false;
        }
        DatabaseNativeFields::setNativeInt(access, "rating", rating, write.source, write.confirmed, assetID);
        wrote = true;
        return true;
    }
    case FieldTarget::colorLabel: {
        std::optional<std::string> label = write.value.firstText();
        if (label && label->empty()) label.reset();
        DatabaseNativeFields::setNativeText(access, "color_label", label, write.source, write.confirmed,
                                            assetID);
        wrote = true;
        return true;
    }
    case FieldTarget::note:
        DatabaseNativeFields::setNotes(access, write.value.firstText(), write.source, write.confirmed,
                                       assetID);
        wrote = true;
        return true;
    case FieldTarget::tags: {
        const std::vector<std::string> keywords = write.value.listForm();
        DatabaseNativeFields::setUserKeywords(access, keywords, write.source, write.confirmed, assetID);
        wrote = true;
        if (projectID) {
            const auto linked = DatabaseSubjectResolution::linkExistingSubjects(access, keywords, assetID, *projectID);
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
        const auto entities =
            IndexReadHealth::shared().noting("logResolve.entities", [&] { return DatabaseEntities::entities(access, false); });
        if (entities && !entities->empty()) value = mapTexts(value, *entities);
    }
    if (write.confirmed && def.kind == FieldKind::players) {
        const auto linked = DatabaseSubjectResolution::confirmEntityLinks(access, value.listForm(), core::Entity::kindPerson, def.options,
                                                      true, assetID, projectID);
        const FieldValue stored = linked.empty() ? FieldValue::cleared() : FieldValue::list(linked);
        wrote = applyLogFieldWrite(access, def, profileID, stored, write.source, true, assetID);
        return true;
    }
    // True also when nothing lands (an unconfirmed clear, a suggestion the guard holds back).
    wrote = applyLogFieldWrite(access, def, profileID, value, write.source, write.confirmed, assetID);
    if (write.confirmed && def.kind == FieldKind::subject)
        DatabaseSubjectResolution::confirmEntityLinks(access, value.listForm(), core::Entity::kindItem, def.options, false, assetID,
                                  projectID);
    return true;
}

bool DatabaseFieldWrite::applyLogFieldWrite(Database::Access& access, const core::FieldDef& def,
                                            const std::optional<std::string>& profileID,
                                            const FieldValue& value, LogSource source, bool confirmed,
                                            const core::AssetID& assetID) {
    if (value.isCleared()) {
        // An unconfirmed clear is a suggestion to remove: it never lands.
        if (!confirmed) return false;
        LogField row;
        row.value = LogValue::string("");
        row.source = LogSource::user;
        row.confirmed = true;
        row.deleted = true;
        row.updatedAt = core::unixTime(core::unixSeconds());
        DatabaseLogFields::writeLogField(access, assetID, def.key, row);
        access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
        if (def.mirrorToTags) reconcileMirror(access, {}, assetID);
        return true;
    }
    if (core::isMultiValue(def.kind)) {
        const std::vector<std::string> list = value.listForm();
        const bool written = DatabaseLogFields::writeGuardedLogField(
            access, assetID, def.key,
            DatabaseLogFields::freshLogField(LogValue::strings(list), source, std::nullopt, confirmed,
                                             profileID));
        // The clock moves also when the guard held the row back.
        access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
        // A held-back suggestion leaves the mirror as it is: it mirrors the stored value.
        if (written && def.mirrorToTags) reconcileMirror(access, list, assetID);
        return written;
    }
    const std::string text = value.firstText().value_or(std::string());
    const std::string stored = core::normalize(def.kind, text).value_or(text);
    const bool written = DatabaseLogFields::writeGuardedLogField(
        access, assetID, def.key,
        DatabaseLogFields::freshLogField(LogValue::string(stored), source, std::nullopt, confirmed,
                                         profileID));
    access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
    return written;
}

void DatabaseFieldWrite::reconcileMirror(Database::Access& access, const std::vector<std::string>& want,
                                         const core::AssetID& assetID) {
    const std::unordered_set<std::string> wanted(want.begin(), want.end());
    for (const auto& tag : DatabaseNativeFields::tags(access, assetID, TagSource::log)) {
        if (wanted.count(tag) != 0) continue;
        try {
            Statement statement = access.prepare(
                "DELETE FROM tags WHERE asset_id = ? AND tag = ? COLLATE NOCASE AND source = 'log'");
            statement.bindText(1, assetID.rawValue());
            statement.bindText(2, tag);
            statement.stepDone();
        } catch (const DatabaseError& error) {
            IndexReadHealth::shared().record("logResolve.removeTag", error);
            continue;
        }
        access.setMetadataUpdatedAt(access.database().nowSeconds(), assetID);
    }
    // A case-blind delete can take a wanted tag with it ("A" takes "a"): additions are worked out
    // against what is left.
    const auto remaining = DatabaseNativeFields::tags(access, assetID, TagSource::log);
    std::unordered_set<std::string> present(remaining.begin(), remaining.end());
    std::vector<std::string> additions;
    for (const auto& tag : want)
        if (present.insert(tag).second) additions.push_back(tag);
    DatabaseNativeFields::appendTags(access, additions, assetID, TagSource::log);
}

} // namespace quillon::index
