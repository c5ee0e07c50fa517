#include "core/diagnostics/SessionSentinel.h"
#include "core/time/IsoDate.h"

#include <gtest/gtest.h>

namespace quillon::core {
namespace {

SessionSentinel::Info info(std::int32_t pid = 4242) {
    return {"1.4.2 (317)", *parseIsoDateTime("2026-03-01T09:30:15Z"), pid};
}

TEST(SessionSentinel, MarkerIsCompactSortedAndReadsBack) {
    const auto marker = info().encoded();
    EXPECT_EQ(marker, R"j({"launchedAt":"2026-03-01T09:30:15Z","pid":4242,"version":"1.4.2 (317)"})j");
    EXPECT_EQ(SessionSentinel::Info::decode(marker), info());
    // Default escaping: a slash in the version is escaped, and reads back.
    SessionSentinel::Info slashed = info();
    slashed.version = "1.0 (a/b)";
    EXPECT_NE(slashed.encoded().find(R"(a\/b)"), std::string::npos);
    EXPECT_EQ(SessionSentinel::Info::decode(slashed.encoded()), slashed);
}

TEST(SessionSentinel, MarkersThatDoNotDecode) {
    for (const char* bad : {
             "",
             R"({"launchedAt":"2026-03-01T09:30:15Z","pid":4242)",
             R"({"launchedAt":"2026-03-01T09:30:15.250Z","pid":4242,"version":"1"})",
             R"({"launchedAt":"2026-03-01T09:30:15Z","version":"1"})",
             R"({"launchedAt":"2026-03-01T09:30:15Z","pid":"4242","version":"1"})",
             R"({"launchedAt":"2026-03-01T09:30:15Z","pid":4242.5,"version":"1"})",
             R"({"launchedAt":"2026-03-01T09:30:15Z","pid":4294967296,"version":"1"})",
             R"({"launchedAt":"2026-03-01","pid":4242,"version":"1"})",
             R"({"launchedAt":"2026-03-01T09:30:15Z","pid":4242,"version":7})",
             R"([1,2,3])",
         }) {
        EXPECT_FALSE(SessionSentinel::Info::decode(bad)) << bad;
        const auto verdict = SessionSentinel::verdict(std::string(bad), [](const auto&) { return true; });
        EXPECT_EQ(verdict, SessionSentinel::LaunchVerdict(SessionSentinel::Crashed{std::nullopt})) << bad;
    }
}

TEST(SessionSentinel, VerdictFollowsTheMarkerAndThePeersLiveness) {
    const auto marker = info().encoded();
    std::optional<SessionSentinel::Info> asked;
    auto alive = [&](const SessionSentinel::Info& i) {
        asked = i;
        return true;
    };
    EXPECT_EQ(SessionSentinel::verdict(std::nullopt, alive), SessionSentinel::LaunchVerdict(SessionSentinel::Clean{}));
    EXPECT_FALSE(asked) << "no marker, nobody to ask about";
    EXPECT_EQ(SessionSentinel::verdict(marker, alive),
              SessionSentinel::LaunchVerdict(SessionSentinel::Concurrent{info()}));
    EXPECT_EQ(asked, info());
    EXPECT_EQ(SessionSentinel::verdict(marker, [](const auto&) { return false; }),
              SessionSentinel::LaunchVerdict(SessionSentinel::Crashed{info()}));
}

TEST(SessionSentinel, DescriptionTexts) {
    EXPECT_EQ(SessionSentinel::crashDescription(std::nullopt),
              "previous session did not exit cleanly (sentinel unreadable)");
    EXPECT_EQ(SessionSentinel::crashDescription(info()),
              "previous session did not exit cleanly \u2014 version 1.4.2 (317), pid 4242, launched "
              "2026-03-01T09:30:15Z");
    EXPECT_EQ(SessionSentinel::concurrentDescription(info(77)),
              "another Quillon is already running \u2014 version 1.4.2 (317), pid 77, launched 2026-03-01T09:30:15Z");
}

} // namespace
} // namespace quillon::core
