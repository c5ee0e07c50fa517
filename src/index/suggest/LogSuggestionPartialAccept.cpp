#include "index/suggest/LogSuggestionPartialAccept.h"

#include "core/common/Text.h"

#include <algorithm>
#include <unordered_set>

namespace quillon::index::LogSuggestionPartialAccept {

FieldValue merge(const FieldValue& accepted, const std::optional<FieldValue>& current) {
    const auto* texts = accepted.listValues();
    if (!texts) return accepted;
    std::vector<std::string> result = asList(current);
    std::unordered_set<std::string> seen;
    for (const std::string& text : result)
        seen.insert(core::text::lowercased(text));
    for (const std::string& text : *texts)
        if (seen.insert(core::text::lowercased(text)).second) result.push_back(text);
    return FieldValue::list(std::move(result));
}

std::vector<std::string> asList(const std::optional<FieldValue>& value) {
    return value ? value->listForm() : std::vector<std::string>{};
}

std::optional<std::vector<std::string>> removing(std::string_view text,
                                                 const std::vector<std::string>& list) {
    const auto it = std::find(list.begin(), list.end(), text);
    if (it == list.end()) return list;
    std::vector<std::string> result = list;
    result.erase(result.begin() + (it - list.begin()));
    if (result.empty()) return std::nullopt;
    return result;
}

std::optional<std::vector<std::string>> reconciled(const std::vector<std::string>& suggested,
                                                   const std::vector<std::string>& current) {
    if (current.empty()) return suggested;
    std::unordered_set<std::string> held;
    for (const std::string& text : current)
        held.insert(core::text::lowercased(text));
    std::vector<std::string> result;
    for (const std::string& text : suggested)
        if (!held.contains(core::text::lowercased(text))) result.push_back(text);
    if (result.empty()) return std::nullopt;
    return result;
}

} // namespace quillon::index::LogSuggestionPartialAccept
