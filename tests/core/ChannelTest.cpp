#include "core/concurrency/Channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>

using quillon::core::Channel;
using namespace std::chrono_literals;

namespace {

TEST(Channel, ManyProducersOneConsumerLoseNothing) {
    Channel<int> channel;
    constexpr int kProducers = 4, kEach = 5000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            std::vector<int> run;
            for (int i = 0; i < kEach; ++i) {
                run.push_back(p * kEach + i);
                if (run.size() == 64) {
                    ASSERT_TRUE(channel.pushAll(run));
                }
            }
            ASSERT_TRUE(channel.pushAll(run));
        });
    std::thread closer([&] {
        for (auto& t : producers)
            t.join();
        channel.close();
    });
    std::vector<int> got;
    for (auto batch = channel.popBatch(100); !batch.empty(); batch = channel.popBatch(100)) {
        EXPECT_LE(batch.size(), 100u);
        got.insert(got.end(), batch.begin(), batch.end());
    }
    closer.join();
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kProducers * kEach));
    std::sort(got.begin(), got.end());
    for (int i = 0; i < kProducers * kEach; ++i)
        ASSERT_EQ(got[static_cast<std::size_t>(i)], i);
}

TEST(Channel, CloseDeliversWhatIsBufferedThenEnds) {
    Channel<int> channel;
    channel.push(1);
    channel.push(2);
    channel.close();
    EXPECT_FALSE(channel.push(3));
    EXPECT_EQ(channel.pop(), 1);
    EXPECT_EQ(channel.pop(), 2);
    EXPECT_EQ(channel.pop(), std::nullopt);
}

TEST(Channel, BoundedPushWaitsForRoomAndStopsOnRequest) {
    Channel<int> channel(2);
    ASSERT_TRUE(channel.push(1));
    ASSERT_TRUE(channel.push(2));
    std::atomic<bool> pushed{false};
    std::thread producer([&] { pushed = channel.push(3); });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(pushed) << "full: the producer waits";
    EXPECT_EQ(channel.pop(), 1);
    producer.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(channel.size(), 2u);

    std::stop_source stop;
    std::thread blocked([&] { pushed = channel.push(4, stop.get_token()); });
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
    blocked.join();
    EXPECT_FALSE(pushed);
    std::vector<int> many{5, 6, 7};
    std::thread bulk([&] { pushed = channel.pushAll(many); });
    std::vector<int> got;
    while (got.size() < 5) {
        auto v = channel.pop();
        ASSERT_TRUE(v);
        got.push_back(*v);
    }
    bulk.join();
    EXPECT_TRUE(pushed);
    EXPECT_EQ(got, (std::vector<int>{2, 3, 5, 6, 7}));
}

TEST(Channel, CancelDropsTheBufferAndReleasesEveryWaiter) {
    Channel<int> channel(1);
    channel.push(1);
    std::atomic<int> released{0};
    std::thread producer([&] {
        if (!channel.push(2)) ++released;
    });
    Channel<int> empty;
    std::thread consumer([&] {
        if (!empty.pop()) ++released;
    });
    std::this_thread::sleep_for(30ms);
    channel.cancel();
    empty.cancel();
    producer.join();
    consumer.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(channel.pop(), std::nullopt) << "buffered values are dropped";
    EXPECT_TRUE(channel.isCancelled());

    std::stop_source stop;
    Channel<int> idle;
    std::thread waiter([&] { EXPECT_EQ(idle.pop(stop.get_token()), std::nullopt); });
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
    waiter.join();
    EXPECT_FALSE(idle.isClosed());
}

} // namespace
