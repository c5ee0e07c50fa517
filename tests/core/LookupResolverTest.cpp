#include "core/palette/LookupResolver.h"

#include "core/palette/LookupTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quillon::core {
namespace {

using Family = LookupResolver::QualifiedFamily;

LookupEntry entry(std::string canonical, std::vector<std::string> codes = {},
                  std::vector<std::string> aliases = {}) {
    return LookupEntry{std::move(canonical), std::nullopt, std::move(aliases), std::move(codes)};
}

// What a resolution came to, as text: "resolved:X", "ambiguous:X|Y", "unmatched".
std::string outcome(const LookupResolution& r) {
    switch (r.kind) {
    case LookupResolution::Kind::resolved:
        return "resolved:" + r.entries.front().canonical;
    case LookupResolution::Kind::ambiguous: {
        std::string s = "ambiguous:";
        for (std::size_t i = 0; i < r.entries.size(); ++i)
            s += (i ? "|" : "") + r.entries[i].canonical;
        return s;
    }
    case LookupResolution::Kind::unmatched:
        return "unmatched";
    }
    return "?";
}

TEST(LookupResolverNormalize, FoldsCaseDiacriticsAndPunctuation) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases{
        {"Rock'n'Roll, Vol. 2", "rock n roll vol 2"},
        {"Café", "cafe"},
        {"Cafe\u0301", "cafe"},                   // decomposed spelling
        {"  --Hello,  World!!  ", "hello world"}, // runs collapse, nothing at either end
        {"ZOË   Ångström", "zoe angstrom"},
        {"\u03A9\u03BC\u03AD\u03B3\u03B1",
         "\u03C9\u03BC\u03B5\u03B3\u03B1"}, // Greek letters kept, tonos folded
        {"No.\t7\r\nOmega", "no 7 omega"},
        {"\u2166 Rex", "\u2176 rex"}, // a Roman numeral is a number
        {"!!!", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupResolver::normalize(c.in), c.out) << c.in;
}

TEST(LookupResolverNormalize, InvalidUtf8NeverThrows) {
    EXPECT_NO_THROW(LookupResolver::normalize(std::string("Om\xC3\x28ga \xFF 12")));
    EXPECT_EQ(LookupResolver::splitEmbeddedJersey(std::string("Om\xFFga 12"))->number, 12);
}

TEST(LookupResolverQualified, SplitsOnlyKnownQualifiers) {
    struct Case {
        std::string in;
        std::optional<LookupResolver::QualifiedSurface> out;
    };
    const std::vector<Case> cases{
        {"number: 12", LookupResolver::QualifiedSurface{Family::code, " 12"}},
        {"Jersey:7", LookupResolver::QualifiedSurface{Family::code, "7"}},
        {"No. : 7", LookupResolver::QualifiedSurface{Family::code, " 7"}},
        {"code:a:b", LookupResolver::QualifiedSurface{Family::code, "a:b"}},
        {"NAME: Omega", LookupResolver::QualifiedSurface{Family::name, " Omega"}},
        {"team: 12", std::nullopt},
        {"number:", std::nullopt},
        {"number: ?!", std::nullopt},
        {"12", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupResolver::qualifiedSplit(c.in), c.out) << c.in;
}

TEST(LookupResolverPasses, TableOfSurfaces) {
    const std::vector<LookupEntry> omegas{entry("Alpha Omega", {"7"}), entry("Beta Omega", {"8"}, {"Bee"})};
    const std::vector<LookupEntry> codeVsName{entry("Gamma Ray", {"12"}), entry("12")};
    const std::vector<LookupEntry> exactFirst{entry("Alpha"), entry("Alpha Beta")};
    const std::vector<LookupEntry> teams{entry("Team 12"), entry("Delta Kappa", {"12"})};
    const std::vector<LookupEntry> composed{entry("Zo\u00EB Delta")};

    struct Case {
        std::string surface;
        const std::vector<LookupEntry>* entries;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"", &omegas, "unmatched"},
        {" ,.;! ", &omegas, "unmatched"},
        {"omega", &omegas, "ambiguous:Alpha Omega|Beta Omega"}, // single name token, list order
        {"Alpha", &omegas, "resolved:Alpha Omega"},
        {"Omega Alpha", &omegas, "resolved:Alpha Omega"},       // token set
        {"omega omega alpha", &omegas, "resolved:Alpha Omega"}, // repeats ignored
        {"ALPHA-OMEGA!", &omegas, "resolved:Alpha Omega"},      // exact after folding
        {"bee", &omegas, "resolved:Beta Omega"},                // alias
        {"8", &omegas, "resolved:Beta Omega"},                  // code
        {"9", &omegas, "unmatched"},
        {"Alpha Beta Omega", &omegas, "unmatched"},
        {"alpha", &exactFirst, "resolved:Alpha"}, // exact decides before the single-token pass
        {"12", &codeVsName, "resolved:12"},       // exact before code
        {"number: 12", &codeVsName, "resolved:Gamma Ray"},
        {"code:12", &codeVsName, "resolved:Gamma Ray"},
        {"name: 12", &codeVsName, "resolved:12"},
        {"name: 12", &omegas, "unmatched"},
        {"name: Beta", &omegas, "resolved:Beta Omega"},
        {"jersey: Alpha", &omegas, "unmatched"},  // the code family never reads names
        {"team: 12", &teams, "resolved:Team 12"}, // unknown qualifier: the whole text
        {"zoe\u0308 delta", &composed, "resolved:Zo\u00EB Delta"},
        {"Zoe Delta", &composed, "resolved:Zo\u00EB Delta"},
        {"omega", nullptr, "unmatched"},
    };
    const std::vector<LookupEntry> none;
    for (const Case& c : cases) {
        const auto& list = c.entries ? *c.entries : none;
        EXPECT_EQ(outcome(LookupResolver::resolution(c.surface, list)), c.expected) << c.surface;
        // The prepared form gives the same answer.
        EXPECT_EQ(outcome(LookupResolver::resolution(c.surface, LookupResolver::PreparedEntries(list))),
                  c.expected)
            << c.surface;
    }
}

TEST(LookupResolverPasses, ResolveReturnsOnlyResolvedEntries) {
    const std::vector<LookupEntry> omegas{entry("Alpha Omega"), entry("Beta Omega")};
    EXPECT_EQ(LookupResolver::resolve("alpha", omegas), omegas[0]);
    EXPECT_FALSE(LookupResolver::resolve("omega", omegas)); // ambiguous
    EXPECT_FALSE(LookupResolver::resolve("zeta", omegas));
}

TEST(LookupResolverJersey, NumberTokens) {
    struct Case {
        std::string token;
        std::optional<int> number;
    };
    const std::vector<Case> cases{
        {"12", 12},  {"#12", 12},  {"7", 7},   {"999", 999}, {"#100", 100},
        {"0", {}},   {"#0", {}},   {"07", {}}, {"012", {}},  {"1234", {}},
        {"12a", {}}, {"##12", {}}, {"", {}},   {"#", {}},    {"\u0661\u0662", {}}, // Arabic-Indic digits
        {"-3", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupResolver::jerseyNumber(c.token), c.number) << c.token;

    EXPECT_TRUE(LookupResolver::isNameToken("omega"));
    EXPECT_TRUE(LookupResolver::isNameToken("o'neil"));
    EXPECT_TRUE(LookupResolver::isNameToken("\u00E9"));
    EXPECT_FALSE(LookupResolver::isNameToken("12"));
    EXPECT_FALSE(LookupResolver::isNameToken("--"));
}

TEST(LookupResolverJersey, SplitsNamesCarryingOneNumber) {
    using Split = LookupResolver::EmbeddedJersey;
    struct Case {
        std::string text;
        std::optional<Split> split;
    };
    const std::vector<Case> cases{
        {"Omega 12", Split{"Omega", 12}},
        {"Omega #12 Delta", Split{"Omega Delta", 12}},
        {"(12) Omega,", Split{"Omega,", 12}}, // name pieces keep their punctuation
        {"  Omega\t7\n", Split{"Omega", 7}},
        {"Omega", std::nullopt},
        {"12 34 Omega", std::nullopt}, // two numbers
        {"12 ##", std::nullopt},       // no letter in the name
        {"Omega 0", std::nullopt},     // "0" is not a jersey number here
        {"Omega 07", std::nullopt},
        {"Omega 1234", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupResolver::splitEmbeddedJersey(c.text), c.split) << c.text;
}

TEST(LookupResolverJersey, LevenshteinCountsUserPerceivedCharacters) {
    EXPECT_EQ(LookupResolver::levenshtein("kitten", "sitting"), 3);
    EXPECT_EQ(LookupResolver::levenshtein("", "abc"), 3);
    EXPECT_EQ(LookupResolver::levenshtein("abc", ""), 3);
    EXPECT_EQ(LookupResolver::levenshtein("e\u0301", "\u00E9"), 0); // canonically equal
    EXPECT_EQ(LookupResolver::levenshtein("\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA"), 1); // two flags
    EXPECT_EQ(LookupResolver::levenshtein("ab\r\n", "ab"), 1);
}

TEST(LookupResolverJersey, FuzzySurnameAllowanceGrowsWithLength) {
    EXPECT_TRUE(LookupResolver::fuzzyNameAgrees("omaga", entry("Alpha Omega")));          // 1 of 2 allowed
    EXPECT_TRUE(LookupResolver::fuzzyNameAgrees("number omgea x", entry("Alpha Omega"))); // any word
    EXPECT_FALSE(LookupResolver::fuzzyNameAgrees("omxyz", entry("Alpha Omega")));
    EXPECT_FALSE(LookupResolver::fuzzyNameAgrees("qa", entry("Xi Qz"))); // two letters: exact only
    EXPECT_TRUE(LookupResolver::fuzzyNameAgrees("QZ", entry("Xi Qz")));
    EXPECT_TRUE(LookupResolver::fuzzyNameAgrees("lu", entry("Ann Liu"))); // three letters: one edit
    EXPECT_FALSE(LookupResolver::fuzzyNameAgrees("la", entry("Ann Liu")));
    EXPECT_FALSE(LookupResolver::fuzzyNameAgrees("q", entry("Xi Q"))); // one-letter surname
    EXPECT_FALSE(LookupResolver::fuzzyNameAgrees("omega", entry("!!")));
}

TEST(LookupResolverJersey, ResolveWithJerseyNeedsTheSurnameToAgree) {
    const std::vector<LookupEntry> roster{entry("Alpha Omega", {"12"}), entry("Beta Delta", {"7"}),
                                          entry("Gamma Pi", {"5"}), entry("Eta Pi", {"5"})};
    EXPECT_EQ(LookupResolver::resolveWithJersey("Omaga", 12, roster), roster[0]);
    EXPECT_FALSE(LookupResolver::resolveWithJersey("Zeta", 12, roster)); // surname disagrees
    EXPECT_FALSE(LookupResolver::resolveWithJersey("Omaga", std::nullopt, roster));
    EXPECT_FALSE(LookupResolver::resolveWithJersey("Omaga", 99, roster)); // nobody wears 99
    EXPECT_FALSE(LookupResolver::resolveWithJersey("Pi", 5, roster));     // the number is ambiguous
    EXPECT_EQ(LookupResolver::resolveWithJersey("Beta Delta", 12, roster),
              roster[1]); // the name decides first
}

TEST(LookupResolverOCR, PairsNumbersAndNamesOncePerEntry) {
    const std::vector<LookupEntry> roster{entry("Alpha Omega", {"7"}), entry("Beta Delta", {"12"})};
    const auto matches =
        LookupResolver::jerseyNamePairsFromOCR({"#7 OMEGA", "OMEGA 7", "DELTA, 12!"}, roster);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0], (LookupResolver::OCRJerseyMatch{7, roster[0]}));
    EXPECT_EQ(matches[1], (LookupResolver::OCRJerseyMatch{12, roster[1]}));

    EXPECT_TRUE(LookupResolver::jerseyNamePairsFromOCR({"#7 OMEGA"}, {}).empty());
    EXPECT_TRUE(LookupResolver::jerseyNamePairsFromOCR({"7 12", "omega delta", ""}, roster).empty());
    // A misread name is accepted only through the number and a close surname.
    const auto misread = LookupResolver::jerseyNamePairsFromOCR({"12 DELTR", "7 ZETA"}, roster);
    ASSERT_EQ(misread.size(), 1u);
    EXPECT_EQ(misread[0].entry, roster[1]);
}

// The jersey rule refuses "0" for splitting and OCR pairing, while a code lookup still finds the
// entry whose code is "0".
TEST(LookupResolverOCR, JerseyZeroIsFoundByCodeButNeverPaired) {
    const std::vector<LookupEntry> roster{entry("Gale Hazel", {"0"}), entry("Idris Marrow", {"1"})};
    EXPECT_EQ(outcome(LookupResolver::resolution("jersey: 0", roster)), "resolved:Gale Hazel");
    EXPECT_EQ(outcome(LookupResolver::resolution("0", roster)), "resolved:Gale Hazel");
    EXPECT_TRUE(LookupResolver::jerseyNamePairsFromOCR({"#0 HAZEL", "HAZLE 0"}, roster).empty());
    EXPECT_FALSE(LookupResolver::splitEmbeddedJersey("Hazle 0"));
    EXPECT_EQ(LookupResolver::jerseyNamePairsFromOCR({"#1 MARROW"}, roster).size(), 1u);
}

TEST(LookupResolverTable, EntriesMergeRowsThatNormaliseAlike) {
    LookupTable::Init init;
    init.id = "t";
    init.codeColumn = "No";
    init.valueColumn = "First";
    init.nameColumns = {"Last"};
    init.detailColumns = {"Pos", "Year"};
    init.rows = {
        {{"No", " 12\t"}, {"First", "Caf\u00E9"}, {"Last", "Blue"}, {"Year", " "}},
        {{"No", "4"}, {"First", "Cafe"}, {"Last", "Blue"}, {"Pos", "QB"}, {"Year", "2"}},
        {{"No", "12"}, {"First", "CAFE BLUE"}},
        {{"No", "9"}, {"First", "  "}},       // no canonical value: skipped
        {{"First", "Dora"}, {"Pos", " WR "}}, // no code column
    };
    const LookupTable table(init);
    const std::vector<LookupEntry> entries = LookupResolver::entries(table);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].canonical, "Caf\u00E9 Blue");
    EXPECT_EQ(entries[0].codes, (std::vector<std::string>{"12", "4"}));
    EXPECT_EQ(entries[0].detail, "QB \u00B7 2"); // the first detail that is present
    EXPECT_TRUE(entries[0].aliases.empty());
    EXPECT_EQ(entries[1], (LookupEntry{"Dora", "WR", {}, {}}));

    EXPECT_EQ(outcome(LookupResolver::resolution("code: 4", table)), "resolved:Caf\u00E9 Blue");
    EXPECT_EQ(LookupResolver::resolve("dora", table), entries[1]);
    EXPECT_EQ(LookupResolver::resolveWithJersey("Bleu", 12, table), entries[0]);
}

TEST(LookupResolverCache, KeepsTheLastEightListsStoredFirstInFirstOut) {
    // The cache is shared by the whole process: lists unique to this run keep earlier runs out of it.
    static int run = 0;
    const std::string prefix = "Cache Probe " + std::to_string(++run) + " ";
    const auto list = [&](int i) {
        return std::vector<LookupEntry>{entry(prefix + std::to_string(i), {std::to_string(i)})};
    };
    const auto first = LookupResolver::cachedPrepared(list(0));
    EXPECT_TRUE(LookupResolver::cachedPrepared(list(0)).sharesStorageWith(first));
    for (int i = 1; i < 8; ++i)
        LookupResolver::cachedPrepared(list(i));
    // Eight lists stored; hits do not refresh age, so the first is still there until a ninth arrives.
    EXPECT_TRUE(LookupResolver::cachedPrepared(list(0)).sharesStorageWith(first));
    const auto second = LookupResolver::cachedPrepared(list(1));
    LookupResolver::cachedPrepared(list(8));
    EXPECT_FALSE(LookupResolver::cachedPrepared(list(0)).sharesStorageWith(first));
    // Re-storing list 0 pushed out list 1, the oldest then.
    EXPECT_FALSE(LookupResolver::cachedPrepared(list(1)).sharesStorageWith(second));

    // Equal content is reused; different content never is.
    const auto a = LookupResolver::cachedPrepared({entry(prefix + "Same", {}, {"x"})});
    EXPECT_TRUE(LookupResolver::cachedPrepared({entry(prefix + "Same", {}, {"x"})}).sharesStorageWith(a));
    EXPECT_FALSE(LookupResolver::cachedPrepared({entry(prefix + "Same", {"x"})}).sharesStorageWith(a));
    EXPECT_EQ(outcome(LookupResolver::resolution("x", a)), "resolved:" + prefix + "Same");
}

TEST(LookupResolverCache, ConcurrentCallersGetCorrectLists) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 300; ++i) {
                const int n = (i * 7 + t) % 12;
                const std::vector<LookupEntry> list{entry("Worker " + std::to_string(n), {std::to_string(n)}),
                                                    entry("Other Name")};
                const auto prepared = LookupResolver::cachedPrepared(list);
                const auto hit = LookupResolver::resolve("code:" + std::to_string(n), prepared);
                if (!hit || hit->canonical != "Worker " + std::to_string(n)) ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace quillon::core
