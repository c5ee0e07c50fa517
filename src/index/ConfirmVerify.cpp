#include "index/ConfirmVerify.h"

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

// The review flag a value stands for, read as the field write reads it (its first text trimmed and
// lower-cased): 1, -1, or 0 for no flag; none for a word the write refuses. The index reads a stored
// flag back as "good" or "bad".
std::optional<int> reviewFlag(const FieldValue& value) {
    const auto first = value.firstText();
    if (!first) return 0;
    const std::string word = core::text::lowercased(core::text::trimmed(*first));
    for (std::string_view w : {"good", "pick", "flagged", "1"})
        if (word == w) return 1;
    for (std::string_view w : {"bad", "reject", "rejected", "-1"})
        if (word == w) return -1;
    for (std::string_view w : {"clear", "none", ""})
        if (word == w) return 0;
    return std::nullopt;
}

} // namespace

bool taken(const FieldValue& planned, const std::optional<FieldValue>& readBack, const core::FieldDef& def) {
    if (!readBack) return false;
    switch (def.target) {
    case core::FieldTarget::tags:
        return lowercasedSet(planned) == lowercasedSet(*readBack);
    case core::FieldTarget::reviewFlag: {
        const auto want = reviewFlag(planned);
        return want && want == reviewFlag(*readBack);
    }
    default:
        return planned == *readBack;
    }
}

} // namespace quillon::index::ConfirmVerify
