#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::app {

// What the browse area shows about the open roots.
struct LoadState {
    enum class Kind { empty, loading, loaded, error };
    Kind kind = Kind::empty;
    std::int64_t count = 0; // loaded
    std::string message;    // error

    static LoadState empty() { return {}; }
    static LoadState loading() { return {Kind::loading, 0, {}}; }
    static LoadState loaded(std::int64_t count) { return {Kind::loaded, count, {}}; }
    static LoadState error(std::string message) { return {Kind::error, 0, std::move(message)}; }
    bool operator==(const LoadState&) const = default;
};

// Milestones of an index-first open, for an optional observer.
struct IndexFirstEvent {
    enum class Kind { rowsPainted, decorationsSeated, walkStarted };
    Kind kind = Kind::walkStarted;
    std::int64_t rows = 0;    // rowsPainted
    std::int64_t ratings = 0; // decorationsSeated
    std::int64_t flags = 0;
    std::int64_t logged = 0;

    static IndexFirstEvent rowsPainted(std::int64_t n) { return {Kind::rowsPainted, n, 0, 0, 0}; }
    static IndexFirstEvent decorationsSeated(std::int64_t ratings, std::int64_t flags, std::int64_t logged) {
        return {Kind::decorationsSeated, 0, ratings, flags, logged};
    }
    static IndexFirstEvent walkStarted() { return {}; }
    bool operator==(const IndexFirstEvent&) const = default;
};

// Why the selection was last written; views treat automatic writes differently from the user's.
enum class SelectionWriteReason {
    command,
    clearedByNavigation,
    autoSeedOnLoad,
    vanishedDuringScan,
    click,
    keyboardNavigation
};

// Where clips on shared storage play from, stored by case name.
enum class ProxyPlaybackMode { preferProxy, disableProxies };

inline std::string_view toString(ProxyPlaybackMode mode) {
    return mode == ProxyPlaybackMode::disableProxies ? "disableProxies" : "preferProxy";
}
// "disableProxies" and the older "bestQuality" are `disableProxies`; any other text is `preferProxy`.
inline ProxyPlaybackMode proxyPlaybackModeFromPersisted(std::string_view text) {
    return text == "disableProxies" || text == "bestQuality" ? ProxyPlaybackMode::disableProxies
                                                             : ProxyPlaybackMode::preferProxy;
}

// Where a click on a grid cell's picture starts the clip, stored by case name.
enum class GridClickSeek { hovered, start, fixedPercent };

inline std::string_view toString(GridClickSeek seek) {
    switch (seek) {
    case GridClickSeek::hovered: return "hovered";
    case GridClickSeek::start: return "start";
    case GridClickSeek::fixedPercent: return "fixedPercent";
    }
    return "hovered";
}
inline std::optional<GridClickSeek> gridClickSeekFromString(std::string_view text) {
    for (auto seek : {GridClickSeek::hovered, GridClickSeek::start, GridClickSeek::fixedPercent}) {
        if (toString(seek) == text) return seek;
    }
    return std::nullopt;
}

} // namespace quillon::app
