#pragma once

#include "core/common/AssetID.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// The unattended selection benchmark: once the grid shows clips, selects its first video clips one
// after another with a fixed dwell, then ends the process (0 after a run, 70 when there was nothing
// to select). The timings come from the selection timing probe.
class SelectionSelfTest : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds firstClipsWait{60'000};
        std::chrono::milliseconds pollInterval{200};
        std::chrono::milliseconds beforeFirst{2000};
        std::chrono::milliseconds beforeExit{300};
    };

    SelectionSelfTest(LibraryViewModel& library, std::int64_t count, QObject* parent = nullptr);

    // "QUILLON_SELFTEST_SELECT": absent or empty is off; a decimal integer is that count raised to 1;
    // any other text is 5.
    static std::optional<std::int64_t> countFromEnvironment(const char* value);
    // "QUILLON_SELFTEST_DWELL_MS" as read: a decimal integer, else 4000.
    static std::int64_t dwellFromEnvironment(const char* value);

    // Ends the process; the default flushes nothing further and calls _exit. Runs after the launch
    // sentinel was cleared and the clean shutdown recorded.
    std::function<void(int status)> exitProcess;
    std::function<void()> markCleanShutdown;
    void setTiming(Timing timing) { timing_ = timing; }

    void start();

private:
    void poll();
    void selectNext();
    void finish(int status);

    LibraryViewModel& library_;
    std::int64_t count_;
    Timing timing_;
    std::chrono::steady_clock::time_point deadline_;
    std::vector<core::AssetID> candidates_;
    std::size_t next_ = 0;
    std::int64_t dwellMs_ = 4000;
};

} // namespace quillon::app
