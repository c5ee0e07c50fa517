#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillon::index {

// The compare-and-swap rewrite of a clip's JSON sidecar: its limits, digest and report.
namespace SidecarWriteCAS {

// The most merge rounds one write performs.
inline constexpr int maxAttempts = 4;

// What one write did.
struct Outcome {
    int attempts = 0;           // merge rounds: 1 to 4 after a JSON write, 0 when none was asked for
    int mismatches = 0;         // verify reads that found the file changed; attempts - 1 after a write
    std::string retainedDigest; // digest of the bytes read at the start, "absent" for no file
    std::string writtenDigest;  // digest of the bytes written
    bool operator==(const Outcome&) const = default;
};

// XXH3-64 of the bytes as 16 lower-case hexadecimal digits; "absent" for no bytes.
std::string digest(const std::optional<std::string>& bytes);

// Called with the sidecar's path and the current round just before each round's verify read (or
// before the write when there was no file). Process-wide; nothing but tests sets it.
using RaceWindowHook = std::function<void(const std::filesystem::path& url, int attempts)>;
void setRaceWindowHookForTesting(RaceWindowHook hook);
// A copy of the hook taken under its lock (empty when unset).
RaceWindowHook raceWindowHookForTesting();

} // namespace SidecarWriteCAS

} // namespace quillon::index
