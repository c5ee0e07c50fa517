#include "index/logging/ConfirmVerify.h"
#include "index/LogFieldTestSupport.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/DatabaseFieldWrite.h"

#include <gtest/gtest.h>

namespace quillon::index {
namespace {

using core::FieldDef;
using core::FieldKind;
using core::FieldTarget;
using Texts = std::vector<std::string>;

FieldDef field(FieldKind kind, FieldTarget target) {
    FieldDef::Init init;
    init.key = "f";
    init.label = "F";
    init.kind = kind;
    init.target = target;
    return FieldDef(std::move(init));
}

FieldValue S(std::string s) {
    return FieldValue::scalar(std::move(s));
}
FieldValue L(Texts l) {
    return FieldValue::list(std::move(l));
}
const FieldValue C = FieldValue::cleared();

TEST(ConfirmVerifyTest, ComparesPlannedAndReadBackByTarget) {
    struct Case {
        FieldTarget target;
        FieldValue planned;
        std::optional<FieldValue> readBack;
        bool taken;
    };
    const std::vector<Case> cases{
        // keywords: sets of lower-cased texts; order, repeats and case do not matter
        {FieldTarget::tags, L({"A", "b"}), L({"a", "B", "a"}), true},
        {FieldTarget::tags, L({"A"}), L({"a", "c"}), false},
        {FieldTarget::tags, S(""), L({}), true},
        {FieldTarget::tags, S(""), C, true},
        {FieldTarget::tags, S("x"), C, false},
        {FieldTarget::tags, C, std::nullopt, false},
        // review flag: scalars by their lower-cased word, flagged/good and rejected/bad alike
        {FieldTarget::reviewFlag, S("Flagged"), S("good"), true},
        {FieldTarget::reviewFlag, S("GOOD"), S("flagged"), true},
        {FieldTarget::reviewFlag, S("bad"), S("good"), false},
        {FieldTarget::reviewFlag, S("Rejected"), S("bad"), true},
        {FieldTarget::reviewFlag, S("Maybe"), S("maybe"), true},
        {FieldTarget::reviewFlag, S("pick"), S("good"), false},
        {FieldTarget::reviewFlag, S("1"), S("good"), false},
        {FieldTarget::reviewFlag, S("-1"), S("bad"), false},
        {FieldTarget::reviewFlag, S(" good"), S("good"), false},
        {FieldTarget::reviewFlag, C, C, true},
        {FieldTarget::reviewFlag, C, S("good"), false},
        {FieldTarget::reviewFlag, S("good"), C, false},
        {FieldTarget::reviewFlag, S(""), C, false},
        {FieldTarget::reviewFlag, S("maybe"), C, false},
        // a planned list needs a list read back, a planned scalar a scalar
        {FieldTarget::reviewFlag, L({"good"}), L({"good"}), true},
        {FieldTarget::reviewFlag, L({"good"}), L({"GOOD"}), false},
        {FieldTarget::reviewFlag, L({"good"}), S("good"), false},
        {FieldTarget::reviewFlag, L({}), C, false},
        {FieldTarget::reviewFlag, S("good"), L({"good"}), false},
        // every other target: exact equality
        {FieldTarget::rating, S("3"), S("3"), true},
        {FieldTarget::rating, S("3"), std::nullopt, false},
        {FieldTarget::rating, S("3"), L({"3"}), false},
        {FieldTarget::note, S("Take"), S("take"), false},
        {FieldTarget::logField, L({"a", "b"}), L({"b", "a"}), false},
        {FieldTarget::logField, L({"a", "b"}), L({"a", "b"}), true},
        {FieldTarget::logField, C, C, true},
        {FieldTarget::colorLabel, S(""), C, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(ConfirmVerify::taken(c.planned, c.readBack, field(FieldKind::text, c.target)), c.taken)
            << "case " << i;
    }
}

// After a confirmed review-flag write, only the words that name the stored flag itself ("good",
// "flagged", "bad", "rejected" in any case) and a clear verify; other words the write accepts land but
// are not reported as taken.
class ConfirmVerifyRoundTripTest : public testing::LogFieldFixture {
protected:
    std::optional<FieldValue> writeAndReadBack(const FieldDef& def, const FieldValue& value) {
        fieldWrite().applyFieldWrite(FieldWrite{def, value, sidecar::LogSource::ai, true}, a, std::nullopt,
                                     std::string("palette"), nullptr);
        return fieldReads().fieldValue(def, a);
    }
};

TEST_F(ConfirmVerifyRoundTripTest, ReviewFlagWordsVerifyByTheirCanonicalWord) {
    const FieldDef flag = field(FieldKind::flag, FieldTarget::reviewFlag);
    struct Case {
        FieldValue value;
        FieldValue before; // the opposite state, so a write that did not land cannot pass
        bool taken;
    };
    const std::vector<Case> cases{
        {S("Flagged"), S("bad"), true},
        {S("GOOD"), S("bad"), true},
        {S("PICK"), S("bad"), false},
        {S("1"), S("bad"), false},
        {S(" Flagged\n"), S("bad"), false},
        {L({"good", "bad"}), S("bad"), false},
        {S("Rejected"), S("good"), true},
        {S("Bad"), S("good"), true},
        {S("reject"), S("good"), false},
        {S("-1"), S("good"), false},
        {C, S("good"), true},
        {S("clear"), S("good"), false},
        {S(""), S("good"), false},
        {L({}), S("good"), false},
    };
    for (const Case& c : cases) {
        writeAndReadBack(flag, c.before);
        const auto readBack = writeAndReadBack(flag, c.value);
        EXPECT_NE(readBack, c.before) << ::testing::PrintToString(c.value.listForm());
        EXPECT_EQ(ConfirmVerify::taken(c.value, readBack, flag), c.taken)
            << ::testing::PrintToString(c.value.listForm());
    }

    const auto good = writeAndReadBack(flag, S("good"));
    EXPECT_FALSE(ConfirmVerify::taken(S("reject"), good, flag));
    EXPECT_FALSE(ConfirmVerify::taken(C, good, flag));
    const auto afterRefusal = writeAndReadBack(flag, S("maybe"));
    EXPECT_EQ(afterRefusal, S("good"));
    EXPECT_FALSE(ConfirmVerify::taken(S("maybe"), afterRefusal, flag));
}

TEST_F(ConfirmVerifyRoundTripTest, KeywordsAndLogFieldsVerifyAfterTheWrite) {
    const FieldDef keywords = field(FieldKind::keywords, FieldTarget::tags);
    const FieldValue tags = L({"Rain", "night", "rain"});
    EXPECT_TRUE(ConfirmVerify::taken(tags, writeAndReadBack(keywords, tags), keywords));

    const FieldDef shots = field(FieldKind::multiSelect, FieldTarget::logField);
    const FieldValue picked = L({"wide", "close"});
    const auto readBack = writeAndReadBack(shots, picked);
    EXPECT_TRUE(ConfirmVerify::taken(picked, readBack, shots));
    EXPECT_FALSE(ConfirmVerify::taken(L({"close", "wide"}), readBack, shots));
}

} // namespace
} // namespace quillon::index
