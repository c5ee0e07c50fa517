#include "index/LogFieldTestSupport.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/DatabaseFieldWrite.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeFields.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quillon::index {
namespace {

using core::FieldDef;
using core::FieldKind;
using sidecar::LogSource;
using testing::field;
using testing::profileOf;

class FieldReadsTest : public testing::LogFieldFixture {};

TEST_F(FieldReadsTest, NativeColumnsReadAsFieldValues) {
    const FieldDef flag = field("flag", FieldKind::flag);
    const FieldDef rating = field("rating", FieldKind::rating);
    const FieldDef color = field("color", FieldKind::color);
    const FieldDef note = field("note", FieldKind::text);
    struct Case {
        const char* column;
        const char* stored; // SQL literal
        const FieldDef* def;
        FieldValue read;
    };
    const std::vector<Case> cases{
        {"review_flag", "1", &flag, FieldValue::scalar("good")},
        {"review_flag", "-1", &flag, FieldValue::scalar("bad")},
        {"review_flag", "0", &flag, FieldValue::cleared()},
        {"review_flag", "7", &flag, FieldValue::cleared()},
        {"review_flag", "NULL", &flag, FieldValue::cleared()},
        {"rating", "0", &rating, FieldValue::scalar("0")},
        {"rating", "NULL", &rating, FieldValue::cleared()},
        {"color_label", "''", &color, FieldValue::scalar("")},
        {"color_label", "'red'", &color, FieldValue::scalar("red")},
        {"notes", "NULL", &note, FieldValue::cleared()},
    };
    for (const auto& c : cases) {
        run(std::string("UPDATE assets SET ") + c.column + " = " + c.stored);
        EXPECT_EQ(fieldReads().fieldValue(*c.def, a), c.read) << c.column << " = " << c.stored;
    }
}

TEST_F(FieldReadsTest, KeywordsAreTheUserTagsOnly) {
    const FieldDef keywords = field("keywords", FieldKind::keywords);
    nativeFields().appendTags({"mirror"}, a, TagSource::log);
    nativeFields().appendTags({"auto"}, a, TagSource::ai);
    EXPECT_EQ(fieldReads().fieldValue(keywords, a), FieldValue::list({}));
    nativeFields().appendTags({"b", "a"}, a, TagSource::user);
    EXPECT_EQ(fieldReads().fieldValue(keywords, a), FieldValue::list({"a", "b"}));
}

TEST_F(FieldReadsTest, ConfirmedValuesAndOrphans) {
    const auto profile = profileOf({field("a", FieldKind::select), field("m", FieldKind::multiSelect),
                                    field("t", FieldKind::select), field("rating", FieldKind::rating)});
    logFieldRows().setLogField("a", "suggested", LogSource::ai, 0.8, false, std::nullopt, a);
    logFieldRows().setLogFieldList("m", {"x", "y"}, LogSource::user, std::nullopt, true, std::nullopt, a);
    logFieldRows().setLogField("t", "gone", LogSource::user, std::nullopt, true, std::nullopt, a);
    logFieldRows().deleteLogField("t", a);
    nativeFields().setRating(5, LogSource::user, true, a);
    logFieldRows().setLogField("z", "orphan", LogSource::user, std::nullopt, true, std::string("old"), a);
    logFieldRows().setLogField("b", "unconfirmed orphan", LogSource::ai, 0.1, false, std::nullopt, a);
    logFieldRows().setLogFieldList("c", {"l"}, LogSource::user, std::nullopt, true, std::nullopt, a);
    logFieldRows().setLogField("d", "deleted orphan", LogSource::user, std::nullopt, true, std::nullopt, a);
    logFieldRows().deleteLogField("d", a);

    const std::map<std::string, FieldValue> all{{"a", FieldValue::scalar("suggested")},
                                                {"m", FieldValue::list({"x", "y"})},
                                                {"t", FieldValue::cleared()},
                                                {"rating", FieldValue::scalar("5")}};
    EXPECT_EQ(fieldReads().fieldValues(profile, a), all);
    auto confirmedOnly = all;
    confirmedOnly["a"] = FieldValue::cleared();
    EXPECT_EQ(fieldReads().confirmedFieldValues(profile, a), confirmedOnly);

    const auto orphans = fieldReads().orphanFieldValues(profile, a);
    std::vector<std::string> keys;
    for (const auto& o : orphans)
        keys.push_back(o.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "c", "z"}));
    EXPECT_EQ(orphans[2].profileID, "old");
    EXPECT_EQ(orphans[1].value, FieldValue::list({"l"}));
    EXPECT_FALSE(orphans[0].confirmed);
    EXPECT_EQ(orphans[0].source, LogSource::ai);

    auto withOrphans = confirmedOnly;
    withOrphans["c"] = FieldValue::list({"l"});
    withOrphans["z"] = FieldValue::scalar("orphan");
    EXPECT_EQ(fieldReads().confirmedFieldValuesIncludingOrphans(profile, a), withOrphans);
}

TEST_F(FieldReadsTest, AFieldWriteReadsBackInTheSameShape) {
    const auto profile = profileOf(
        {field("s", FieldKind::select), field("m", FieldKind::multiSelect), field("k", FieldKind::keywords)});
    for (const auto& def : profile.fields) {
        for (const auto& value : {FieldValue::scalar("one"), FieldValue::list({"one", "two"})}) {
            ASSERT_TRUE(fieldWrite().applyFieldWrite(FieldWrite{def, value, LogSource::user, true}, a,
                                                     std::nullopt, std::nullopt));
            const FieldValue expected = core::isMultiValue(def.kind) ? FieldValue::list(value.listForm())
                                                                     : FieldValue::scalar(*value.firstText());
            EXPECT_EQ(fieldReads().fieldValues(profile, a).at(def.key), expected) << def.key;
        }
    }
}

TEST_F(FieldReadsTest, AFailedReadIsThrown) {
    const auto profile = profileOf({field("a", FieldKind::select), field("b", FieldKind::select)});
    logFieldRows().setLogField("a", "1", LogSource::user, std::nullopt, true, std::nullopt, a);
    db->queueForcedStepErrorForTesting(0);
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(fieldReads().fieldValues(profile, a), DatabaseError);
    db->setDebugForcedStepErrorsForTesting({});
    db->queueForcedStepErrorForTesting(SQLITE_IOERR);
    EXPECT_THROW(fieldReads().confirmedFieldValuesIncludingOrphans(profile, a), DatabaseError);
}

TEST_F(FieldReadsTest, ClosedIndexReadsClearedValues) {
    const auto profile = profileOf(
        {field("a", FieldKind::select), field("k", FieldKind::keywords), field("rating", FieldKind::rating)});
    logFieldRows().setLogField("a", "1", LogSource::user, std::nullopt, true, std::nullopt, a);
    nativeFields().setRating(3, LogSource::user, true, a);
    db->close();
    const std::map<std::string, FieldValue> expected{
        {"a", FieldValue::cleared()}, {"k", FieldValue::list({})}, {"rating", FieldValue::cleared()}};
    EXPECT_EQ(fieldReads().fieldValues(profile, a), expected);
    EXPECT_EQ(fieldReads().confirmedFieldValues(profile, a), expected);
    EXPECT_TRUE(fieldReads().orphanFieldValues(profileOf({}), a).empty());
}

} // namespace
} // namespace quillon::index
