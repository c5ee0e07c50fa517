#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace quillon::app {

// Measures from its own thread how late the main thread is in running an empty piece of work, logs
// "[watchdog]" lines when it falls behind, and while a long stall is still in progress writes a call-stack
// sample of the main thread under the stall samples folder. Live only while selection timing is on.
class MainActorWatchdog {
public:
    static constexpr std::chrono::milliseconds pollInterval{250};
    static constexpr double lateThresholdMs = 500;
    static constexpr double stallThresholdMs = 3000;
    static constexpr std::chrono::seconds sampleCooldown{30};
    static constexpr std::chrono::seconds sampleDuration{2};
    static constexpr std::chrono::milliseconds selfTestBlock{600};
    static constexpr double selfTestPassMarkMs = 300;
    static constexpr std::chrono::seconds selfTestGateTimeout{5};

    // At most one sample per cooldown.
    struct SampleThrottle {
        std::optional<std::chrono::steady_clock::time_point> lastFired;
        std::chrono::steady_clock::duration cooldown = sampleCooldown;
        // True, and remembers `now`, when no sample was taken or the last lies a cooldown or more before `now`.
        bool fire(std::chrono::steady_clock::time_point now);
    };

    // Main thread: arms the process's watchdog once, when selection timing is on; true only on the call that
    // armed it. Runs the self-test first when "Quillon.watchdogSelfTest" is set.
    static bool start();

    // Main thread: a watchdog writing samples into `samplesFolder`, its loop running until it is destroyed.
    explicit MainActorWatchdog(std::filesystem::path samplesFolder, bool selfTest = false);
    ~MainActorWatchdog();
    MainActorWatchdog(const MainActorWatchdog&) = delete;
    MainActorWatchdog& operator=(const MainActorWatchdog&) = delete;

    // Milliseconds from a start stamp until an empty piece of work has run on the main thread. Not on the
    // main thread (it waits for it).
    static double measureLatenessMs(const std::function<void()>& onStamp = {});
    // Blocks the main thread for the self-test's 600 ms and logs whether the measurement saw it.
    static void runSelfTest();
    // One sample of the main thread's stack, taken over two seconds, into a new file of the samples folder.
    void captureSample(double latenessMs);

    // $XDG_STATE_HOME/Quillon/Logs/stalls.
    static std::filesystem::path defaultSamplesFolder();
    // "stall-yyyyMMdd-HHmmss-<ms>ms.txt" in local time, the lateness rounded half away from zero.
    static std::string sampleFileName(double latenessMs, std::chrono::system_clock::time_point date);

private:
    void loop(std::stop_token stop);

    std::filesystem::path samplesFolder_;
    bool selfTest_;
    std::jthread thread_;
};

} // namespace quillon::app
