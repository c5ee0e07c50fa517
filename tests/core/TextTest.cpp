#include "core/common/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace quillon::core;

namespace {

const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"; // one ZWJ sequence
const std::string kThumbTone = "\U0001F44D\U0001F3FD";                                    // emoji + skin tone
const std::string kFlags = "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA";                    // two flags
const std::string kFffd = "\uFFFD";

// ---------------------------------------------------------------------------------------------
// UTF-8 validation and sanitising

TEST(TextUtf8, InvalidSequencesBecomeOneReplacementPerMaximalSubpart) {
    struct Case {
        std::string input;
        std::string sanitized;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain", "plain"},
        {"caf\u00E9 \U0001F600", "caf\u00E9 \U0001F600"},
        {"\x80", kFffd},
        {"a\xFF"
         "b",
         "a" + kFffd + "b"},
        {"\xC0\xAF", kFffd + kFffd},                         // overlong: bad lead, stray continuation
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},             // UTF-16 surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd}, // above U+10FFFF
        {"a\xE2\x82"
         "b",
         "a" + kFffd + "b"},     // truncated three-byte sequence
        {"\xF0\x9F\x98", kFffd}, // truncated four-byte sequence at the end
        {"\xE2\x82\xAC\xE2", "\u20AC" + kFffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(text::isValidUtf8(c.input), c.input == c.sanitized);
        EXPECT_EQ(text::sanitizeUtf8(c.input), c.sanitized);
        EXPECT_TRUE(text::isValidUtf8(text::sanitizeUtf8(c.input)));
    }
}

TEST(TextUtf8, EscapingShowsEachInvalidByteAndKeepsValidText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"caf\u00E9\t\n", "caf\u00E9\t\n"},
        {"\xFF\xFE.mov", "\\xFF\\xFE.mov"},
        {"a\xE2\x82"
         "b",
         "a\\xE2\\x82b"},
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xE2\x82\xAC\xE2", "\u20AC\\xE2"},
    };
    for (const auto& [input, escaped] : cases) {
        EXPECT_EQ(text::escapeInvalidUtf8(input), escaped) << input;
        EXPECT_TRUE(text::isValidUtf8(text::escapeInvalidUtf8(input)));
    }
}

TEST(TextUtf8, EveryFunctionReadsInvalidBytesAsReplacementCharacters) {
    const std::vector<std::string> bad = {"\xFF",
                                          "A\xC0\xAF"
                                          "B",
                                          "\xED\xA0\x80x",
                                          "Caf\xC3",
                                          "\xE2\x82\xE2\x82\xAC",
                                          std::string("\0\xF5", 2)};
    for (const auto& s : bad) {
        SCOPED_TRACE(s);
        const std::string clean = text::sanitizeUtf8(s);
        EXPECT_EQ(text::nfc(s), text::nfc(clean));
        EXPECT_EQ(text::nfd(s), text::nfd(clean));
        EXPECT_EQ(text::caseFold(s), text::caseFold(clean));
        EXPECT_EQ(text::lowercased(s), text::lowercased(clean));
        EXPECT_EQ(text::uppercased(s), text::uppercased(clean));
        EXPECT_EQ(text::foldForLookup(s), text::foldForLookup(clean));
        EXPECT_EQ(text::graphemeCount(s), text::graphemeCount(clean));
        EXPECT_EQ(text::truncateGraphemes(s, 100), clean);
        EXPECT_TRUE(text::equalsInsensitive(s, clean));
        EXPECT_TRUE(text::canonicallyEqual(s, clean));
        for (const std::string& out : {text::nfc(s), text::caseFold(s), text::trimmed(s),
                                       text::foldDiacritics(s), text::truncateGraphemes(s, 2)})
            EXPECT_TRUE(text::isValidUtf8(out));
    }
}

// ---------------------------------------------------------------------------------------------
// Normalisation

TEST(TextNormalization, ComposedAndDecomposedForms) {
    struct Case {
        std::string composed;
        std::string decomposed;
    };
    const std::vector<Case> cases = {
        {"abc", "abc"},
        {"\u00E9", "e\u0301"},
        {"Cr\u00E8me Br\u00FBl\u00E9e", "Cre\u0300me Bru\u0302le\u0301e"},
        {"\u00C5", "A\u030A"},
        {"\u1EC7", "e\u0323\u0302"},      // marks in canonical order: below before above
        {"\uD55C", "\u1112\u1161\u11AB"}, // Hangul syllable and its jamo
        {kFamily, kFamily},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.composed);
        EXPECT_EQ(text::nfc(c.decomposed), c.composed);
        EXPECT_EQ(text::nfc(c.composed), c.composed);
        EXPECT_EQ(text::nfd(c.composed), c.decomposed);
        EXPECT_EQ(text::nfd(c.decomposed), c.decomposed);
        EXPECT_TRUE(text::canonicallyEqual(c.composed, c.decomposed));
    }
    EXPECT_EQ(text::nfc("\u212B"), "\u00C5"); // Angstrom sign is a singleton decomposition
    EXPECT_EQ(text::nfc("e\u0302\u0323"), "\u1EC7");
}

TEST(TextNormalization, CanonicalEquality) {
    EXPECT_TRUE(text::canonicallyEqual("e\u0301", "\u00E9"));
    EXPECT_TRUE(text::canonicallyEqual("e\u0302\u0323", "\u1EC7"));
    EXPECT_TRUE(text::canonicallyEqual("", ""));
    EXPECT_FALSE(text::canonicallyEqual("e", "\u00E9"));
    EXPECT_FALSE(text::canonicallyEqual("\u00E9", "\u00C9"));
    EXPECT_FALSE(text::canonicallyEqual("abc", "ABC"));
    EXPECT_FALSE(text::canonicallyEqual("\uFB01", "fi")); // compatibility, not canonical
}

// ---------------------------------------------------------------------------------------------
// Case mapping and folding

TEST(TextCase, FullCaseFoldingWithoutLocaleTailoring) {
    struct Case {
        std::string input;
        std::string folded;
    };
    const std::vector<Case> cases = {
        {"Hello World 42", "hello world 42"},
        {"Stra\u00DFe", "strasse"},
        {"STRASSE", "strasse"},
        {"\u1E9E", "ss"},                             // capital sharp s
        {"\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C3"}, // both sigmas fold to the same letter
        {"\u03C2", "\u03C3"},
        {"\uFB01le", "file"},                // ligature unfolds
        {"I", "i"},                          // never dotless i
        {"\u0131", "\u0131"},                // dotless i stays itself
        {"\u0130stanbul", "i\u0307stanbul"}, // dotted capital I keeps its dot
        {"E\u0301COLE", "\u00E9cole"},       // result is NFC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(text::caseFold(c.input), c.folded);
        EXPECT_EQ(text::caseFold(text::nfd(c.input)), c.folded);
    }
}

TEST(TextCase, LowerAndUpperUseRootRules) {
    EXPECT_EQ(text::uppercased("stra\u00DFe"), "STRASSE");
    EXPECT_EQ(text::uppercased("istanbul"), "ISTANBUL"); // no Turkish dotted capital
    EXPECT_EQ(text::lowercased("ISTANBUL"), "istanbul"); // no Turkish dotless i
    EXPECT_EQ(text::lowercased("\u0130"), "i\u0307");
    EXPECT_EQ(text::lowercased("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2"); // final sigma
    EXPECT_EQ(text::lowercased("Cr\u00C8ME"), "cr\u00E8me");
    EXPECT_EQ(text::uppercased("cr\u00E8me"), "CR\u00C8ME");
    EXPECT_EQ(text::lowercased("MiXeD 09_!"), "mixed 09_!");
}

TEST(TextCase, DiacriticAndLookupFolding) {
    struct Case {
        std::string input;
        std::string noDiacritics;
        std::string lookup;
    };
    const std::vector<Case> cases = {
        {"Cr\u00E8me Br\u00FBl\u00E9e", "Creme Brulee", "creme brulee"},
        {"Cre\u0300me", "Creme", "creme"},
        {"\u00C5ngstr\u00F6m", "Angstrom", "angstrom"},
        {"NA\u00CFVE", "NAIVE", "naive"},
        {"\u0130", "I", "i"},
        {"\u00D8re", "\u00D8re", "\u00F8re"},             // no decomposition: the letter stays
        {"\uD55C\uAE00", "\uD55C\uAE00", "\uD55C\uAE00"}, // Hangul recomposes unchanged
        {kThumbTone, kThumbTone, kThumbTone},
        {"Stra\u00DFe", "Stra\u00DFe", "strasse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(text::foldDiacritics(c.input), c.noDiacritics);
        EXPECT_EQ(text::foldForLookup(c.input), c.lookup);
    }
}

TEST(TextCase, InsensitiveEquality) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"Cr\u00E8me Br\u00FBl\u00E9e", "CREME BRULEE", true},
        {"r\u00E9sum\u00E9", "Re\u0301sume\u0301", true},
        {"Stra\u00DFe", "STRASSE", true},
        {"ABC", "abc", true},
        {"", "", true},
        {"abc", "abd", false},
        {"a", "ab", false},
        {"Clip 1", "Clip 01", false},
        {"\u0131", "i", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(text::equalsInsensitive(c.a, c.b), c.equal);
        EXPECT_EQ(text::equalsInsensitive(c.b, c.a), c.equal);
    }
}

// ---------------------------------------------------------------------------------------------
// Trimming

TEST(TextTrim, RemovesUnicodeSpaceAndLineBreaksAtBothEndsOnly) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"   ", ""},
        {" \t\n abc \r\n", "abc"},
        {"a  b", "a  b"},
        {"\u00A0\u2003x y\u3000\u2028\u0085", "x y"},
        {"\u200Bx", "\u200Bx"}, // zero-width space is not white space
        {"\n\u00E9\n", "\u00E9"},
        {" \xFF ", kFffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(text::trimmed(c.input), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Natural order

TEST(TextNaturalCompare, PairsInOrder) {
    const std::vector<std::pair<std::string, std::string>> ascending = {
        {"clip 2", "clip 10"},
        {"file9.mov", "file10.mov"},
        {"a", "B"},
        {"Clip 2", "clip 2"},
        {"clip 1", "Clip 2"},
        {"e", "\u00E9"},
        {"\u00E9", "f"},
        {"A001C002", "A001C010"},
        {"x 2 y 10", "x 10 y 2"},
        {"", "a"},
        {"abc", "abcd"},
    };
    for (const auto& [lo, hi] : ascending) {
        SCOPED_TRACE(lo + " < " + hi);
        EXPECT_LT(text::naturalCompare(lo, hi), 0);
        EXPECT_GT(text::naturalCompare(hi, lo), 0);
        EXPECT_TRUE(text::naturalLess(lo, hi));
        EXPECT_FALSE(text::naturalLess(hi, lo));
        EXPECT_LT(text::naturalSortKey(lo), text::naturalSortKey(hi)) << "sort keys order as the compare does";
    }
    EXPECT_EQ(text::naturalSortKey("clip 2"), text::naturalSortKey("clip 2"));
    EXPECT_EQ(text::naturalCompare("clip 2", "clip 2"), 0);
    EXPECT_EQ(text::naturalCompare("", ""), 0);
}

TEST(TextNaturalCompare, EveryInputOrderSortsTheSame) {
    std::vector<std::string> names = {"clip 10", "Clip 2", "clip 1", "clip 2"};
    const std::vector<std::string> expected = {"clip 1", "Clip 2", "clip 2", "clip 10"};
    std::sort(names.begin(), names.end());
    do {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(), text::naturalLess);
        EXPECT_EQ(sorted, expected);
    } while (std::next_permutation(names.begin(), names.end()));
}

TEST(TextNaturalCompare, IsATotalOrder) {
    std::vector<std::string> names;
    const std::vector<std::string> stems = {
        "clip", "Clip",       "CLIP", "cl\u00EFp", "cli\u0307p", "r\u00E9sum\u00E9", "Re\u0301sume\u0301",
        "",     "\U0001F600", "a\xFF"};
    for (const auto& stem : stems)
        for (const char* number : {"", "1", "01", "2", "10", "002", "10a", " 3"})
            names.push_back(stem + number);
    std::sort(names.begin(), names.end(), text::naturalLess);
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = 0; j < names.size(); ++j) {
            const int c = text::naturalCompare(names[i], names[j]);
            if (i == j)
                ASSERT_EQ(c, 0);
            else
                ASSERT_EQ(c < 0, i < j) << names[i] << " vs " << names[j];
        }
    }
}

TEST(TextNaturalCompare, ThreadsSortIndependently) {
    std::vector<std::string> names;
    for (int i = 200; i > 0; --i)
        names.push_back((i % 3 ? "Take " : "take ") + std::to_string(i));
    std::vector<std::string> reference = names;
    std::sort(reference.begin(), reference.end(), text::naturalLess);
    std::vector<std::vector<std::string>> results(4, names);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r] { std::sort(r.begin(), r.end(), text::naturalLess); });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, reference);
    EXPECT_EQ(reference.front(), "Take 1");
    EXPECT_EQ(reference.back(), "Take 200");
}

// ---------------------------------------------------------------------------------------------
// Graphemes and truncation

struct GraphemeCase {
    std::string text;
    std::size_t count;
};

const std::vector<GraphemeCase>& graphemeCases() {
    static const std::vector<GraphemeCase> cases = {
        {"", 0},
        {"abc", 3},
        {"\r\n", 1},
        {"a\r\nb\n\r", 5},
        {"e\u0301", 1},
        {"x\u0308\u0301y", 2},
        {kFamily, 1},
        {kFamily + "x" + kFamily, 3},
        {kThumbTone, 1},
        {kFlags, 2},
        {"\u1112\u1161\u11AB", 1},
        {"Cr\u00E8me Bru\u0302le\u0301e", 12},
        {"\u65E5\u672C\u8A9E", 3},
    };
    return cases;
}

TEST(TextGraphemes, CountsUserPerceivedCharacters) {
    for (const auto& c : graphemeCases()) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text::graphemeCount(c.text), c.count);
    }
}

TEST(TextGraphemes, TruncationKeepsWholeCharacters) {
    for (const auto& c : graphemeCases()) {
        for (std::size_t k = 0; k <= c.count + 1; ++k) {
            SCOPED_TRACE(c.text + " / " + std::to_string(k));
            const std::string cut = text::truncateGraphemes(c.text, k);
            EXPECT_EQ(c.text.compare(0, cut.size(), cut), 0) << "not a prefix";
            EXPECT_EQ(text::graphemeCount(cut), std::min(k, c.count));
            if (k < c.count) {
                // The next character starts exactly where the cut ends.
                const std::string rest = c.text.substr(cut.size());
                EXPECT_EQ(text::graphemeCount(rest), c.count - k);
            }
        }
    }
    EXPECT_EQ(text::truncateGraphemes(kFamily + "x", 1), kFamily);
    EXPECT_EQ(text::truncateGraphemes("e\u0301abc", 1), "e\u0301");
    EXPECT_EQ(text::truncateGraphemes("a\r\nb", 2), "a\r\n");
}

TEST(TextGraphemes, ByteTruncationEndsOnCodePointBoundary) {
    struct Case {
        std::string input;
        std::size_t maxBytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ab", 5, "ab"},
        {"ab", 0, ""},
        {"a\u00E9", 2, "a"},
        {"a\u00E9", 3, "a\u00E9"},
        {"\u20AC", 2, ""},
        {"\U0001F600x", 3, ""},
        {"\U0001F600x", 4, "\U0001F600"},
        {"a\xE2\x82"
         "b",
         2, "a"}, // an ill-formed subpart is not split either
        {"a\xFF"
         "b",
         2, "a\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input + " / " + std::to_string(c.maxBytes));
        EXPECT_EQ(text::truncateUtf8Bytes(c.input, c.maxBytes), c.expected);
    }
    const std::string mixed = "a\u00E9\u20AC\U0001F600" + kFamily + "z";
    for (std::size_t n = 0; n <= mixed.size(); ++n) {
        const std::string_view cut = text::truncateUtf8Bytes(mixed, n);
        EXPECT_LE(cut.size(), n);
        EXPECT_TRUE(text::isValidUtf8(cut)) << n;
        EXPECT_GT(cut.size() + 4, n) << "cut more than one code point short";
        EXPECT_EQ(cut.data(), mixed.data());
    }
}

// ---------------------------------------------------------------------------------------------
// Regular expressions

text::Regex compiled(const std::string& pattern, bool caseInsensitive = false,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(250)) {
    std::string error;
    auto re = text::Regex::compile(pattern, {caseInsensitive, limit}, &error);
    EXPECT_TRUE(re.has_value()) << pattern << ": " << error;
    return re ? std::move(*re) : *text::Regex::compile("(?!)");
}

TEST(TextRegex, CaseInsensitivityIsAnOption) {
    const std::string subject = "Dessert: CR\u00C8ME br\u00FBl\u00E9e";
    EXPECT_FALSE(compiled("cr\u00E8me").matches(subject));
    EXPECT_TRUE(compiled("cr\u00E8me", true).matches(subject));
    EXPECT_TRUE(compiled("BR\u00DBL\u00C9E", true).matches(subject));
    EXPECT_FALSE(compiled("BR\u00DBL\u00C9E").matches(subject));
}

TEST(TextRegex, GroupsAndByteOffsetsInNonAsciiText) {
    const std::string subject = "\U0001F600 \u00DCberl\u00E4nge \u2014 Szene 12 (gro\u00DF)";
    bool timedOut = true;
    const auto m = compiled("Szene (\\d+)( x)? \\((\\p{L}+)\\)").firstMatch(subject, &timedOut);
    ASSERT_TRUE(m.has_value());
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(m->begin, subject.find("Szene"));
    EXPECT_EQ(m->end, subject.size());
    ASSERT_EQ(m->groups.size(), 4u);
    EXPECT_EQ(m->groups[0], subject.substr(m->begin, m->end - m->begin));
    EXPECT_EQ(m->groups[1], "12");
    EXPECT_FALSE(m->groups[2].has_value());
    EXPECT_EQ(m->groups[3], "gro\u00DF");
}

TEST(TextRegex, AllMatchesMapEveryOffsetBack) {
    const std::string subject = "h\u00E9llo w\u00F6rld \U0001F600 \u65E5\u672C, fin";
    const auto all = compiled("\\p{L}+").allMatches(subject);
    std::vector<std::string> words;
    for (const auto& m : all) {
        ASSERT_FALSE(m.groups.empty());
        EXPECT_EQ(subject.substr(m.begin, m.end - m.begin), m.groups[0]);
        words.push_back(*m.groups[0]);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"h\u00E9llo", "w\u00F6rld", "\u65E5\u672C", "fin"}));

    // Empty matches advance one character, not one byte or one UTF-16 unit.
    const std::string accented = "\u00E9\U0001F600";
    std::vector<std::size_t> starts;
    for (const auto& m : compiled("x*").allMatches(accented))
        starts.push_back(m.begin);
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 2, 6}));
}

TEST(TextRegex, InvalidUtf8TextReadsAsReplacementCharacter) {
    const std::string subject = "a\xFF"
                                "b \xE2\x82";
    const auto all = compiled(".").allMatches(subject);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const auto& m : all)
        spans.emplace_back(m.begin, m.end);
    EXPECT_EQ(spans,
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}}));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1].groups[0], kFffd);
    EXPECT_TRUE(compiled("a\\x{FFFD}b").matches(subject));
}

TEST(TextRegex, BadPatternReportsError) {
    for (const char* pattern : {"(abc", "[z-a]", "a{2,1}", "*"}) {
        std::string error;
        EXPECT_FALSE(text::Regex::compile(pattern, {}, &error).has_value()) << pattern;
        EXPECT_FALSE(error.empty()) << pattern;
    }
}

TEST(TextRegex, CatastrophicBacktrackingStopsAtTheTimeLimit) {
    const std::string subject = std::string(64, 'a') + "b";
    const auto limit = std::chrono::milliseconds(100);
    const text::Regex re = compiled("(a+)+$", false, limit);

    bool timedOut = false;
    const auto start = std::chrono::steady_clock::now();
    const auto m = re.firstMatch(subject, &timedOut);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(m.has_value());
    EXPECT_TRUE(timedOut);
    EXPECT_GE(elapsed, limit);
    EXPECT_LT(elapsed, std::chrono::seconds(2));

    timedOut = false;
    EXPECT_TRUE(re.allMatches(subject, &timedOut).empty());
    EXPECT_TRUE(timedOut);

    // The same pattern on text it can answer quickly is not a timeout.
    timedOut = true;
    EXPECT_TRUE(re.firstMatch("aaaa", &timedOut).has_value());
    EXPECT_FALSE(timedOut);
    timedOut = true;
    EXPECT_FALSE(re.firstMatch("ab", &timedOut).has_value());
    EXPECT_FALSE(timedOut);
}

TEST(TextRegex, CopiesOutliveTheOriginal) {
    std::optional<text::Regex> copy;
    {
        const text::Regex original = compiled("(\\d+)", true);
        copy = original;
        text::Regex assigned = compiled("x");
        assigned = original;
        EXPECT_EQ(assigned.firstMatch("take 7")->groups[1], "7");
    }
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->firstMatch("clip 42")->groups[1], "42");
    text::Regex moved = std::move(*copy);
    EXPECT_EQ(moved.firstMatch("\u00E9 3")->begin, 3u);
}

} // namespace
