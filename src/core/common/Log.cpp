#include "core/common/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace quillon::core::log {
namespace {

std::mutex observerMutex;
Observer observer;

spdlog::logger& logger() {
    static std::shared_ptr<spdlog::logger> instance = [] {
        auto l = spdlog::stderr_color_mt("quillon");
        l->set_pattern("%Y-%m-%d %H:%M:%S.%e %^%l%$ %v");
        l->set_level(spdlog::level::debug);
        return l;
    }();
    return *instance;
}

spdlog::level::level_enum toSpd(Level level) {
    switch (level) {
    case Level::debug: return spdlog::level::debug;
    case Level::info: return spdlog::level::info;
    case Level::warning: return spdlog::level::warn;
    case Level::error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

} // namespace

void write(Level level, std::string_view line) {
    logger().log(toSpd(level), "{}", line);
    Observer copy;
    {
        std::lock_guard lock(observerMutex);
        copy = observer;
    }
    if (copy) copy(level, line);
}

Observer setObserver(Observer next) {
    std::lock_guard lock(observerMutex);
    return std::exchange(observer, std::move(next));
}

} // namespace quillon::core::log
