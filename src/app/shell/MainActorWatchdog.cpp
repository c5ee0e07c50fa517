#include "app/shell/MainActorWatchdog.h"

#include "app/shell/MainThreadSampler.h"
#include "app/shell/SelectionPerf.h"
#include "core/common/Log.h"
#include "core/platform/AppPaths.h"
#include "core/platform/UserDefaults.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <unistd.h>

namespace quillon::app {

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs `work` on the main thread's event loop; false when there is no application object.
bool postToMain(std::function<void()> work) {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    return QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// One empty piece of work sent to the main thread; it stamps the time it ran, once.
class InFlightProbe {
public:
    const Clock::time_point start = Clock::now();

    void finish() {
        std::lock_guard lock(mutex_);
        if (!finishedAt_) finishedAt_ = Clock::now();
    }
    std::optional<Clock::time_point> finishedAt() const {
        std::lock_guard lock(mutex_);
        return finishedAt_;
    }
    static void send(const std::shared_ptr<InFlightProbe>& probe) {
        postToMain([probe] { probe->finish(); });
    }

private:
    mutable std::mutex mutex_;
    std::optional<Clock::time_point> finishedAt_;
};

// The self-test's blocker waits for the measurement to have stamped its start.
struct SelfTestGate {
    std::mutex mutex;
    std::condition_variable condition;
    bool open = false;
};

std::string oneDecimal(double ms) { return fmt::format("{:.1f}", ms); }

} // namespace

bool MainActorWatchdog::SampleThrottle::fire(Clock::time_point now) {
    if (lastFired && now - *lastFired < cooldown) return false;
    lastFired = now;
    return true;
}

bool MainActorWatchdog::start() {
    static std::atomic<bool> armed{false};
    if (!SelectionPerf::enabled() || armed.exchange(true)) return false;
    const bool selfTest = core::UserDefaults::standard().boolOr("Quillon.watchdogSelfTest", false);
    // Lives, and watches, until the process ends.
    static auto* instance = new MainActorWatchdog(defaultSamplesFolder(), selfTest);
    (void)instance;
    return true;
}

MainActorWatchdog::MainActorWatchdog(std::filesystem::path samplesFolder, bool selfTest)
    : samplesFolder_(std::move(samplesFolder)), selfTest_(selfTest) {
    MainThreadSampler::install();
    core::log::info("[watchdog] armed \u2014 poll {}ms, late {:.0f}ms, stall {:.0f}ms, samples \u2192 {}",
                    pollInterval.count(), lateThresholdMs, stallThresholdMs, samplesFolder_.string());
    thread_ = std::jthread([this](std::stop_token stop) {
        if (selfTest_) runSelfTest();
        loop(stop);
    });
}

MainActorWatchdog::~MainActorWatchdog() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

std::filesystem::path MainActorWatchdog::defaultSamplesFolder() { return core::AppPaths::logs() / "stalls"; }

std::string MainActorWatchdog::sampleFileName(double latenessMs, std::chrono::system_clock::time_point date) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return fmt::format("stall-{}-{}ms.txt", stamp, std::llround(latenessMs));
}

double MainActorWatchdog::measureLatenessMs(const std::function<void()>& onStamp) {
    const auto start = Clock::now();
    if (onStamp) onStamp();
    auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    if (postToMain([ran] { ran->set_value(); })) done.wait();
    return millisecondsBetween(start, Clock::now());
}

void MainActorWatchdog::runSelfTest() {
    auto gate = std::make_shared<SelfTestGate>();
    postToMain([gate] {
        {
            std::unique_lock lock(gate->mutex);
            gate->condition.wait_for(lock, selfTestGateTimeout, [&] { return gate->open; });
        }
        std::this_thread::sleep_for(selfTestBlock);
    });
    const double observed = measureLatenessMs([gate] {
        {
            std::lock_guard lock(gate->mutex);
            gate->open = true;
        }
        gate->condition.notify_all();
    });
    core::log::info("[watchdog] SELFTEST {} \u2014 injected {}ms, observed {}ms",
                    observed >= selfTestPassMarkMs ? "PASS" : "FAIL", selfTestBlock.count(), oneDecimal(observed));
}

void MainActorWatchdog::loop(std::stop_token stop) {
    SampleThrottle throttle;
    std::shared_ptr<InFlightProbe> probe;
    bool stallOpen = false;
    std::mutex sleepMutex;
    std::condition_variable_any sleeper;
    while (!stop.stop_requested()) {
        if (!probe) {
            probe = std::make_shared<InFlightProbe>();
            InFlightProbe::send(probe);
        }
        const auto now = Clock::now();
        const auto finishedAt = probe->finishedAt();
        const double lateness = millisecondsBetween(probe->start, finishedAt.value_or(now));
        if (lateness >= lateThresholdMs) {
            stallOpen = true;
            core::log::warning("[watchdog] main actor {} ({}) \u2014 {}ms behind",
                               lateness >= stallThresholdMs ? "stalled" : "late",
                               finishedAt ? "let go" : "still held", oneDecimal(lateness));
        } else if (stallOpen) {
            stallOpen = false;
            core::log::info("[watchdog] main actor recovered \u2014 {}ms", oneDecimal(lateness));
        }
        if (finishedAt) {
            probe.reset();
        } else if (lateness >= stallThresholdMs && throttle.fire(Clock::now())) {
            captureSample(lateness);
        }
        std::unique_lock lock(sleepMutex);
        sleeper.wait_for(lock, stop, pollInterval, [] { return false; });
    }
}

void MainActorWatchdog::captureSample(double latenessMs) {
    const auto file = samplesFolder_ / sampleFileName(latenessMs, std::chrono::system_clock::now());
    std::error_code error;
    std::filesystem::create_directories(samplesFolder_, error);
    if (error) {
        core::log::error("[watchdog] sample FAILED: {}", error.message());
        return;
    }

    // Repeated samples over the sample duration, identical stacks counted together.
    constexpr auto every = std::chrono::milliseconds(100);
    std::map<std::vector<void*>, int> stacks;
    int taken = 0, asked = 0;
    const auto end = Clock::now() + sampleDuration;
    while (Clock::now() < end) {
        ++asked;
        auto frames = MainThreadSampler::sample(std::chrono::milliseconds(500));
        if (!frames.empty()) {
            ++stacks[std::move(frames)];
            ++taken;
        }
        std::this_thread::sleep_for(every);
    }
    std::vector<std::pair<int, const std::vector<void*>*>> byCount;
    for (const auto& [frames, count] : stacks) byCount.emplace_back(count, &frames);
    std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    std::ofstream out(file);
    out << fmt::format("Main thread of pid {}: {} of {} samples over {} s, main thread {:.1f} ms behind\n\n",
                       ::getpid(), taken, asked, sampleDuration.count(), latenessMs);
    for (const auto& [count, frames] : byCount) {
        out << fmt::format("Thread {} \"main-thread\": {} of {} samples\n", ::getpid(), count, taken);
        for (const auto& line : MainThreadSampler::symbolize(*frames)) out << "    " << line << '\n';
        out << '\n';
    }
    out.close();
    if (!out) {
        core::log::error("[watchdog] sample FAILED: could not write {}", file.string());
        return;
    }
    const int status = taken > 0 ? 0 : 1;
    core::log::info("[watchdog] sample written (status {}) \u2192 {} \u2014 read the block under Thread ... "
                    "\"main-thread\"",
                    status, file.string());
}

} // namespace quillon::app
