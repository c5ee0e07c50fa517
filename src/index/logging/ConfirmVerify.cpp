#include "index/logging/ConfirmVerify.h"

#include "core/common/Text.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index::ConfirmVerify {

namespace {

// A scalar as a one-element list unless its text is empty, a list as it is, cleared as empty.
std::vector<std::string> list(const FieldValue& value) {
    if (const auto* s = value.scalarText()) return s->empty() ? std::vector<std::string>{} : std::vector{*s};
    return value.listForm();
}

std::set<std::string> lowercasedSet(const FieldValue& value) {
    std::set<std::string> out;
    for (const std::string& text : list(value))
        out.insert(core::text::lowercased(text));
    return out;
}

// A flag word lower-cased (not trimmed), with "flagged" as "good" and "rejected" as "bad"; the index
// reads a stored flag back as "good" or "bad".
std::string canonicalFlagWord(std::string_view text) {
    std::string word = core::text::lowercased(text);
    if (word == "flagged") return "good";
    if (word == "rejected") return "bad";
    return word;
}

bool sameReviewFlag(const FieldValue& planned, const FieldValue& readBack) {
    if (planned.isCleared()) return readBack.isCleared();
    if (const auto* l = planned.listValues()) {
        const auto* back = readBack.listValues();
        return back && *back == *l;
    }
    const auto* back = readBack.scalarText();
    return back && canonicalFlagWord(*planned.scalarText()) == canonicalFlagWord(*back);
}

} // namespace

bool taken(const FieldValue& planned, const std::optional<FieldValue>& readBack, const core::FieldDef& def) {
    if (!readBack) return false;
    switch (def.target) {
    case core::FieldTarget::tags:
        return lowercasedSet(planned) == lowercasedSet(*readBack);
    case core::FieldTarget::reviewFlag:
        return sameReviewFlag(planned, *readBack);
    default:
        return planned == *readBack;
    }
}

} // namespace quillon::index::ConfirmVerify
