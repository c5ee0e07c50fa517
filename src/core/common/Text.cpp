#include "core/common/Text.h"
#include "core/common/CharacterBreaks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include <fmt/format.h>
#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utypes.h>

namespace quillon::core::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// ICU takes int32_t lengths.
int32_t icuLength(std::size_t n) {
    if (n > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("text too long for Unicode processing");
    return static_cast<int32_t>(n);
}

bool isAscii(std::string_view s) {
    unsigned char acc = 0;
    for (char c : s)
        acc |= static_cast<unsigned char>(c);
    return acc < 0x80;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One step of UTF-8 decoding. An ill-formed sequence is consumed as its maximal subpart (at least one
// byte) and reads as U+FFFD, the same convention ICU's converters use.
struct Decoded {
    char32_t cp;
    std::size_t len;
    bool valid;
};

Decoded decodeAt(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned b0 = byte(i);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t need = 0;
    char32_t cp = 0;
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F; // nothing above U+10FFFF
    } else {
        return {kReplacement, 1, false};
    }
    std::size_t len = 1;
    for (std::size_t k = 0; k < need; ++k) {
        if (i + len >= s.size()) return {kReplacement, len, false};
        const unsigned b = byte(i + len);
        if (b < lo || b > hi) return {kReplacement, len, false};
        cp = (cp << 6) | (b & 0x3F);
        ++len;
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, len, true};
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Invalid sequences become U+FFFD (ICU's UTF-8 reader substitutes them).
icu::UnicodeString toUnicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), icuLength(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

const icu::Normalizer2& nfcNormalizer() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status) || n == nullptr) throw std::runtime_error("ICU NFC normalizer unavailable");
        return n;
    }();
    return *instance;
}

const icu::Normalizer2& nfdNormalizer() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status) || n == nullptr) throw std::runtime_error("ICU NFD normalizer unavailable");
        return n;
    }();
    return *instance;
}

icu::UnicodeString normalized(const icu::Normalizer2& normalizer, const icu::UnicodeString& u) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = normalizer.normalize(u, status);
    if (U_FAILURE(status))
        throw std::runtime_error(fmt::format("normalisation failed: {}", u_errorName(status)));
    return out;
}

std::string normalizeUtf8(const icu::Normalizer2& normalizer, std::string_view s) {
    if (isAscii(s)) return std::string(s);
    std::string sanitized;
    if (!isValidUtf8(s)) {
        sanitized = sanitizeUtf8(s);
        s = sanitized;
    }
    const icu::StringPiece piece(s.data(), icuLength(s.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (normalizer.isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(s);
    status = U_ZERO_ERROR;
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    icu::StringByteSink<std::string> sink(&out);
    normalizer.normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status))
        throw std::runtime_error(fmt::format("normalisation failed: {}", u_errorName(status)));
    return out;
}

icu::UnicodeString withoutNonspacingMarks(const icu::UnicodeString& u) {
    icu::UnicodeString out;
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
        i += U16_LENGTH(c);
    }
    return out;
}

// NFD, then full case folding; folding may emit precomposed letters, so decompose again.
icu::UnicodeString foldedDecomposed(std::string_view s) {
    icu::UnicodeString u = normalized(nfdNormalizer(), toUnicode(s));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return normalized(nfdNormalizer(), u);
}

bool isAsciiWhiteSpace(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Collator and break iterator are not shareable between threads; each thread keeps its own.
icu::Collator* naturalCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !c) return std::unique_ptr<icu::Collator>();
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        c->setAttribute(UCOL_STRENGTH, UCOL_SECONDARY, status);
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        return c;
    }();
    return collator.get();
}

// Number of user-perceived characters in ASCII text: every byte, except that CR LF is one.
std::size_t asciiGraphemeEnd(std::string_view s, std::size_t maxGraphemes, std::size_t* count) {
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < s.size() && n < maxGraphemes) {
        i += (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
        ++n;
    }
    if (count) *count = n;
    return i;
}

} // namespace

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const Decoded d = decodeAt(s, i);
        if (!d.valid) return false;
        i += d.len;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        const Decoded d = decodeAt(s, i);
        if (d.valid)
            out.append(s.substr(i, d.len));
        else
            appendUtf8(out, kReplacement);
        i += d.len;
    }
    return out;
}

std::string escapeInvalidUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() + 16);
    std::size_t i = 0;
    while (i < s.size()) {
        const Decoded d = decodeAt(s, i);
        if (d.valid) {
            out.append(s.substr(i, d.len));
        } else {
            for (std::size_t k = i; k < i + d.len; ++k) {
                const auto b = static_cast<unsigned char>(s[k]);
                out.append("\\x").push_back(kHex[b >> 4]);
                out.push_back(kHex[b & 0xF]);
            }
        }
        i += d.len;
    }
    return out;
}

std::string nfc(std::string_view s) {
    return normalizeUtf8(nfcNormalizer(), s);
}

std::string nfd(std::string_view s) {
    return normalizeUtf8(nfdNormalizer(), s);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isAscii(a) && isAscii(b)) return false;
    return nfc(a) == nfc(b);
}

std::string caseFold(std::string_view s) {
    if (isAscii(s)) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), asciiLower);
        return out;
    }
    return toUtf8(normalized(nfcNormalizer(), foldedDecomposed(s)));
}

std::string lowercased(std::string_view s) {
    if (isAscii(s)) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), asciiLower);
        return out;
    }
    icu::UnicodeString u = toUnicode(s);
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string uppercased(std::string_view s) {
    if (isAscii(s)) {
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
        return out;
    }
    icu::UnicodeString u = toUnicode(s);
    u.toUpper(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string capitalizedWords(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t wordStart = s.find_first_not_of(" \t\n\r\v\f", i);
        out.append(s.substr(i, std::min(wordStart, s.size()) - i));
        if (wordStart == std::string_view::npos) break;
        std::size_t wordEnd = s.find_first_of(" \t\n\r\v\f", wordStart);
        if (wordEnd == std::string_view::npos) wordEnd = s.size();
        const std::string_view word = s.substr(wordStart, wordEnd - wordStart);
        const std::string first = truncateGraphemes(word, 1);
        out += uppercased(first);
        out += lowercased(word.substr(std::min(first.size(), word.size())));
        i = wordEnd;
    }
    return out;
}

std::string latinTransliterated(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    // Building a transliterator is costly and one instance must not be used by two threads at once.
    thread_local const std::unique_ptr<icu::Transliterator> toLatin = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) t.reset();
        return t;
    }();
    if (!toLatin) return std::string(s);
    icu::UnicodeString u = toUnicode(s);
    toLatin->transliterate(u);
    return toUtf8(u);
}

std::string foldDiacritics(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    const icu::UnicodeString decomposed = normalized(nfdNormalizer(), toUnicode(s));
    return toUtf8(normalized(nfcNormalizer(), withoutNonspacingMarks(decomposed)));
}

std::string lowerKey(std::string_view s) {
    return nfc(lowercased(s));
}

std::string foldForLookup(std::string_view s) {
    if (isAscii(s)) return caseFold(s);
    return toUtf8(normalized(nfcNormalizer(), withoutNonspacingMarks(foldedDecomposed(s))));
}

bool equalsInsensitive(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (asciiLower(a[i]) != asciiLower(b[i])) return false;
        return true;
    }
    return foldForLookup(a) == foldForLookup(b);
}

std::string trimmed(std::string_view s) {
    std::size_t first = s.size();
    std::size_t last = 0; // end of the last non-space character
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        bool space = false;
        std::size_t len = 1;
        if (b < 0x80) {
            space = isAsciiWhiteSpace(b);
        } else {
            const Decoded d = decodeAt(s, i);
            len = d.len;
            space = d.valid && u_isUWhiteSpace(static_cast<UChar32>(d.cp));
        }
        if (!space) {
            if (first == s.size()) first = i;
            last = i + len;
        }
        i += len;
    }
    if (first == s.size()) return {};
    return sanitizeUtf8(s.substr(first, last - first));
}

int naturalCompare(std::string_view a, std::string_view b) {
    if (icu::Collator* collator = naturalCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r =
            collator->compareUTF8(icu::StringPiece(a.data(), icuLength(a.size())),
                                  icu::StringPiece(b.data(), icuLength(b.size())), status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    }
    // UTF-8 byte order is code point order.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string naturalSortKey(std::string_view s) {
    std::string key;
    if (icu::Collator* collator = naturalCollator()) {
        const icu::UnicodeString u = toUnicode(s);
        std::int32_t size = collator->getSortKey(u, nullptr, 0);
        if (size > 0) {
            key.resize(static_cast<std::size_t>(size));
            size = collator->getSortKey(u, reinterpret_cast<std::uint8_t*>(key.data()), size);
            key.resize(static_cast<std::size_t>(std::max<std::int32_t>(size, 0)));
        }
    }
    // The collation key ends in its only zero byte; the text itself breaks ties, as naturalCompare does.
    if (key.empty() || key.back() != '\0') key.push_back('\0');
    key.append(s);
    return key;
}

std::size_t graphemeCount(std::string_view s) {
    if (isAscii(s)) {
        std::size_t n = 0;
        asciiGraphemeEnd(s, SIZE_MAX, &n);
        return n;
    }
    const icu::UnicodeString u = toUnicode(s);
    icu::BreakIterator& breaks = detail::characterBreaks();
    breaks.setText(u);
    std::size_t n = 0;
    breaks.first();
    while (breaks.next() != icu::BreakIterator::DONE)
        ++n;
    return n;
}

std::string truncateGraphemes(std::string_view s, std::size_t maxGraphemes) {
    if (maxGraphemes == 0) return {};
    if (isAscii(s)) return std::string(s.substr(0, asciiGraphemeEnd(s, maxGraphemes, nullptr)));
    const icu::UnicodeString u = toUnicode(s);
    icu::BreakIterator& breaks = detail::characterBreaks();
    breaks.setText(u);
    breaks.first();
    int32_t end = 0;
    for (std::size_t n = 0; n < maxGraphemes; ++n) {
        const int32_t next = breaks.next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    if (end >= u.length()) return toUtf8(u);
    return toUtf8(u.tempSubString(0, end));
}

std::string_view truncateUtf8Bytes(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    // Walk sequence by sequence: an ill-formed subpart counts as one unit, never split.
    std::size_t end = 0;
    while (end < s.size()) {
        const std::size_t len = static_cast<unsigned char>(s[end]) < 0x80 ? 1 : decodeAt(s, end).len;
        if (end + len > maxBytes) break;
        end += len;
    }
    return s.substr(0, end);
}

// ---------------------------------------------------------------------------------------------
// Regex

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    Options options;
};

namespace {

// The searched text in UTF-16 with, for each UTF-16 unit, the byte offset in the UTF-8 original.
struct SearchText {
    icu::UnicodeString text;
    std::vector<std::size_t> byteOffsets; // empty when the text is ASCII (offsets are equal)
    std::size_t byteLength = 0;

    explicit SearchText(std::string_view s) : byteLength(s.size()) {
        icuLength(s.size());
        if (isAscii(s)) {
            text = toUnicode(s);
            return;
        }
        byteOffsets.reserve(s.size() + 1);
        std::u16string units;
        units.reserve(s.size());
        std::size_t i = 0;
        while (i < s.size()) {
            const Decoded d = decodeAt(s, i);
            if (d.cp >= 0x10000) {
                units.push_back(static_cast<char16_t>(U16_LEAD(d.cp)));
                units.push_back(static_cast<char16_t>(U16_TRAIL(d.cp)));
                byteOffsets.push_back(i);
                byteOffsets.push_back(i);
            } else {
                units.push_back(static_cast<char16_t>(d.cp));
                byteOffsets.push_back(i);
            }
            i += d.len;
        }
        byteOffsets.push_back(s.size());
        text = icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
    }

    std::size_t byteOffset(int32_t unitIndex) const {
        const auto k = static_cast<std::size_t>(std::max<int32_t>(unitIndex, 0));
        if (byteOffsets.empty()) return std::min(k, byteLength);
        return byteOffsets[std::min(k, byteOffsets.size() - 1)];
    }
};

struct MatchDeadline {
    std::chrono::steady_clock::time_point deadline;
};

// Called by the matcher every few thousand steps; returning false stops the match.
UBool U_CALLCONV withinDeadline(const void* context, int32_t /*steps*/) {
    const auto* d = static_cast<const MatchDeadline*>(context);
    return std::chrono::steady_clock::now() < d->deadline;
}

bool isAbort(UErrorCode status) {
    return status == U_REGEX_STOPPED_BY_CALLER || status == U_REGEX_TIME_OUT ||
           status == U_REGEX_STACK_OVERFLOW;
}

std::vector<Regex::Match> runMatches(const icu::RegexPattern& pattern, std::chrono::milliseconds limit,
                                     std::string_view textUtf8, std::size_t maxMatches, bool* timedOut) {
    if (timedOut) *timedOut = false;
    std::vector<Regex::Match> matches;
    const SearchText search(textUtf8);
    const MatchDeadline deadline{std::chrono::steady_clock::now() +
                                 std::max(limit, std::chrono::milliseconds::zero())};

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(search.text, status));
    if (U_FAILURE(status) || !matcher) return matches;
    matcher->setMatchCallback(&withinDeadline, &deadline, status);
    if (U_FAILURE(status)) return matches;

    while (matches.size() < maxMatches) {
        if (!matcher->find(status) || U_FAILURE(status)) break;
        Regex::Match m;
        const int32_t groupCount = matcher->groupCount();
        m.groups.reserve(static_cast<std::size_t>(groupCount) + 1);
        UErrorCode groupStatus = U_ZERO_ERROR;
        for (int32_t g = 0; g <= groupCount; ++g) {
            const int32_t start = matcher->start(g, groupStatus);
            const int32_t end = matcher->end(g, groupStatus);
            if (U_FAILURE(groupStatus) || start < 0 || end < start) {
                m.groups.emplace_back(std::nullopt);
                groupStatus = U_ZERO_ERROR;
                continue;
            }
            const std::size_t b = search.byteOffset(start);
            const std::size_t e = search.byteOffset(end);
            if (g == 0) {
                m.begin = b;
                m.end = e;
            }
            m.groups.emplace_back(sanitizeUtf8(textUtf8.substr(b, e - b)));
        }
        matches.push_back(std::move(m));
        // The limit bounds the whole call: a long run of quick matches stops too.
        if (matches.size() < maxMatches && std::chrono::steady_clock::now() >= deadline.deadline) {
            status = U_REGEX_STOPPED_BY_CALLER;
            break;
        }
    }
    if (isAbort(status) && timedOut) *timedOut = true;
    return matches;
}

} // namespace

Regex::Regex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Regex::Regex(const Regex& other)
    : impl_(other.impl_ ? std::make_unique<Impl>(
                              Impl{std::unique_ptr<icu::RegexPattern>(other.impl_->pattern->clone()),
                                   other.impl_->options})
                        : nullptr) {}

Regex& Regex::operator=(const Regex& other) {
    if (this != &other) *this = Regex(other);
    return *this;
}

Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::optional<Regex> Regex::compile(std::string_view pattern, Options options, std::string* error) {
    uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    if (pattern.size() > static_cast<std::size_t>(INT32_MAX)) {
        if (error) *error = "pattern too long";
        return std::nullopt;
    }
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toUnicode(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        if (error) {
            if (parseError.offset >= 0)
                *error = fmt::format("{} at position {}", u_errorName(status), parseError.offset);
            else
                *error = u_errorName(status);
        }
        return std::nullopt;
    }
    return Regex(std::make_unique<Impl>(Impl{std::move(compiled), options}));
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view textUtf8, bool* timedOut) const {
    if (timedOut) *timedOut = false;
    if (!impl_) return std::nullopt;
    auto found = runMatches(*impl_->pattern, impl_->options.timeLimit, textUtf8, 1, timedOut);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::vector<Regex::Match> Regex::allMatches(std::string_view textUtf8, bool* timedOut) const {
    if (timedOut) *timedOut = false;
    if (!impl_) return {};
    return runMatches(*impl_->pattern, impl_->options.timeLimit, textUtf8, SIZE_MAX, timedOut);
}

} // namespace quillon::core::text
