#include "core/jobs/QuitGuard.h"

#include <gtest/gtest.h>

namespace quillon::core {
namespace {

TEST(QuitGuard, DecidesAndComposesTheAlertText) {
    struct Case {
        QuitGuard::Activity activity;
        std::int64_t taskCount;
        const char* message; // nullptr: not busy
    };
    const Case cases[] = {
        {{0, false, 0}, 0, nullptr},
        {{-2, false, 0}, 0, nullptr},
        {{3, false, -5}, 3, "3 tasks are still running (3 AI jobs). Quitting now will interrupt it and its work will be lost."},
        {{1, false, 0}, 1, "1 task is still running (1 AI job). Quitting now will interrupt it and its work will be lost."},
        {{0, true, 0}, 1,
         "1 task is still running (a file copy / offload). Quitting now will interrupt the copy — files may be left "
         "incomplete."},
        {{0, false, 3}, 3,
         "3 tasks are still running (3 background tasks). Quitting now will interrupt it and its work will be lost."},
        {{2, true, 1}, 4,
         "4 tasks are still running (a file copy / offload, 2 AI jobs, 1 background task). Quitting now will "
         "interrupt the copy — files may be left incomplete."},
    };
    for (const auto& c : cases) {
        const auto decision = QuitGuard::decide(c.activity);
        SCOPED_TRACE(c.message ? c.message : "not busy");
        EXPECT_EQ(decision.isBusy, c.message != nullptr);
        EXPECT_EQ(decision.taskCount, c.taskCount);
        if (c.message) {
            EXPECT_EQ(decision.message, std::optional<std::string>(c.message));
        } else {
            EXPECT_FALSE(decision.message.has_value());
        }
    }
}

} // namespace
} // namespace quillon::core
