#include "core/time/IsoDate.h"

#include <gtest/gtest.h>

namespace quillon::core {
namespace {

using std::chrono::system_clock;

TEST(IsoDate, ClockReadingsRoundTripAndRefuseWhatTheClockCannotHold) {
    struct Case {
        const char* text;
        std::optional<double> seconds; // of the clock reading, none when refused
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0.0},
        {"2024-05-01T12:00:00Z", 1714564800.0},
        {"2024-05-01T14:00:00+02:00", 1714564800.0},
        {"2024-05-01T12:00:00.5z", 1714564800.5},
        {"1677-12-31T23:59:59Z", std::nullopt},
        {"1678-01-01T00:00:00Z", -9214560000.0},
        {"2261-12-31T23:59:59Z", 9214646399.0},
        {"2262-01-01T00:00:00Z", std::nullopt},
        {"2024-05-01 12:00:00Z", std::nullopt},
        {"2024-02-30T00:00:00Z", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = parseIsoDateTime(c.text);
        ASSERT_EQ(read.has_value(), c.seconds.has_value()) << c.text;
        if (!read) continue;
        EXPECT_DOUBLE_EQ(std::chrono::duration<double>(read->time_since_epoch()).count(), *c.seconds) << c.text;
    }
    // The strict form is the whole-second text this program writes.
    EXPECT_TRUE(parseIsoDateTime("2024-05-01T14:00:00+02:00", true));
    EXPECT_FALSE(parseIsoDateTime("2024-05-01T12:00:00.5Z", true));
    EXPECT_FALSE(parseIsoDateTime("2024-05-01T14:00:00+0200", true));
    EXPECT_TRUE(parseIsoDateTime("2024-05-01T14:00:00+0200"));

    const auto noon = system_clock::time_point(std::chrono::seconds(1714564800)) + std::chrono::milliseconds(999);
    EXPECT_EQ(formatIsoDate(noon), "2024-05-01T12:00:00Z");
    EXPECT_EQ(parseIsoDateTime(formatIsoDate(noon)), system_clock::time_point(std::chrono::seconds(1714564800)));
    const auto before1970 = system_clock::time_point(std::chrono::seconds(-1)) + std::chrono::milliseconds(500);
    EXPECT_EQ(formatIsoDate(before1970), "1969-12-31T23:59:59Z");
}

} // namespace
} // namespace quillon::core
