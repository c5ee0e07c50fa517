#include "identity/ClipRef.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <unordered_set>

using quillon::identity::ClipAnalysisPass;
using quillon::identity::ClipRef;
using quillon::identity::DecodingError;

namespace {

const std::string kKey = "ks1:0123456789abcdef:4096";

TEST(ClipRef, ParsesWholeClipsAndRangesToCanonicalText) {
    struct Case {
        std::string text;
        std::string key;
        std::optional<std::int64_t> in, out;
        std::string canonical;
    };
    const Case cases[] = {
        {kKey, kKey, {}, {}, kKey},
        {kKey + "@0-1", kKey, 0, 1, kKey + "@0-1"},
        {kKey + "@1500-4200", kKey, 1500, 4200, kKey + "@1500-4200"},
        {kKey + "@+10-20", kKey, 10, 20, kKey + "@10-20"},
        {kKey + "@007-0100", kKey, 7, 100, kKey + "@7-100"},
        {"user@host@100-200", "user@host", 100, 200, "user@host@100-200"},
        {kKey + "@0-9223372036854775807", kKey, 0, std::numeric_limits<std::int64_t>::max(),
         kKey + "@0-9223372036854775807"},
    };
    for (const auto& c : cases) {
        const auto ref = ClipRef::fromRawValue(c.text);
        ASSERT_TRUE(ref) << c.text;
        EXPECT_EQ(ref->contentKey(), c.key) << c.text;
        EXPECT_EQ(ref->inMs(), c.in) << c.text;
        EXPECT_EQ(ref->outMs(), c.out) << c.text;
        EXPECT_EQ(ref->rawValue(), c.canonical) << c.text;
        EXPECT_EQ(ref->description(), c.canonical);
        EXPECT_EQ(ClipRef::fromRawValue(ref->rawValue()), ref) << "canonical text reads back";
    }
}

TEST(ClipRef, RefusesTextsWithoutAValidRangeAfterTheLastAt) {
    for (const std::string& bad : std::vector<std::string>{
             std::string(), kKey + "@0-0", kKey + "@5-3", kKey + "@-5-10", kKey + "@10-", kKey + "@10",
             kKey + "@", kKey + "@-", kKey + "@ 1-2", kKey + "@1-2 ", kKey + "@1-2-3", kKey + "@a-b",
             kKey + "@++1-2", kKey + "@0-9223372036854775808", std::string("@0-10"), kKey + "@100-200@"})
        EXPECT_FALSE(ClipRef::fromRawValue(bad)) << bad;
}

TEST(ClipRef, RangeConstructionChecksItsInvariant) {
    EXPECT_FALSE(ClipRef::range("", 0, 10));
    EXPECT_FALSE(ClipRef::range(kKey, -1, 10));
    EXPECT_FALSE(ClipRef::range(kKey, 10, 10));
    const auto ref = ClipRef::range(kKey, 1500, 4200);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref->isRange());
    EXPECT_EQ(ref->durationMs(), 2700);
    EXPECT_EQ(ref->parentWholeClip(), ClipRef::wholeClip(kKey));
    EXPECT_FALSE(ref->parentWholeClip().isRange());
    EXPECT_EQ(ref->parentWholeClip().durationMs(), std::nullopt);
    EXPECT_EQ(ClipRef::wholeClip("").rawValue(), "") << "a whole clip takes its key unchecked";
}

TEST(ClipRef, EqualityAndHashCoverAllFields) {
    const std::unordered_set<ClipRef> set{ClipRef::wholeClip(kKey), *ClipRef::range(kKey, 0, 10),
                                          *ClipRef::range(kKey, 0, 11), *ClipRef::range("other", 0, 10)};
    EXPECT_EQ(set.size(), 4u);
    EXPECT_TRUE(set.contains(*ClipRef::fromRawValue(kKey + "@0-10")));
    EXPECT_FALSE(set.contains(*ClipRef::range(kKey, 1, 10)));
}

TEST(ClipRef, JsonIsTheBareTextAndBadTextFailsWithItsDescription) {
    const auto ref = *ClipRef::range(kKey, 1500, 4200);
    const nlohmann::json j = ref;
    ASSERT_TRUE(j.is_string());
    EXPECT_EQ(j.get<std::string>(), kKey + "@1500-4200");
    EXPECT_EQ(j.get<ClipRef>(), ref);
    EXPECT_EQ(nlohmann::json(kKey).get<ClipRef>(), ClipRef::wholeClip(kKey));
    try {
        (void)nlohmann::json("x@5-3").get<ClipRef>();
        FAIL() << "decoding x@5-3 should fail";
    } catch (const DecodingError& e) {
        EXPECT_STREQ(e.what(), "not a clip reference: x@5-3");
    }
    EXPECT_THROW((void)nlohmann::json(12).get<ClipRef>(), nlohmann::json::type_error);
}

TEST(ClipAnalysisPass, FollowsTheKindOfReferenceAndRoundTrips) {
    EXPECT_EQ(quillon::identity::analysisPassFor(ClipRef::wholeClip(kKey)), ClipAnalysisPass::clip);
    EXPECT_EQ(quillon::identity::analysisPassFor(*ClipRef::range(kKey, 0, 5)), ClipAnalysisPass::segment);
    for (const auto pass : quillon::identity::allClipAnalysisPasses) {
        const nlohmann::json j = pass;
        EXPECT_EQ(j.get<ClipAnalysisPass>(), pass);
    }
    EXPECT_EQ(nlohmann::json(ClipAnalysisPass::segment).get<std::string>(), "segment");
    EXPECT_FALSE(quillon::identity::clipAnalysisPassFromString("Clip"));
    EXPECT_THROW((void)nlohmann::json("whole").get<ClipAnalysisPass>(), DecodingError);
}

} // namespace
