#pragma once

#include "core/diagnostics/RollingJournal.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

namespace quillon::app {

// Hands lines to a rolling journal without waiting for the file: push() queues and returns, one drain on
// a worker writes every queued line in push order. Lines still queued when the process ends are lost.
class JournalPump {
public:
    JournalPump(std::filesystem::path file, int lineCap);
    ~JournalPump(); // waits for a running drain
    JournalPump(const JournalPump&) = delete;
    JournalPump& operator=(const JournalPump&) = delete;

    void push(std::string line);
    core::RollingJournal& journal() { return journal_; }

private:
    void drain();

    core::RollingJournal journal_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::string> pending_;
    bool draining_ = false;
};

} // namespace quillon::app
