#include "sidecar/format/Assertion.h"
#include "sidecar/format/MediaBlock.h"
#include "sidecar/format/QuillJSON.h"

#include "core/common/DecodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillon::sidecar {
namespace {

using nlohmann::json;

TEST(MediaBlock, StrictReading) {
    const auto m = json::parse(R"({"filename":"A001.mov","type":"video","extra":[1]})").get<MediaBlock>();
    EXPECT_EQ(json(m), json::parse(R"({"filename":"A001.mov","type":"video"})"));
    for (const char* bad : {R"({"filename":"a"})", R"({"type":"video"})", R"({"filename":"a","type":1})",
                            R"({"filename":"a","type":"video","width":"1920"})",
                            R"({"filename":"a","type":"video","fps":"25"})",
                            R"({"filename":"a","type":"video","size_bytes":1.5})",
                            R"({"filename":"a","type":"video","hash_xxh3":7})"})
        EXPECT_THROW(json::parse(bad).get<MediaBlock>(), core::DecodingError) << bad;
    EXPECT_NO_THROW(
        json::parse(R"({"filename":"a","type":"video","width":null,"fps":25})").get<MediaBlock>());
}

Assertion readAssertion(const char* text) {
    return json::parse(text).get<Assertion>();
}

TEST(Assertion, ValuesAreBareScalars) {
    EXPECT_EQ(readAssertion(R"({"namespace":"n","key":"k","value":"3"})").value,
              Assertion::Value::string("3"));
    EXPECT_EQ(readAssertion(R"({"namespace":"n","key":"k","value":3})").value, Assertion::Value::number(3));
    EXPECT_EQ(readAssertion(R"({"namespace":"n","key":"k","value":false})").value,
              Assertion::Value::boolean(false));
    EXPECT_NE(Assertion::Value::string("3"), Assertion::Value::number(3));
    for (const char* bad :
         {R"({"namespace":"n","key":"k","value":[1]})", R"({"namespace":"n","key":"k","value":{}})"}) {
        try {
            readAssertion(bad);
            ADD_FAILURE() << bad;
        } catch (const core::DecodingError& e) {
            EXPECT_STREQ(e.what(), "assertion value not string/number/bool");
        }
    }
    EXPECT_THROW(readAssertion(R"({"key":"k"})"), core::DecodingError);
    EXPECT_THROW(readAssertion(R"({"namespace":1,"key":"k"})"), core::DecodingError);
}

TEST(Assertion, MissingStampsReadEmptyAndAllKeysAreWritten) {
    const Assertion a = readAssertion(R"({"namespace":"n","key":"k","value":null,"asserted_by":5})");
    EXPECT_FALSE(a.value);
    EXPECT_EQ(a.assertedBy, "");
    EXPECT_EQ(a.assertedAt, "");
    EXPECT_EQ(json(a),
              json::parse(R"({"namespace":"n","key":"k","value":null,"asserted_by":"","asserted_at":""})"));
}

TEST(Assertion, Rfc3339DropsTheFraction) {
    EXPECT_EQ(Assertion::rfc3339(core::unixTime(1741064767.9)), "2025-03-04T05:06:07Z");
    EXPECT_EQ(Assertion::rfc3339(core::unixTime(-0.5)), "1969-12-31T23:59:59Z");
}

TEST(Assertion, AuthorIdentity) {
    EXPECT_EQ(Assertion::authorIdentity("editor", "Edit Bay 2", "bay2"), "oc:editor/Edit Bay 2");
    EXPECT_EQ(Assertion::authorIdentity("editor", std::nullopt, "bay2"), "oc:editor/bay2");
    EXPECT_EQ(Assertion::authorIdentity("editor", "", "bay2"), "oc:editor/bay2");
    EXPECT_EQ(Assertion::prettyHostname("ICON_NAME=x\nPRETTY_HOSTNAME=\"Edit \\\"Bay\\\" 2\"\n"),
              "Edit \"Bay\" 2");
    EXPECT_EQ(Assertion::prettyHostname("PRETTY_HOSTNAME='Suite'"), "Suite");
    EXPECT_EQ(Assertion::prettyHostname("PRETTY_HOSTNAME=Plain"), "Plain");
    EXPECT_FALSE(Assertion::prettyHostname("PRETTY_HOSTNAME=\"\"\n"));
    EXPECT_FALSE(Assertion::prettyHostname("CHASSIS=laptop"));
    EXPECT_TRUE(Assertion::localAuthorIdentity().starts_with("oc:"));
    EXPECT_EQ(&Assertion::localAuthorIdentity(), &Assertion::localAuthorIdentity());
}

Assertion stamp(std::string ns, std::string key, std::string by, std::string at, std::string value = "") {
    return Assertion{std::move(ns), std::move(key), Assertion::Value::string(std::move(value)), std::move(by),
                     std::move(at)};
}

TEST(Assertion, MergeKeepsTheLatestPerIdentitySorted) {
    const std::vector<Assertion> first{
        stamp("subject.link", "p/b", "oc:a/x", "2024-01-01T00:00:00Z", "old"),
        stamp("segment.user", "s1", "oc:a/x", "2024-01-01T00:00:00Z"),
        stamp("subject.link", "p/a", "oc:b/x", "2024-01-02T00:00:00Z", "first"),
    };
    const std::vector<Assertion> second{
        stamp("subject.link", "p/b", "oc:a/x", "2024-01-03T00:00:00Z", "new"),
        stamp("subject.link", "p/a", "oc:a/x", "2024-01-02T00:00:00Z", "loses on author"),
        stamp("segment.user", "s1", "oc:a/x", "2024-01-01T00:00:00Z", "complete tie"),
        // A NUL joins namespace and key: these two identities are not the same.
        stamp("subject", ".linkp/a", "oc:z/x", "2024-01-09T00:00:00Z"),
    };
    const auto merged = QuillJSON::mergeAssertions(first, second);
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->size(), 4u);
    EXPECT_EQ((*merged)[0].namespaceName, "segment.user");
    EXPECT_EQ((*merged)[0].value->stringValue(), "");
    EXPECT_EQ((*merged)[1].namespaceName, "subject");
    EXPECT_EQ((*merged)[2].key, "p/a");
    EXPECT_EQ((*merged)[2].value->stringValue(), "first");
    EXPECT_EQ((*merged)[3].value->stringValue(), "new");

    EXPECT_FALSE(QuillJSON::mergeAssertions(std::nullopt, std::nullopt));
    EXPECT_FALSE(QuillJSON::mergeAssertions(std::vector<Assertion>{}, std::vector<Assertion>{}));
    EXPECT_EQ(QuillJSON::mergeAssertions(std::nullopt, second)->size(), 4u);
}

} // namespace
} // namespace quillon::sidecar
