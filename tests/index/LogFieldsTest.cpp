#include "index/LogFieldTestSupport.h"
#include "index/tables/logging/DatabaseLogFields.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillon::index {
namespace {

using sidecar::LogField;
using sidecar::LogSource;
using sidecar::LogValue;
using Names = std::vector<std::string>;
using namespace std::string_literals;

class LogFieldsTest : public testing::LogFieldFixture {
protected:
    // A row with a chosen clock, written past the guard.
    void store(std::string_view key, LogField field, const core::AssetID& id) {
        Database::Access access(*db);
        DatabaseLogFields::writeLogField(access, id, key, field);
    }
    static LogField row(LogValue value, LogSource source, bool confirmed, double updatedAt,
                        bool deleted = false, std::optional<std::string> profile = std::nullopt) {
        LogField f;
        f.value = std::move(value);
        f.source = source;
        f.confirmed = confirmed;
        f.deleted = deleted;
        f.updatedAt = core::unixTime(updatedAt);
        f.profileID = std::move(profile);
        return f;
    }
    std::optional<LogValue> live(std::string_view key, const core::AssetID& id) {
        const auto fields = logFieldRows().logFields(id);
        const auto it = fields.find(std::string(key));
        if (it == fields.end()) return std::nullopt;
        return it->second.value;
    }
};

TEST_F(LogFieldsTest, ValuesRoundTripAndListsAreFoundByTheirEncoderText) {
    const std::string longText(200000, 'x');
    const std::vector<LogValue> values{
        LogValue::string("plain"),
        LogValue::string(""),
        LogValue::string("Zo\xC3\xAB \xF0\x9F\x8E\xAC \xE2\x80\xAE rtl"),
        LogValue::string(longText),
        LogValue::strings({"a", "b"}),
        LogValue::strings({"b", "a", "b"}),
        LogValue::strings({}),
        LogValue::strings({""}),
        LogValue::strings({"a/b", "\"quoted\"", "back\\slash", "line\nbreak", "tab\t", "\xC3\xA9t\xC3\xA9"}),
        LogValue::strings({longText, "\xF0\x9F\x8F\x80"}),
        LogValue::strings({"[not json", "]"}),
    };
    int n = 0;
    for (const auto& value : values) {
        const std::string key = "k" + std::to_string(n++);
        logFieldRows().setLogField(key, value, LogSource::user, 0.5, true, std::string("p"), a);
        EXPECT_EQ(live(key, a), value) << key;
        // The query text of a value is the encoder's text, so every stored list is found by it.
        EXPECT_EQ(logFieldRows().assetsWithLogField(key, value.dbText(), false),
                  std::vector<core::AssetID>{a})
            << key;
    }
    // Bytes that are not UTF-8: a scalar keeps them, a list holds U+FFFD in their place, and the list is
    // still found by the encoder's text of what was written.
    logFieldRows().setLogField("raw", "a\xFFz"s, LogSource::user, std::nullopt, true, std::nullopt, a);
    EXPECT_EQ(live("raw", a), LogValue::string("a\xFFz"));
    const auto badList = LogValue::strings({"a\xFFz", "\xC3"});
    logFieldRows().setLogField("rawList", badList, LogSource::user, std::nullopt, true, std::nullopt, a);
    EXPECT_EQ(live("rawList", a), LogValue::strings({"a\xEF\xBF\xBDz", "\xEF\xBF\xBD"}));
    EXPECT_EQ(logFieldRows().assetsWithLogField("rawList", badList.dbText(), false),
              std::vector<core::AssetID>{a});
    // Whitespace inside the JSON text of a list is no match: comparison is exact.
    logFieldRows().setLogFieldList("pair", {"a", "b"}, LogSource::user, std::nullopt, true, std::nullopt, a);
    EXPECT_TRUE(logFieldRows().assetsWithLogField("pair", "[\"a\", \"b\"]", false).empty());
}

TEST_F(LogFieldsTest, StoredTextThatIsNotAListReadsAsTheEmptyList) {
    const std::vector<std::string> stored{"[not json",
                                          "{\"a\":1}",
                                          "[1,2]",
                                          "[\"a\",null]",
                                          "\"a\"",
                                          "",
                                          std::string(300, '[') + std::string(300, ']')};
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::string key = "bad" + std::to_string(i);
        run("INSERT INTO log_fields (asset_id, key, value, is_array, updated_at) VALUES (?, ?, ?, 7, 1)",
            {a.rawValue(), key, stored[i]});
        EXPECT_EQ(live(key, a), LogValue::strings({})) << stored[i];
    }
}

TEST_F(LogFieldsTest, NulIsDroppedFromScalars) {
    logFieldRows().setLogField("k", "a\0b\0"s, LogSource::user, std::nullopt, true, std::nullopt, a);
    EXPECT_EQ(live("k", a), LogValue::string("ab"));
}

TEST_F(LogFieldsTest, SuggestionGuard) {
    const double past = 1000, future = 4e9;
    struct Case {
        const char* name;
        std::optional<LogField> before;
        LogSource source;
        bool confirmed;
        bool written;
    };
    const std::vector<Case> cases{
        {"over nothing", std::nullopt, LogSource::ai, false, true},
        {"over a confirmed value", row(LogValue::string("old"), LogSource::user, true, past), LogSource::ai,
         false, false},
        {"over an older suggestion", row(LogValue::string("old"), LogSource::ai, false, past), LogSource::ai,
         false, true},
        {"over a newer suggestion", row(LogValue::string("old"), LogSource::ai, false, future), LogSource::ai,
         false, false},
        {"over a tombstone", row(LogValue::string(""), LogSource::user, true, past, true), LogSource::ai,
         false, false},
        {"confirmed AI value", row(LogValue::string("old"), LogSource::user, true, future), LogSource::ai,
         true, true},
        {"unconfirmed user value", row(LogValue::string("old"), LogSource::user, true, future),
         LogSource::user, false, true},
    };
    for (const auto& c : cases) {
        run("DELETE FROM log_fields");
        if (c.before) store("shot", *c.before, a);
        setClock(clockSeconds + 1);
        logFieldRows().setLogField("shot", "new", c.source, 0.9, c.confirmed, std::nullopt, a);
        const auto meta = fieldMeta(a, "shot");
        ASSERT_TRUE(meta) << c.name;
        const auto fields = logFieldRows().logFields(a);
        const bool wrote = fields.count("shot") && fields.at("shot").value == LogValue::string("new");
        EXPECT_EQ(wrote, c.written) << c.name;
        // Written or held back, the clip's clock moves.
        EXPECT_EQ(stamp(a), clockSeconds) << c.name;
    }
}

TEST_F(LogFieldsTest, AFailedGuardReadWritesNothing) {
    store("shot", row(LogValue::string("kept"), LogSource::user, true, 1000), a);
    const double before = stamp(a);
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(logFieldRows().setLogField("shot", "new", LogSource::ai, 0.9, false, std::nullopt, a),
                 DatabaseError);
    EXPECT_EQ(live("shot", a), LogValue::string("kept"));
    EXPECT_EQ(stamp(a), before);
}

TEST_F(LogFieldsTest, ProfileIdIsKeptUnlessANewOneIsGiven) {
    logFieldRows().setLogField("k", "1", LogSource::user, std::nullopt, true, std::string("P"), a);
    logFieldRows().setLogField("k", "2", LogSource::user, std::nullopt, true, std::nullopt, a);
    EXPECT_EQ(logFieldRows().logFields(a).at("k").profileID, "P");
    logFieldRows().deleteLogField("k", a);
    logFieldRows().setLogField("k", "3", LogSource::user, std::nullopt, true, std::string("Q"), a);
    EXPECT_EQ(logFieldRows().logFields(a).at("k").profileID, "Q");
}

TEST_F(LogFieldsTest, DeleteConfirmAndClearAll) {
    logFieldRows().setLogField("a", "1", LogSource::ai, 0.4, false, std::nullopt, a);
    logFieldRows().setLogField("b", "2", LogSource::user, std::nullopt, true, std::nullopt, a);
    logFieldRows().setLogField("c", "3", LogSource::user, std::nullopt, true, std::nullopt, b);

    logFieldRows().confirmLogField("a", a);
    EXPECT_TRUE(logFieldRows().logFields(a).at("a").confirmed);
    logFieldRows().confirmLogField("missing", a); // no row, no change
    EXPECT_EQ(logFieldRows().logFields(a).size(), 2u);

    logFieldRows().deleteLogField("a", a);
    EXPECT_EQ(logFieldRows().logFields(a).count("a"), 0u);
    const auto meta = fieldMeta(a, "a");
    ASSERT_TRUE(meta);
    EXPECT_TRUE(meta->confirmed);
    logFieldRows().setLogField("a", "again", LogSource::ai, 0.9, false, std::nullopt, a);
    EXPECT_EQ(logFieldRows().logFields(a).count("a"), 0u);
    EXPECT_EQ(logFieldRows().assetIDsWithLogData(), (std::set<core::AssetID>{a, b}));

    setClock(2000);
    logFieldRows().clearAllLogFields(a);
    EXPECT_TRUE(logFieldRows().logFields(a).empty());
    EXPECT_EQ(stamp(a), 2000);
    EXPECT_EQ(logFieldRows().assetIDsWithLogData(), std::set<core::AssetID>{b});
    // Only tombstones left: nothing changes, not even the clock.
    setClock(3000);
    logFieldRows().clearAllLogFields(a);
    EXPECT_EQ(stamp(a), 2000);
}

TEST_F(LogFieldsTest, ConfirmedOnlyQuery) {
    logFieldRows().setLogField("shot", "CU", LogSource::ai, 0.3, false, std::nullopt, a);
    logFieldRows().setLogField("shot", "CU", LogSource::user, std::nullopt, true, std::nullopt, b);
    EXPECT_EQ(logFieldRows().assetsWithLogField("shot", "CU", true), std::vector<core::AssetID>{b});
    EXPECT_EQ(logFieldRows().assetsWithLogField("shot", "CU", false).size(), 2u);
    EXPECT_TRUE(logFieldRows().assetsWithLogField("shot", "cu", false).empty());
}

TEST_F(LogFieldsTest, BulkApply) {
    store("kept", row(LogValue::string("old suggestion"), LogSource::ai, false, 1), a);
    store("gone", row(LogValue::string(""), LogSource::user, true, 1, true), a);
    const std::map<std::string, LogField> incoming{
        {"kept", row(LogValue::string("sidecar"), LogSource::user, true, 9)},
        {"gone", row(LogValue::string("sidecar"), LogSource::user, true, 9)},
        {"new", row(LogValue::strings({"x"}), LogSource::user, true, 9, false, "P")},
    };
    auto rows = [&] {
        Database::Access access(*db);
        DatabaseLogFields::applyLogFields(access, a, incoming, false);
        return DatabaseLogFields::fetchLogFields(access, a);
    }();
    EXPECT_EQ(rows.at("kept").value, LogValue::string("old suggestion"));
    EXPECT_TRUE(rows.at("gone").deleted);
    EXPECT_EQ(rows.at("new"), incoming.at("new"));

    rows = [&] {
        Database::Access access(*db);
        DatabaseLogFields::applyLogFields(access, a, {{"only", incoming.at("new")}}, true);
        return DatabaseLogFields::fetchLogFields(access, a);
    }();
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("only"), incoming.at("new"));
}

TEST_F(LogFieldsTest, ClosedIndexWritesNothingAndReadsEmpty) {
    logFieldRows().setLogField("k", "v", LogSource::user, std::nullopt, true, std::nullopt, a);
    db->close();
    logFieldRows().setLogField("k", "w", LogSource::user, std::nullopt, true, std::nullopt, a);
    logFieldRows().confirmLogField("k", a);
    logFieldRows().deleteLogField("k", a);
    logFieldRows().clearAllLogFields(a);
    EXPECT_TRUE(logFieldRows().logFields(a).empty());
    EXPECT_TRUE(logFieldRows().assetIDsWithLogData().empty());
    EXPECT_TRUE(logFieldRows().assetsWithLogField("k", "v", false).empty());
}

} // namespace
} // namespace quillon::index
