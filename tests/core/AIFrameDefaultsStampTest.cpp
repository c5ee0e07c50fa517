#include "core/jobs/AIFrameDefaultsStamp.h"
#include "core/platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace quillon::core {
namespace {

using Stamp = AIFrameDefaultsStamp;

TEST(AIFrameDefaultsStamp, PriorUseIsJudgedFromTheKeysThatExistedBeforeThisLaunch) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        bool stamped;
        bool imageLimitSet;
        Stamp::Plan expected;
    };
    const Stamp::Plan legacy{true, 24, 1.25, true};
    const std::vector<Case> cases = {
        // The launch itself writes migration flags and the device id before the stamp runs: a fresh
        // machine must still get only the stamp.
        {"fresh machine", {}, false, false, {std::nullopt, std::nullopt, std::nullopt, true}},
        {"earlier use", {"Quillon.drillDown"}, false, false, legacy},
        {"only the stamp key before", {std::string(Stamp::stampedFlagKey)}, false, false,
         {std::nullopt, std::nullopt, std::nullopt, true}},
        {"older key without the prefix", {"logSelector.activeProfileID"}, false, false,
         {std::nullopt, std::nullopt, std::nullopt, true}},
        {"a value the user set is kept", {"Quillon.drillDown"}, false, true, {true, std::nullopt, 1.25, true}},
        {"already stamped", {"Quillon.drillDown"}, true, false, {}},
    };
    for (const auto& c : cases) {
        auto defaults = UserDefaults::inMemory();
        for (const auto* key : {"Quillon.keyboardKillSwitchReclaim.v1", "Quillon.jerseyRetirement.v1"})
            defaults->setBool(key, true);
        defaults->setString("Quillon.sync.deviceID", "0f0e0d0c-0b0a-4908-8706-050403020100");
        if (c.stamped) defaults->setBool(Stamp::stampedFlagKey, true);
        if (c.imageLimitSet) defaults->setInteger(Stamp::imageLimitKey, 6);
        EXPECT_EQ(Stamp::plan(Stamp::ObservedState(*defaults, c.before)), c.expected) << c.name;

        auto& d = *defaults;
        Stamp::applyIfNeeded(d, c.before,
                             {[&](bool v) { d.setBool(Stamp::scaleWithDurationKey, v); },
                              [&](std::int64_t v) { d.setInteger(Stamp::imageLimitKey, v); },
                              [&](double v) { d.setNumber(Stamp::secondsPerFrameKey, v); }});
        EXPECT_TRUE(defaults->boolOr(Stamp::stampedFlagKey, false)) << c.name;
        EXPECT_EQ(defaults->integer(Stamp::imageLimitKey),
                  c.imageLimitSet ? std::optional<std::int64_t>(6) : c.expected.imageLimit)
            << c.name;
        EXPECT_EQ(defaults->number(Stamp::secondsPerFrameKey), c.expected.secondsPerFrame) << c.name;
    }
}

} // namespace
} // namespace quillon::core
