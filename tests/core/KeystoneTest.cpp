#include "core/common/DecodingError.h"
#include "core/timeline/KeystoneAdmission.h"
#include "core/timeline/KeystoneVerdict.h"
#include "core/timeline/KeystoneVerdictDeriver.h"
#include "core/timeline/SceneBoundary.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

using namespace quillon::core;

namespace {

std::vector<SceneBoundary> cuts(int n) {
    return std::vector<SceneBoundary>(static_cast<std::size_t>(n));
}

TEST(KeystoneAdmission, CostClassByBitrate) {
    // 100 Mbit/s exactly: 12,500,000 bytes per second.
    EXPECT_EQ(KeystoneAdmission::costClass(12'500'000LL * 60, 60'000), KeystoneCostClass::sweep);
    EXPECT_EQ(KeystoneAdmission::costClass(12'500'000LL * 60 + 1, 60'000), KeystoneCostClass::onDemand);
    EXPECT_EQ(KeystoneAdmission::costClass(std::nullopt, 60'000), KeystoneCostClass::unknown);
    EXPECT_EQ(KeystoneAdmission::costClass(1'000, 0), KeystoneCostClass::unknown);
    EXPECT_EQ(KeystoneAdmission::costClass(0, 1'000), KeystoneCostClass::unknown);
    EXPECT_DOUBLE_EQ(*KeystoneAdmission::bitsPerSecond(1'000, 2'000), 4'000);
    EXPECT_TRUE(admittedToSweep(KeystoneCostClass::sweep));
    EXPECT_FALSE(admittedToSweep(KeystoneCostClass::unknown));

    struct Case {
        double mbps;
        double ratio;
    };
    for (const Case c : {Case{49.9, 0.15}, Case{50, 0.25}, Case{99.9, 0.25}, Case{100, 1.5}, Case{249, 1.5},
                         Case{250, 8.0}}) {
        const auto bytes = static_cast<std::int64_t>(c.mbps * 1'000'000 / 8 * 100); // 100 s of media
        EXPECT_DOUBLE_EQ(*KeystoneAdmission::estimatedRealtimeRatioUpperBound(bytes, 100'000), c.ratio)
            << c.mbps;
        EXPECT_DOUBLE_EQ(*KeystoneAdmission::estimatedDecodeSecondsUpperBound(bytes, 100'000), 100 * c.ratio);
    }
    EXPECT_FALSE(KeystoneAdmission::estimatedDecodeSecondsUpperBound(std::nullopt, 100'000));
}

TEST(KeystoneVerdictDeriver, WorkedExamples) {
    struct Case {
        int boundaries;
        std::int64_t durationMs;
        std::optional<double> coverage;
        bool multicam;
        KeystoneSubtype subtype;
        KeystoneStanding standing;
        double confidence;
        const char* evidence;
    };
    const Case cases[] = {
        {12, 300'000, std::nullopt, false, KeystoneSubtype::editedPackage, KeystoneStanding::keystone, 0.9,
         "12 cuts · 2.4/min · no transcript yet · 5:00"},
        {2, 1'200'000, 0.8, false, KeystoneSubtype::continuousTake, KeystoneStanding::keystone, 0.82,
         "2 cuts · 0.1/min · 80% speech coverage · 20:00"},
        {0, 240'000, 0.8, false, KeystoneSubtype::continuousTake, KeystoneStanding::notKeystone, 0.9,
         "no cuts · 80% speech coverage · 4:00"},
        {1, 3'725'000, std::nullopt, false, KeystoneSubtype::continuousTakeUnclassified,
         KeystoneStanding::candidate, 0.4, "1 cut · 0.0/min · no transcript yet · 1:02:05"},
        {3, 600'000, std::nullopt, true, KeystoneSubtype::multicamEventItem, KeystoneStanding::keystone, 0.7,
         "3 cuts · 0.3/min · no transcript yet · multicam member · 10:00"},
        // Exactly 4 cuts at exactly 1.0 per minute; a multicam member with many cuts is still a package.
        {4, 240'000, std::nullopt, false, KeystoneSubtype::editedPackage, KeystoneStanding::keystone, 0.7,
         "4 cuts · 1.0/min · no transcript yet · 4:00"},
        {30, 60'000, std::nullopt, true, KeystoneSubtype::editedPackage, KeystoneStanding::keystone, 0.95,
         "30 cuts · 30.0/min · no transcript yet · multicam member · 1:00"},
        // Exactly the minimum length is long enough; short silent clips are not keystones.
        {0, 300'000, 0.1, false, KeystoneSubtype::continuousTakeUnclassified, KeystoneStanding::candidate,
         0.4, "no cuts · 10% speech coverage · 5:00"},
        {0, 299'999, 0.1, false, KeystoneSubtype::continuousTakeUnclassified, KeystoneStanding::notKeystone,
         0.9, "no cuts · 10% speech coverage · 4:59"},
        {0, 3'600'000, 1.0, false, KeystoneSubtype::continuousTake, KeystoneStanding::keystone, 0.9,
         "no cuts · 100% speech coverage · 1:00:00"},
    };
    for (const auto& c : cases) {
        const auto v =
            KeystoneVerdictDeriver::derive(cuts(c.boundaries), c.durationMs, c.coverage, c.multicam, true);
        ASSERT_TRUE(v) << c.evidence;
        EXPECT_EQ(v->subtype, c.subtype) << c.evidence;
        EXPECT_EQ(v->standing, c.standing) << c.evidence;
        EXPECT_NEAR(v->confidence, c.confidence, 1e-12) << c.evidence;
        EXPECT_EQ(v->evidence, c.evidence);
        EXPECT_EQ(v->cutCount, c.boundaries);
        EXPECT_EQ(v->speechCoverage, c.coverage);
    }
    EXPECT_FALSE(KeystoneVerdictDeriver::derive(cuts(3), 600'000, std::nullopt, false, false))
        << "pass incomplete";
    EXPECT_FALSE(KeystoneVerdictDeriver::derive(cuts(3), 0, std::nullopt, false, true));

    KeystoneThresholds lenient;
    lenient.minSpeechCoverageForContinuousTake = 0;
    const auto v = KeystoneVerdictDeriver::derive({}, 600'000, std::nullopt, false, true, lenient);
    EXPECT_EQ(v->subtype, KeystoneSubtype::continuousTake) << "a zero threshold needs no transcript";
    EXPECT_DOUBLE_EQ(v->confidence, 0.5);
}

TEST(KeystoneVerdictDeriver, SpeechCoverageMergesAndClamps) {
    EXPECT_DOUBLE_EQ(
        *KeystoneVerdictDeriver::speechCoverage({{0, 10'000}, {20'000, 5'000}, {30'000, 25'000}}, 60'000),
        25'000.0 / 60'000);
    EXPECT_DOUBLE_EQ(*KeystoneVerdictDeriver::speechCoverage({{0, 10}, {10, 20}, {5, 15}}, 40), 0.5)
        << "touching merge";
    EXPECT_DOUBLE_EQ(*KeystoneVerdictDeriver::speechCoverage({{-50, 500}, {400, 2'000}}, 1'000), 1.0);
    EXPECT_DOUBLE_EQ(*KeystoneVerdictDeriver::speechCoverage({{2'000, 3'000}, {-5, -1}}, 1'000), 0.0);
    EXPECT_FALSE(KeystoneVerdictDeriver::speechCoverage({}, 1'000));
    EXPECT_FALSE(KeystoneVerdictDeriver::speechCoverage({{0, 10}}, 0));
    EXPECT_EQ(KeystoneVerdictDeriver::formatDuration(-5), "0:00");
    EXPECT_EQ(KeystoneVerdictDeriver::formatDuration(3'599'999), "59:59");
}

TEST(KeystoneVerdict, SubtypesAndJson) {
    EXPECT_EQ(verb(KeystoneSubtype::continuousTake), "Chapter this interview");
    EXPECT_EQ(breakdownAction(KeystoneSubtype::editedPackage),
              KeystoneBreakdownAction::detectEdits(BoundaryKind::edit));
    EXPECT_EQ(breakdownAction(KeystoneSubtype::continuousTakeUnclassified),
              KeystoneBreakdownAction::detectEdits(BoundaryKind::framingChange));
    EXPECT_NE(breakdownAction(KeystoneSubtype::editedPackage),
              breakdownAction(KeystoneSubtype::continuousTake));
    EXPECT_EQ(breakdownAction(KeystoneSubtype::multicamEventItem),
              KeystoneBreakdownAction::showMulticamStack());
    EXPECT_TRUE(showsBadge(KeystoneStanding::keystone));
    EXPECT_FALSE(showsBadge(KeystoneStanding::candidate));

    const auto v = *KeystoneVerdictDeriver::derive(cuts(12), 300'000, std::nullopt, false, true);
    const nlohmann::json j = v;
    EXPECT_EQ(j.at("subtype"), "edited-package");
    EXPECT_EQ(j.at("standing"), "keystone");
    EXPECT_FALSE(j.contains("speechCoverage"));
    EXPECT_EQ(j.get<KeystoneVerdict>(), v);
    KeystoneVerdict withCoverage = v;
    withCoverage.speechCoverage = 0.25;
    withCoverage.standing = KeystoneStanding::notKeystone;
    const nlohmann::json j2 = withCoverage;
    EXPECT_EQ(j2.at("standing"), "not-keystone");
    EXPECT_EQ(j2.get<KeystoneVerdict>(), withCoverage);

    for (const char* key :
         {"subtype", "standing", "cutCount", "cutsPerMinute", "durationMs", "confidence", "evidence"}) {
        nlohmann::json broken = j;
        broken.erase(key);
        EXPECT_THROW(broken.get<KeystoneVerdict>(), DecodingError) << key;
    }
    nlohmann::json wrongCase = j;
    wrongCase["subtype"] = "Edited-Package";
    EXPECT_THROW(wrongCase.get<KeystoneVerdict>(), DecodingError);
    nlohmann::json wrongType = j;
    wrongType["cutCount"] = "12";
    EXPECT_THROW(wrongType.get<KeystoneVerdict>(), DecodingError);
}

TEST(SceneBoundary, KindTexts) {
    EXPECT_EQ(nlohmann::json(BoundaryKind::framingChange), "framingChange");
    EXPECT_EQ(nlohmann::json("edit").get<BoundaryKind>(), BoundaryKind::edit);
    EXPECT_THROW(nlohmann::json("Edit").get<BoundaryKind>(), DecodingError);
    EXPECT_EQ(boundaryKindFromString("framingChange"), BoundaryKind::framingChange);
    EXPECT_FALSE(boundaryKindFromString("cut"));
}

} // namespace
