#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillon::core {

// The session marker and the launch verdict drawn from it; pure, no file access.
struct SessionSentinel {
    // The marker a running session leaves in the diagnostics folder.
    struct Info {
        std::string version;
        std::chrono::system_clock::time_point launchedAt;
        std::int32_t pid = 0;
        bool operator==(const Info&) const = default;

        // {"launchedAt":"…Z","pid":N,"version":"…"}: compact, sorted keys, no trailing newline; empty when
        // the record cannot be encoded.
        std::string encoded() const;
        // All three keys with their types and a whole-second UTC date; nothing otherwise.
        static std::optional<Info> decode(std::string_view data);
    };

    // A marker was left by a session that no longer runs; absent when it did not decode.
    struct Crashed {
        std::optional<Info> previous;
        bool operator==(const Crashed&) const = default;
    };
    // The marker belongs to another instance running now.
    struct Concurrent {
        Info peer;
        bool operator==(const Concurrent&) const = default;
    };
    // No marker.
    struct Clean {
        bool operator==(const Clean&) const = default;
    };
    using LaunchVerdict = std::variant<Crashed, Concurrent, Clean>;

    static LaunchVerdict verdict(const std::optional<std::string>& markerData,
                                 const std::function<bool(const Info&)>& isPeerAlive);

    static std::string crashDescription(const std::optional<Info>& info);
    static std::string concurrentDescription(const Info& info);
};

} // namespace quillon::core
