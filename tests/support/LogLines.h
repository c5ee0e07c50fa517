#pragma once

#include "core/common/Log.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::test {

// Collects every line logged, from any thread, while it lives.
class LogLines {
public:
    LogLines() {
        previous_ = core::log::setObserver([this](core::log::Level, std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogLines() { core::log::setObserver(previous_); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // The lines that start with `prefix`, in order.
    std::vector<std::string> starting(std::string_view prefix) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& line : lines_)
            if (std::string_view(line).substr(0, prefix.size()) == prefix) out.push_back(line);
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    core::log::Observer previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace quillon::test
