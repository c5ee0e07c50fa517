#include "core/platform/BenchOpenCounters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quillon::core {
namespace {

TEST(BenchOpenCounters, CountsByKindFromManyThreadsAndDrainsOnce) {
    BenchOpenCounters counters;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) counters.record(i % 4 == 0 ? "proxy" : "thumbnail");
        });
    for (auto& thread : threads) thread.join();
    const std::map<std::string, std::int64_t> expected{{"proxy", 100}, {"thumbnail", 300}};
    EXPECT_EQ(counters.snapshot(), expected);
    EXPECT_EQ(counters.drain(), expected);
    EXPECT_TRUE(counters.drain().empty());
    counters.record("thumbnail");
    EXPECT_EQ(counters.snapshot(), (std::map<std::string, std::int64_t>{{"thumbnail", 1}}));
}

} // namespace
} // namespace quillon::core
