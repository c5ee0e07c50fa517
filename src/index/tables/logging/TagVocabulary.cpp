#include "index/tables/logging/TagVocabulary.h"

#include "core/common/Text.h"
#include "index/tables/logging/DatabaseTagVocabulary.h"

#include <algorithm>
#include <cmath>

namespace quillon::index {

namespace {

// Code points of valid UTF-8; a stray byte stands for itself.
std::vector<char32_t> codePoints(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t length = b < 0x80           ? 1
                                   : (b >> 5) == 0x6  ? 2
                                   : (b >> 4) == 0xE  ? 3
                                   : (b >> 3) == 0x1E ? 4
                                                      : 1;
        if (i + length > s.size()) {
            out.push_back(b);
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += length;
    }
    return out;
}

} // namespace

std::size_t TagVocabulary::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void TagVocabulary::load(Database& database) {
    auto loaded = DatabaseTagVocabulary(database).fetchTagVocabulary();
    std::lock_guard lock(mutex_);
    entries_ = std::move(loaded);
}

void TagVocabulary::registerTag(std::string_view tag, core::UnixTime at) {
    const std::string trimmed = core::text::trimmed(tag);
    if (trimmed.empty()) return;
    const std::string folded = core::text::caseFold(trimmed);
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
        if (core::text::caseFold(entry.tag) == folded) {
            ++entry.useCount;
            entry.lastUsedAt = at;
            return;
        }
    }
    entries_.push_back(TagEntry{trimmed, 1, at});
}

double TagVocabulary::fuzzyScore(std::string_view query, std::string_view candidate) {
    if (candidate.substr(0, query.size()) == query) return 1.0;
    if (candidate.find(query) != std::string_view::npos) return 0.85;
    const auto q = codePoints(query);
    std::size_t matched = 0;
    for (char32_t c : codePoints(candidate)) {
        if (matched < q.size() && c == q[matched]) ++matched;
        if (matched == q.size()) return 0.5;
    }
    return 0;
}

std::vector<TagSuggestion> TagVocabulary::suggest(std::string_view prefix, std::int64_t limit,
                                                  core::UnixTime now) const {
    const std::string q = core::text::trimmed(core::text::lowercased(prefix));
    if (q.empty() || limit <= 0) return {};
    std::vector<TagSuggestion> out;
    out.reserve(64);
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_) {
            const double f = fuzzyScore(q, core::text::lowercased(entry.tag));
            if (f == 0) continue;
            double r = 0;
            if (entry.lastUsedAt) {
                const double days =
                    std::max(0.0, core::unixSeconds(now) - core::unixSeconds(*entry.lastUsedAt)) / 86400.0;
                r = std::pow(2.0, days / -30.0);
            }
            const double g = entry.useCount < 1
                                 ? 0.0
                                 : std::min(std::log10(static_cast<double>(entry.useCount) + 1) / 5, 1.0);
            out.push_back(TagSuggestion{entry.tag, entry.useCount, entry.lastUsedAt,
                                        f * 0.5 + r * 0.3 + g * 0.2, f, r, g});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const TagSuggestion& a, const TagSuggestion& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.tag < b.tag;
    });
    if (out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
    return out;
}

void TagVocabulary::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::vector<TagEntry> TagVocabulary::snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

} // namespace quillon::index
