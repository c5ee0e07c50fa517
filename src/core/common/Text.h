#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unicode text rules over ICU. Input is UTF-8; invalid sequences are read as U+FFFD, never a crash.
namespace quillon::core::text {

bool isValidUtf8(std::string_view s);
// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string sanitizeUtf8(std::string_view s);
// Writes every byte of each invalid UTF-8 sequence as "\xHH" (upper-case hex); valid text unchanged.
std::string escapeInvalidUtf8(std::string_view s);

// Canonical composition (NFC) and decomposition (NFD).
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);
// Equal under canonical equivalence ("e" + combining acute equals "é").
bool canonicallyEqual(std::string_view a, std::string_view b);

// Full Unicode case folding (default rules), result in NFC.
std::string caseFold(std::string_view s);
// Locale-independent lower- and upper-casing.
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);
// Each word (separated by spaces, tabs or line breaks) with its first character upper-cased and the
// rest lower-cased: "DARK blue" -> "Dark Blue".
std::string capitalizedWords(std::string_view s);
// Transliterated to Latin script (ICU "Any-Latin"): "Москва" -> "Moskva". Text the transform cannot
// take comes back unchanged.
std::string latinTransliterated(std::string_view s);
// Strips combining marks after canonical decomposition ("Crème" -> "Creme"), result in NFC.
std::string foldDiacritics(std::string_view s);
// Case and diacritic folding together: the key for insensitive lookups.
std::string foldForLookup(std::string_view s);
// Lower-cased, then in NFC: the comparison form of "lower-cased" texts, in which canonically equal
// spellings compare equal by bytes and diacritics still count.
std::string lowerKey(std::string_view s);
// Case- and diacritic-insensitive equality.
bool equalsInsensitive(std::string_view a, std::string_view b);

// Removes Unicode white space and line breaks at both ends.
std::string trimmed(std::string_view s);
// Removes space separators and tabs at both ends (line breaks stay): the trim of lookup-table cells,
// codes and queries. Invalid UTF-8 is read as U+FFFD.
std::string trimSpacesAndTabs(std::string_view s);

// Natural ("localized standard") order: case-insensitive, digit runs compared by value
// ("clip 2" < "clip 10"). Returns <0, 0 or >0. Ties are broken by code point order, so the
// order is total and reproducible.
int naturalCompare(std::string_view a, std::string_view b);
inline bool naturalLess(std::string_view a, std::string_view b) {
    return naturalCompare(a, b) < 0;
}
// Bytes whose plain comparison orders texts as naturalCompare does; for sorting many texts, where
// each is keyed once instead of collated at every comparison.
std::string naturalSortKey(std::string_view s);

// User-perceived characters.
std::size_t graphemeCount(std::string_view s);
// The first `maxGraphemes` user-perceived characters; never splits a character.
std::string truncateGraphemes(std::string_view s, std::size_t maxGraphemes);
// The longest prefix of at most `maxBytes` bytes that ends on a code point boundary.
std::string_view truncateUtf8Bytes(std::string_view s, std::size_t maxBytes);

// An ICU regular expression whose matching is bounded in time.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        std::chrono::milliseconds timeLimit{250};
    };
    // Empty when the pattern does not compile; `error` then says why.
    static std::optional<Regex> compile(std::string_view pattern, Options options,
                                        std::string* error = nullptr);
    static std::optional<Regex> compile(std::string_view pattern) { return compile(pattern, Options{}); }

    struct Match {
        std::size_t begin = 0; // byte offsets into the searched UTF-8 text
        std::size_t end = 0;
        std::vector<std::optional<std::string>> groups; // groups[0] is the whole match
    };
    // First match, or empty when there is none or the time limit ran out (`timedOut` tells which; it is
    // also set when the matcher gives up on its backtracking memory limit).
    std::optional<Match> firstMatch(std::string_view textUtf8, bool* timedOut = nullptr) const;
    // Every non-overlapping match, in order; stops at the time limit.
    std::vector<Match> allMatches(std::string_view textUtf8, bool* timedOut = nullptr) const;
    bool matches(std::string_view textUtf8) const { return firstMatch(textUtf8).has_value(); }

    Regex(const Regex&);
    Regex& operator=(const Regex&);
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    ~Regex();

private:
    struct Impl;
    explicit Regex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace quillon::core::text
