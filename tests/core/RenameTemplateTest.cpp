#include "core/rename/RenameTemplate.h"
#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quillon::core {
namespace {

using test::ScopedTimeZone;

TEST(RenameTemplateTest, IsoDayIsTheLocalCalendarDay) {
    struct Case {
        const char* zone; // POSIX rules, so no time-zone database is needed
        double seconds;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"UTC0", 1721001600.0, "2024-07-15"},  // 2024-07-15T00:00:00Z
        {"UTC0", 1721001599.5, "2024-07-14"},  // half a second before midnight
        {"EST5", 1721001600.0, "2024-07-14"},  // 19:00 the day before in New York winter time
        {"JST-9", 1720972800.0, "2024-07-15"}, // 2024-07-14T16:00:00Z is 01:00 in Tokyo
        {"UTC0", 0.0, "1970-01-01"},
        {"UTC0", -0.5, "1969-12-31"},
        {"UTC0", -62135596800.0, "0001-01-01"},
        {"UTC0", 253402300799.0, "9999-12-31"},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(RenameTemplate::isoDay(unixTime(c.seconds)), c.expected) << c.zone << " " << c.seconds;
    }
    // A clock time point converts as well.
    ScopedTimeZone zone("UTC0");
    EXPECT_EQ(RenameTemplate::isoDay(std::chrono::system_clock::from_time_t(1721001600)), "2024-07-15");
}

TEST(RenameTemplateTest, IsoDayOfAnUnrepresentableDateIsEmpty) {
    for (double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(RenameTemplate::isoDay(unixTime(seconds)), "") << seconds;
}

} // namespace
} // namespace quillon::core
