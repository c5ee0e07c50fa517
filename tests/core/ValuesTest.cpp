#include "core/common/Json.h"
#include "core/common/NumberFormat.h"
#include "core/common/Uuid.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>

using namespace quillon::core;

namespace {

TEST(Uuid, RandomIsVersion4AndRoundTripsThroughText) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid u = Uuid::random();
        const std::string text = u.toString();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(text.find_first_of("89AB", 19), std::string::npos);
        EXPECT_EQ(text, [&] { std::string s = u.toLowercaseString(); for (auto& c : s) c = static_cast<char>(std::toupper(c)); return s; }());
        EXPECT_EQ(Uuid::parse(text), u);
        EXPECT_EQ(Uuid::parse(u.toLowercaseString()), u);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                            "E621E1F8-C36C-495A-93FC_0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(NumberFormat, ShortestRoundTripAndStrictParse) {
    for (double d : {0.1, 1.0 / 3.0, 1e21, 5e-324, 29.97, -0.0, 1753284645.123456, 24000.0 / 1001.0}) {
        const std::string text = number::format(d);
        ASSERT_TRUE(number::parseDouble(text)) << text;
        EXPECT_EQ(*number::parseDouble(text), d) << text;
    }
    EXPECT_EQ(number::format(0.1), "0.1");
    EXPECT_EQ(number::format(3.0), "3");
    EXPECT_EQ(number::formatFixed(1.5, 2), "1.50");
    EXPECT_EQ(number::format(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(number::parseInt("+42"), 42);
    EXPECT_EQ(number::parseInt("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    for (const char* bad : {"", " 1", "1 ", "1,5", "0x10", "9223372036854775808", "1e", "+-3", "+"})
        EXPECT_FALSE(number::parseInt(bad).has_value() && number::parseDouble(bad).has_value()) << bad;
    EXPECT_FALSE(number::parseDouble("1,5"));
    EXPECT_EQ(number::parseDouble("1e3"), 1000.0);
}

TEST(CanonicalJson, SortsKeysAndWritesOneTextForOneValue) {
    const auto a = nlohmann::json::parse(R"({"b":1,"a":{"z":[1,2.5,"x/y"],"y":null},"é":true,"e\u0301x":false})");
    const auto b = nlohmann::json::parse(R"({"e\u0301x":false,"é":true,"a":{"y":null,"z":[1,2.5,"x/y"]},"b":1})");
    EXPECT_EQ(json::encode(a), json::encode(b));
    EXPECT_EQ(json::encode(a), "{\"a\":{\"y\":null,\"z\":[1,2.5,\"x/y\"]},\"b\":1,\"é\":true,\"e\u0301x\":false}");
    EXPECT_EQ(json::encode(nlohmann::json(2.0)), "2") << "an integral double is written as an integer";
    EXPECT_EQ(json::encode(nlohmann::json(0.1)), "0.1");
    EXPECT_EQ(json::encode(nlohmann::json(std::nan(""))), "null");
    EXPECT_EQ(json::encode(nlohmann::json("tab\tnl\nctl\x01 \"q\" \\")), R"("tab\tnl\nctl\u0001 \"q\" \\")");
    EXPECT_EQ(json::encode(nlohmann::json(std::string("bad\xff"))), "\"bad\xef\xbf\xbd\"");
    EXPECT_EQ(json::encodePretty(nlohmann::json::parse(R"({"b":[1],"a":{}})")), "{\n  \"a\" : {},\n  \"b\" : [\n    1\n  ]\n}");
    // Whatever is written reads back to the same value.
    EXPECT_EQ(json::parse(json::encodePretty(a)), a);
}

TEST(CanonicalJson, ParseRefusesDeepNestingAndGarbage) {
    std::string error;
    EXPECT_FALSE(json::parse(std::string(100000, '['), json::kDefaultMaxDepth, &error));
    EXPECT_NE(error.find("nested"), std::string::npos);
    EXPECT_TRUE(json::parse(std::string(50, '[') + std::string(50, ']')));
    EXPECT_TRUE(json::parse(R"({"k":"[[[[[[[[[[["})", 3)) << "brackets inside strings do not count";
    for (const char* bad : {"", "{", "{\"a\":1} x", "[1,]", "nul", "\"\\u12\""})
        EXPECT_FALSE(json::parse(bad)) << bad;
    EXPECT_FALSE(json::parse(std::string("{\"a\":1}\0garbage", 15))) << "bytes after a NUL are not ignored";
}

} // namespace
