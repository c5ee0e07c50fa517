#include "core/palette/LookupResolver.h"
#include "core/common/CharacterBreaks.h"

#include "core/palette/LookupTable.h"
#include "core/common/Text.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>
#include <xxhash.h>

namespace quillon::core {

struct LookupResolver::PreparedEntries::Row {
    LookupEntry entry;
    std::string canonical;
    std::vector<std::string> canonicalTokens;
    std::set<std::string> canonicalTokenSet;
    std::vector<std::string> aliases;
    std::vector<std::string> codes;
};

namespace {

bool isAscii(std::string_view s) {
    unsigned char acc = 0;
    for (char c : s)
        acc |= static_cast<unsigned char>(c);
    return acc < 0x80;
}

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiAlpha(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiWhiteSpace(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// The user-perceived characters of valid UTF-8 text, as byte ranges of it.
std::vector<std::string_view> graphemes(std::string_view s) {
    std::vector<std::string_view> out;
    if (isAscii(s)) {
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t len = (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            out.push_back(s.substr(i, len));
            i += len;
        }
        return out;
    }
    if (s.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("text too long");
    UErrorCode status = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUTF8(&text, s.data(), static_cast<int64_t>(s.size()), &status);
    icu::BreakIterator& breaks = detail::characterBreaks();
    breaks.setText(&text, status);
    if (U_FAILURE(status)) {
        utext_close(&text);
        throw std::runtime_error("ICU character breaks failed");
    }
    int32_t start = breaks.first();
    for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; end = breaks.next()) {
        out.push_back(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        start = end;
    }
    utext_close(&text);
    return out;
}

UChar32 firstScalar(std::string_view g) {
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(g.data()), i, static_cast<int32_t>(g.size()), c);
    return c < 0 ? 0xFFFD : c;
}

bool isLetter(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}
bool isLetterOrNumber(UChar32 c) {
    return isLetter(c) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// A character is a letter when its first scalar is alphabetic.
bool containsLetter(std::string_view text) {
    if (isAscii(text)) return std::any_of(text.begin(), text.end(), [](char c) { return isAsciiAlpha(c); });
    const std::string valid = text::sanitizeUtf8(text);
    for (std::string_view g : graphemes(valid))
        if (isLetter(firstScalar(g))) return true;
    return false;
}

std::vector<std::string> tokens(std::string_view normalized) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < normalized.size()) {
        const std::size_t space = normalized.find(' ', i);
        const std::size_t end = space == std::string_view::npos ? normalized.size() : space;
        if (end > i) out.emplace_back(normalized.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Normalisation

std::string LookupResolver::normalize(std::string_view input) {
    std::string out;
    if (isAscii(input)) {
        out.reserve(input.size());
        for (char ch : input) {
            const auto c = static_cast<unsigned char>(ch);
            if (isAsciiAlnum(c))
                out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
            else if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
        }
    } else {
        const std::string folded = text::lowercased(text::foldDiacritics(input));
        const std::string valid = text::sanitizeUtf8(folded);
        out.reserve(valid.size());
        for (std::string_view g : graphemes(valid)) {
            if (isLetterOrNumber(firstScalar(g)))
                out.append(g);
            else if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return isAscii(out) ? out : text::nfc(out);
}

std::optional<LookupResolver::QualifiedSurface> LookupResolver::qualifiedSplit(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view after = text.substr(colon + 1);
    if (normalize(after).empty()) return std::nullopt;
    const std::string qualifier = normalize(text.substr(0, colon));
    if (std::find(codeQualifiers.begin(), codeQualifiers.end(), qualifier) != codeQualifiers.end())
        return QualifiedSurface{QualifiedFamily::code, std::string(after)};
    if (qualifier == "name") return QualifiedSurface{QualifiedFamily::name, std::string(after)};
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Prepared entries

LookupResolver::PreparedEntries::PreparedEntries() : rows_(std::make_shared<const std::vector<Row>>()) {}

LookupResolver::PreparedEntries::PreparedEntries(const std::vector<LookupEntry>& entries) {
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (const LookupEntry& entry : entries) {
        Row row;
        row.entry = entry;
        row.canonical = normalize(entry.canonical);
        row.canonicalTokens = tokens(row.canonical);
        row.canonicalTokenSet = std::set<std::string>(row.canonicalTokens.begin(), row.canonicalTokens.end());
        for (const std::string& alias : entry.aliases)
            if (std::string n = normalize(alias); !n.empty()) row.aliases.push_back(std::move(n));
        for (const std::string& code : entry.codes)
            if (std::string n = normalize(code); !n.empty()) row.codes.push_back(std::move(n));
        rows.push_back(std::move(row));
    }
    rows_ = std::make_shared<const std::vector<Row>>(std::move(rows));
}

bool LookupResolver::PreparedEntries::isEmpty() const {
    return rows_->empty();
}
std::size_t LookupResolver::PreparedEntries::size() const {
    return rows_->size();
}

namespace {

// The shared cache: first in, first out; a hit does not refresh a list's age.
class PreparedMemo {
public:
    LookupResolver::PreparedEntries prepared(const std::vector<LookupEntry>& entries) {
        const std::uint64_t key = contentKey(entries);
        {
            std::lock_guard lock(mutex_);
            if (auto it = store_.find(key); it != store_.end() && it->second.first == entries)
                return it->second.second;
        }
        LookupResolver::PreparedEntries built(entries); // outside the lock
        std::lock_guard lock(mutex_);
        if (store_.count(key) != 0) return built; // stored meanwhile, or another list with this key
        store_.emplace(key, std::make_pair(entries, built));
        order_.push_back(key);
        while (order_.size() > LookupResolver::preparedCacheCapacity) {
            store_.erase(order_.front());
            order_.pop_front();
        }
        return built;
    }

private:
    static void feed(XXH3_state_t* state, std::string_view text) {
        const std::uint64_t length = text.size();
        XXH3_64bits_update(state, &length, sizeof length);
        XXH3_64bits_update(state, text.data(), text.size());
    }

    static std::uint64_t contentKey(const std::vector<LookupEntry>& entries) {
        std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
        if (!state) throw std::bad_alloc();
        XXH3_64bits_reset(state.get());
        for (const LookupEntry& e : entries) {
            feed(state.get(), e.canonical);
            const unsigned char marker = e.detail ? 1 : 0;
            XXH3_64bits_update(state.get(), &marker, 1);
            if (e.detail) feed(state.get(), *e.detail);
            const std::uint64_t counts[2] = {e.aliases.size(), e.codes.size()};
            XXH3_64bits_update(state.get(), counts, sizeof counts);
            for (const std::string& a : e.aliases)
                feed(state.get(), a);
            for (const std::string& c : e.codes)
                feed(state.get(), c);
        }
        return XXH3_64bits_digest(state.get());
    }

    std::mutex mutex_;
    std::unordered_map<std::uint64_t, std::pair<std::vector<LookupEntry>, LookupResolver::PreparedEntries>>
        store_;
    std::deque<std::uint64_t> order_;
};

PreparedMemo& preparedMemo() {
    static PreparedMemo memo;
    return memo;
}

} // namespace

LookupResolver::PreparedEntries LookupResolver::cachedPrepared(const std::vector<LookupEntry>& entries) {
    return preparedMemo().prepared(entries);
}

// ---------------------------------------------------------------------------------------------
// Matcher passes

LookupResolution LookupResolver::resolution(std::string_view surface, const PreparedEntries& prepared,
                                            std::optional<QualifiedFamily> family) {
    using RowT = PreparedEntries::Row;
    const std::string s = normalize(surface);
    const std::vector<RowT>& rows = *prepared.rows_;
    if (s.empty() || rows.empty()) return LookupResolution::unmatched();
    const std::vector<std::string> surfaceTokens = tokens(s);
    const std::set<std::string> surfaceTokenSet(surfaceTokens.begin(), surfaceTokens.end());

    enum class Pass { exact, tokenSet, alias, code, singleNameToken };
    const auto passes = [&]() -> std::vector<Pass> {
        if (!family) return {Pass::exact, Pass::tokenSet, Pass::alias, Pass::code, Pass::singleNameToken};
        if (*family == QualifiedFamily::name)
            return {Pass::exact, Pass::tokenSet, Pass::alias, Pass::singleNameToken};
        return {Pass::code};
    }();
    const auto test = [&](Pass pass, const RowT& r) {
        switch (pass) {
        case Pass::exact:
            return r.canonical == s;
        case Pass::tokenSet: // order and repeats ignored
            return surfaceTokens.size() >= 2 && r.canonicalTokens.size() >= 2 &&
                   r.canonicalTokenSet == surfaceTokenSet;
        case Pass::alias:
            return contains(r.aliases, s);
        case Pass::code:
            return contains(r.codes, s);
        case Pass::singleNameToken:
            return surfaceTokens.size() == 1 && r.canonicalTokens.size() >= 2 &&
                   (r.canonicalTokens.front() == s || r.canonicalTokens.back() == s);
        }
        return false;
    };

    for (Pass pass : passes) {
        std::vector<LookupEntry> hits;
        for (const RowT& r : rows)
            if (test(pass, r)) hits.push_back(r.entry);
        if (hits.size() == 1) return LookupResolution::resolved(std::move(hits.front()));
        if (hits.size() > 1) return LookupResolution::ambiguous(std::move(hits));
    }
    return LookupResolution::unmatched();
}

LookupResolution LookupResolver::resolution(std::string_view surface, const PreparedEntries& prepared) {
    if (auto split = qualifiedSplit(surface)) return resolution(split->remaining, prepared, split->family);
    return resolution(surface, prepared, std::nullopt);
}

LookupResolution LookupResolver::resolution(std::string_view surface, const std::vector<LookupEntry>& among) {
    return resolution(surface, PreparedEntries(among));
}

LookupResolution LookupResolver::resolution(std::string_view surface, const LookupTable& table) {
    return resolution(surface, entries(table));
}

std::optional<LookupEntry> LookupResolver::resolve(std::string_view surface,
                                                   const PreparedEntries& prepared) {
    LookupResolution r = resolution(surface, prepared);
    if (!r.isResolved()) return std::nullopt;
    return std::move(r.entries.front());
}

std::optional<LookupEntry> LookupResolver::resolve(std::string_view surface,
                                                   const std::vector<LookupEntry>& among) {
    return resolve(surface, PreparedEntries(among));
}

std::optional<LookupEntry> LookupResolver::resolve(std::string_view surface, const LookupTable& table) {
    return resolve(surface, PreparedEntries(entries(table)));
}

// ---------------------------------------------------------------------------------------------
// Jersey numbers

std::optional<int> LookupResolver::jerseyNumber(std::string_view token) {
    if (!token.empty() && token.front() == '#') token.remove_prefix(1);
    if (token.empty() || token.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (token.front() == '0') return std::nullopt; // "0" itself, and "07", "012"
    return value;
}

bool LookupResolver::isNameToken(std::string_view text) {
    return containsLetter(text) && !jerseyNumber(text);
}

std::optional<LookupResolver::EmbeddedJersey> LookupResolver::splitEmbeddedJersey(std::string_view input) {
    const std::string trimmed = text::trimmed(input);
    if (trimmed.empty()) return std::nullopt;

    std::vector<std::string> pieces;
    std::string current;
    for (std::string_view g : graphemes(trimmed)) {
        const bool space = g.size() == 1 ? isAsciiWhiteSpace(static_cast<unsigned char>(g.front()))
                                         : u_isUWhiteSpace(firstScalar(g)) != 0;
        if (space) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current.append(g);
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    if (pieces.size() < 2) return std::nullopt;

    constexpr std::string_view kStrip = "#()[]{}.,;:";
    std::optional<std::size_t> numberPiece;
    int number = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string_view p = pieces[i];
        const std::size_t b = p.find_first_not_of(kStrip);
        if (b == std::string_view::npos) continue;
        p = p.substr(b, p.find_last_not_of(kStrip) - b + 1);
        if (auto n = jerseyNumber(p)) {
            if (numberPiece) return std::nullopt; // exactly one number is allowed
            numberPiece = i;
            number = *n;
        }
    }
    if (!numberPiece) return std::nullopt;

    std::string name;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i == *numberPiece) continue;
        if (!name.empty()) name.push_back(' ');
        name += pieces[i];
    }
    if (!containsLetter(name)) return std::nullopt;
    return EmbeddedJersey{std::move(name), number};
}

int LookupResolver::levenshtein(std::string_view a, std::string_view b) {
    const std::string na = text::nfc(text::sanitizeUtf8(a));
    const std::string nb = text::nfc(text::sanitizeUtf8(b));
    const std::vector<std::string_view> x = graphemes(na);
    const std::vector<std::string_view> y = graphemes(nb);
    if (x.empty()) return static_cast<int>(y.size());
    if (y.empty()) return static_cast<int>(x.size());
    std::vector<int> previous(y.size() + 1);
    std::vector<int> current(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= x.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const int substitution = previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[y.size()];
}

bool LookupResolver::fuzzyNameAgrees(std::string_view surface, const LookupEntry& entry) {
    const std::vector<std::string> canonicalTokens = tokens(normalize(entry.canonical));
    if (canonicalTokens.empty()) return false;
    const std::string& surname = canonicalTokens.back();
    const auto length = static_cast<int>(graphemes(surname).size());
    if (length < 2) return false;
    const int allowed = std::min(length - 2, fuzzyLastNameMaxDistance);
    for (const std::string& token : tokens(normalize(surface)))
        if (levenshtein(token, surname) <= allowed) return true;
    return false;
}

namespace {

std::optional<LookupEntry> resolveWithJerseyPrepared(std::string_view surface, std::optional<int> number,
                                                     const LookupResolver::PreparedEntries& prepared) {
    if (auto hit = LookupResolver::resolve(surface, prepared)) return hit;
    if (!number) return std::nullopt;
    LookupResolution byNumber = LookupResolver::resolution(std::to_string(*number), prepared);
    if (!byNumber.isResolved()) return std::nullopt;
    if (!LookupResolver::fuzzyNameAgrees(surface, byNumber.entries.front())) return std::nullopt;
    return std::move(byNumber.entries.front());
}

} // namespace

std::optional<LookupEntry> LookupResolver::resolveWithJersey(std::string_view surface,
                                                             std::optional<int> number,
                                                             const std::vector<LookupEntry>& among) {
    return resolveWithJerseyPrepared(surface, number, PreparedEntries(among));
}

std::optional<LookupEntry> LookupResolver::resolveWithJersey(std::string_view surface,
                                                             std::optional<int> number,
                                                             const LookupTable& table) {
    return resolveWithJersey(surface, number, entries(table));
}

std::vector<LookupResolver::OCRJerseyMatch>
LookupResolver::jerseyNamePairsFromOCR(const std::vector<std::string>& lines,
                                       const std::vector<LookupEntry>& among) {
    std::vector<OCRJerseyMatch> matches;
    if (among.empty()) return matches;
    const PreparedEntries prepared(among); // the same list for every pair of every line
    std::unordered_set<std::string> seen;
    for (const std::string& line : lines) {
        const std::vector<std::string> words = tokens(normalize(line));
        for (std::size_t i = 0; i + 1 < words.size(); ++i) {
            const std::string& first = words[i];
            const std::string& second = words[i + 1];
            std::optional<std::pair<std::string, int>> pair;
            if (auto n = jerseyNumber(first); n && isNameToken(second))
                pair.emplace(second, *n);
            else if (auto m = jerseyNumber(second); m && isNameToken(first))
                pair.emplace(first, *m);
            if (!pair) continue;
            auto hit = resolveWithJerseyPrepared(pair->first, pair->second, prepared);
            if (!hit) continue;
            if (!seen.insert(normalize(hit->canonical)).second) continue;
            matches.push_back(OCRJerseyMatch{pair->second, std::move(*hit)});
        }
    }
    return matches;
}

// ---------------------------------------------------------------------------------------------
// Entries of a lookup table

std::vector<LookupEntry> LookupResolver::entries(const LookupTable& table) {
    std::vector<LookupEntry> out;
    std::unordered_map<std::string, std::size_t> indexByKey;
    for (const LookupTable::Row& row : table.rows) {
        std::string canonical = table.canonicalValue(row);
        std::string key = normalize(canonical);
        if (key.empty()) continue;

        std::string code;
        if (auto it = row.find(table.codeColumn); it != row.end())
            code = text::trimSpacesAndTabs(it->second);

        std::optional<std::string> detail;
        for (const std::string& column : table.detailColumns) {
            auto it = row.find(column);
            if (it == row.end()) continue;
            std::string cell = text::trimSpacesAndTabs(it->second);
            if (cell.empty()) continue;
            if (detail)
                *detail += " \u00B7 " + cell;
            else
                detail = std::move(cell);
        }

        if (auto found = indexByKey.find(key); found != indexByKey.end()) {
            LookupEntry& entry = out[found->second];
            if (!code.empty() && !contains(entry.codes, code)) entry.codes.push_back(std::move(code));
            if (!entry.detail) entry.detail = std::move(detail);
            continue;
        }
        LookupEntry entry;
        entry.canonical = std::move(canonical);
        entry.detail = std::move(detail);
        if (!code.empty()) entry.codes.push_back(std::move(code));
        indexByKey.emplace(std::move(key), out.size());
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace quillon::core
