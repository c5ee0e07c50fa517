#pragma once

#include <fmt/core.h>

#include <functional>
#include <string>
#include <string_view>

// The system log: one line per message, many starting with a bracketed tag such as "[scan]".
namespace quillon::core::log {

enum class Level { debug, info, warning, error };

void write(Level level, std::string_view line);

template <class... A> void debug(fmt::format_string<A...> f, A&&... a) {
    write(Level::debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void info(fmt::format_string<A...> f, A&&... a) {
    write(Level::info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void warning(fmt::format_string<A...> f, A&&... a) {
    write(Level::warning, fmt::format(f, std::forward<A>(a)...));
}
template <class... A> void error(fmt::format_string<A...> f, A&&... a) {
    write(Level::error, fmt::format(f, std::forward<A>(a)...));
}

// Receives every line besides the normal sinks, for tests that check what was logged. Pass an empty
// function to remove it. Returns the previous observer.
using Observer = std::function<void(Level, std::string_view)>;
Observer setObserver(Observer observer);

} // namespace quillon::core::log
