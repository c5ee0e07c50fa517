#include "sidecar/format/FieldProvenance.h"
#include "sidecar/format/LogField.h"
#include "sidecar/format/LogValue.h"

#include "core/common/DecodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillon::sidecar {
namespace {

using nlohmann::json;

TEST(LogValue, DbTextAndBackKeepTheCase) {
    struct Case {
        LogValue value;
        std::string dbText;
        LogValue back; // what fromDB gives for dbText
    };
    const std::string nul("a\0b", 3);
    const Case cases[] = {
        {LogValue::string(""), "", LogValue::string("")},
        {LogValue::strings({}), "[]", LogValue::strings({})},
        {LogValue::string(nul), "ab", LogValue::string("ab")},
        {LogValue::strings({"a/b", "é"}), "[\"a\\/b\",\"é\"]", LogValue::strings({"a/b", "é"})},
        {LogValue::strings({nul, "\n"}), "[\"a\\u0000b\",\"\\n\"]", LogValue::strings({nul, "\n"})},
        {LogValue::strings({"x"}), "[\"x\"]", LogValue::strings({"x"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.dbText(), c.dbText);
        EXPECT_EQ(LogValue::fromDB(c.value.dbText(), c.value.isArray()), c.back) << c.dbText;
    }
    EXPECT_NE(LogValue::string("x"), LogValue::strings({"x"}));
}

TEST(LogValue, FromDBNeverFails) {
    for (const char* text : {"word", "{}", "[\"a\",1]", "\"a\"", "[", "[[\"a\"]]", "\xff"})
        EXPECT_EQ(LogValue::fromDB(text, true), LogValue::strings({})) << text;
    EXPECT_EQ(LogValue::fromDB("[\"a\"]", false), LogValue::string("[\"a\"]"));
}

TEST(LogValue, AsStrings) {
    EXPECT_EQ(LogValue::string("").asStrings(), std::vector<std::string>{""});
    EXPECT_TRUE(LogValue::strings({}).asStrings().empty());
}

TEST(LogField, ReadsOrFailsKeyByKey) {
    struct Case {
        const char* text;
        bool reads;
    };
    const Case cases[] = {
        {R"({"value":"x"})", true},
        {R"({"value":[]})", true},
        {R"({"value":"x","source":null,"confidence":null,"profile_id":null})", true},
        {R"({"value":"x","updated_at":"not a date"})", true},
        {R"({"value":"x","updated_at":true})", true},
        {R"({})", false},
        {R"({"value":null})", false},
        {R"({"value":3})", false},
        {R"({"value":true})", false},
        {R"({"value":{}})", false},
        {R"({"value":["a",1]})", false},
        {R"({"value":"x","source":"AI"})", false},
        {R"({"value":"x","source":1})", false},
        {R"({"value":"x","confidence":"0.5"})", false},
        {R"({"value":"x","confirmed":1})", false},
        {R"({"value":"x","deleted":"true"})", false},
        {R"({"value":"x","profile_id":7})", false},
        {R"("x")", false},
    };
    for (const auto& c : cases) {
        LogField field;
        bool reads = true;
        try {
            field = json::parse(c.text).get<LogField>();
        } catch (const core::DecodingError&) {
            reads = false;
        }
        EXPECT_EQ(reads, c.reads) << c.text;
    }
}

TEST(LogField, DefaultsAndWrittenKeys) {
    const auto field = json::parse(R"({"value":"x","extra":1})").get<LogField>();
    EXPECT_EQ(field, (LogField{LogValue::string("x"), LogSource::user, std::nullopt, false, false,
                               core::unixTime(0), std::nullopt}));
    EXPECT_EQ(json(field), json::parse(R"({"value":"x","source":"user","updated_at":0})"));

    LogField full{LogValue::strings({"a"}), LogSource::ai, 0.5, true, true, core::unixTime(12.5), "p"};
    EXPECT_EQ(json(full), json::parse(R"({"value":["a"],"source":"ai","confidence":0.5,"confirmed":true,
                                         "deleted":true,"updated_at":12.5,"profile_id":"p"})"));
    EXPECT_EQ(json(full).get<LogField>(), full);
}

TEST(LogField, TimestampRule) {
    const auto at = [](const char* value) {
        return core::unixSeconds(json::parse(std::string(R"({"value":"x","updated_at":)") + value + "}")
                                     .get<LogField>()
                                     .updatedAt);
    };
    EXPECT_EQ(at("1700000000.25"), 1700000000.25);
    EXPECT_EQ(at("\"2024-01-01T00:00:00Z\""), 1704067200.0);
    EXPECT_EQ(at("\"2024-01-01T02:00:00+02:00\""), 1704067200.0);
    EXPECT_EQ(at("\"2024-01-01T00:00:00.5Z\""), 1704067200.5);
    EXPECT_EQ(at("\"yesterday\""), 0.0);
    EXPECT_EQ(at("false"), 0.0);
    EXPECT_EQ(at("\"2024-02-30T00:00:00Z\""), 0.0);
}

TEST(FieldProvenance, ConfirmedDefaultsToTrueAndIsWrittenOnlyWhenFalse) {
    const auto read = json::parse(R"({"source":"ai"})").get<FieldProvenance>();
    EXPECT_TRUE(read.confirmed);
    EXPECT_FALSE(json(read).contains("confirmed"));
    FieldProvenance unconfirmed{LogSource::user, false, core::unixTime(3)};
    EXPECT_EQ(json(unconfirmed)["confirmed"], false);
    EXPECT_EQ(json(unconfirmed).get<FieldProvenance>(), unconfirmed);
    EXPECT_THROW(json::parse(R"({"source":"robot"})").get<FieldProvenance>(), core::DecodingError);
    EXPECT_THROW(json::parse(R"({"confirmed":"yes"})").get<FieldProvenance>(), core::DecodingError);
}

} // namespace
} // namespace quillon::sidecar
