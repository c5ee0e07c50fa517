#include "core/projects/ClipSequence.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "core/subjects/ProjectFields.h"
#include "core/subjects/RecordMerge.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <utility>

namespace quillon::core {

SequenceItem::SequenceItem(std::string_view id, std::optional<std::string> segmentID,
                           std::optional<std::string> assetContentKey, std::string pathHint,
                           std::optional<std::int64_t> tInMs, std::optional<std::int64_t> tOutMs,
                           std::string orderKey, std::optional<std::string> note, bool deleted,
                           UnixTime addedAt, UnixTime updatedAt)
    : id(text::lowercased(id)),
      segmentID(segmentID ? std::optional<std::string>(text::lowercased(*segmentID)) : std::nullopt),
      assetContentKey(std::move(assetContentKey)), pathHint(std::move(pathHint)), tInMs(tInMs),
      tOutMs(tOutMs), orderKey(std::move(orderKey)), note(std::move(note)), deleted(deleted),
      addedAt(addedAt), updatedAt(updatedAt) {}

std::optional<std::int64_t> SequenceItem::cachedSpanMs() const {
    if (!tInMs || !tOutMs || !(*tInMs < *tOutMs)) return std::nullopt;
    std::int64_t span = 0;
    if (__builtin_sub_overflow(*tOutMs, *tInMs, &span)) return std::numeric_limits<std::int64_t>::max();
    return span;
}

ClipSequence::ClipSequence(std::string_view id, std::string name, std::string status,
                           std::optional<std::string> author, bool deleted, UnixTime createdAt,
                           UnixTime updatedAt, std::vector<SequenceItem> items)
    : id(text::lowercased(id)), name(std::move(name)), status(std::move(status)), author(std::move(author)),
      deleted(deleted), createdAt(createdAt), updatedAt(updatedAt), items(std::move(items)) {}

std::vector<SequenceItem> ClipSequence::liveItems() const {
    std::vector<SequenceItem> out;
    for (const auto& item : items)
        if (!item.deleted) out.push_back(item);
    std::stable_sort(out.begin(), out.end(), detail::orderKeyThenIDLess<SequenceItem>);
    return out;
}

// ---- merge -----------------------------------------------------------------------------------------

SequenceItem ClipSequence::mergedItem(const SequenceItem& a, const SequenceItem& b) {
    return detail::recordWinner(a, b, true, [](const SequenceItem& x) {
        return ProjectFields::projectRecordText(nlohmann::json(x));
    });
}

std::vector<SequenceItem> ClipSequence::mergedItems(const std::vector<SequenceItem>& a,
                                                    const std::vector<SequenceItem>& b) {
    return detail::mergeByID(a, b, mergedItem, detail::orderKeyThenIDLess<SequenceItem>);
}

ClipSequence ClipSequence::merged(const ClipSequence& a, const ClipSequence& b) {
    const auto text = [](const ClipSequence& x) {
        ClipSequence bare = x;
        bare.items.clear();
        return ProjectFields::projectRecordText(nlohmann::json(bare));
    };
    ClipSequence out = detail::recordWinner(a, b, false, text);
    out.items = mergedItems(a.items, b.items);
    out.createdAt = std::min(a.createdAt, b.createdAt);
    out.updatedAt = std::max(a.updatedAt, b.updatedAt);
    return out;
}

std::optional<std::vector<ClipSequence>>
ClipSequence::mergedLists(const std::optional<std::vector<ClipSequence>>& a,
                          const std::optional<std::vector<ClipSequence>>& b) {
    if (!a && !b) return std::nullopt;
    static const std::vector<ClipSequence> empty;
    return detail::mergeByID(a ? *a : empty, b ? *b : empty, merged, detail::idLess<ClipSequence>);
}

// ---- JSON ------------------------------------------------------------------------------------------

void to_json(nlohmann::json& j, const SequenceItem& item) {
    j = nlohmann::json::object();
    j["id"] = item.id;
    if (item.segmentID) j["segment_id"] = *item.segmentID;
    if (item.assetContentKey) j["content_key"] = *item.assetContentKey;
    j["path_hint"] = item.pathHint;
    if (item.tInMs) j["t_in_ms"] = *item.tInMs;
    if (item.tOutMs) j["t_out_ms"] = *item.tOutMs;
    j["order_key"] = item.orderKey;
    if (item.note) j["note"] = *item.note;
    if (item.deleted) j["deleted"] = true;
    j["added_at"] = unixSeconds(item.addedAt);
    j["updated_at"] = unixSeconds(item.updatedAt);
}

void from_json(const nlohmann::json& j, SequenceItem& item) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("sequence item: not an object");
    SequenceItem out;
    out.id = text::lowercased(ProjectFields::requiredText(j, "id"));
    if (auto segment = ProjectFields::strictText(j, "segment_id")) out.segmentID = text::lowercased(*segment);
    out.assetContentKey = ProjectFields::strictText(j, "content_key");
    out.pathHint = ProjectFields::strictText(j, "path_hint").value_or(std::string());
    out.tInMs = ProjectFields::lenientInteger(j, "t_in_ms");
    out.tOutMs = ProjectFields::lenientInteger(j, "t_out_ms");
    out.orderKey = ProjectFields::strictText(j, "order_key").value_or("i");
    out.note = ProjectFields::strictText(j, "note");
    out.deleted = ProjectFields::strictBool(j, "deleted").value_or(false);
    out.addedAt = ProjectFields::readUnixDate(j, "added_at");
    out.updatedAt = ProjectFields::readUnixDate(j, "updated_at");
    item = std::move(out);
}

void to_json(nlohmann::json& j, const ClipSequence& s) {
    j = nlohmann::json::object();
    j["id"] = s.id;
    j["name"] = s.name;
    j["status"] = s.status;
    if (s.author) j["author"] = *s.author;
    if (s.deleted) j["deleted"] = true;
    j["created_at"] = unixSeconds(s.createdAt);
    j["updated_at"] = unixSeconds(s.updatedAt);
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : s.items)
        items.push_back(item);
    j["items"] = std::move(items);
}

void from_json(const nlohmann::json& j, ClipSequence& s) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("sequence: not an object");
    ClipSequence out;
    out.id = text::lowercased(ProjectFields::requiredText(j, "id"));
    out.name = ProjectFields::requiredText(j, "name");
    out.status = ProjectFields::strictText(j, "status").value_or(std::string(ClipSequence::draftStatus));
    out.author = ProjectFields::strictText(j, "author");
    out.deleted = ProjectFields::strictBool(j, "deleted").value_or(false);
    out.createdAt = ProjectFields::readUnixDate(j, "created_at");
    out.updatedAt = ProjectFields::readUnixDate(j, "updated_at");
    if (const auto* v = JsonFields::member(j, "items"); v && v->is_array()) {
        out.items.reserve(v->size());
        for (const auto& element : *v) {
            try {
                out.items.push_back(element.get<SequenceItem>());
            } catch (const DecodingError&) {
            }
        }
    }
    s = std::move(out);
}

} // namespace quillon::core
