#pragma once

#include "core/diagnostics/DerivativeCompletionMismatch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// One switchable channel of one-line derivative-cache diagnostics on standard error.
struct CacheDiag {
    // A row's or a file's identity as the lines print it.
    struct Identity {
        std::int64_t size = 0;
        double mtime = 0; // seconds
        std::string params;
    };

    // Forces the channel on or off (tests, tools); nothing restores the environment's choice.
    static void setEnabledOverride(std::optional<bool> enabled);
    static std::optional<bool> enabledOverride();
    // The override, else whether "QUILLON_CACHE_DIAG" is exactly "1"; read at every call.
    static bool isEnabled();
    // Writes the line and a line feed to standard error in one write when enabled; whether it did.
    static bool emit(std::string_view line);

    // "CACHE-DIAG REGEN-DESPITE-ROW kind=… mismatch=… path=… row(size=… mtime=… params=…) now(…) artifact_exists=…"
    static std::string regenDespiteRowLine(std::string_view kind, std::string_view path, const Identity& row,
                                           const Identity& now, DerivativeCompletionMismatch mismatch,
                                           std::optional<bool> artifactExists);
    // The same fields after "CACHE-DIAG IDENTITY-DRIFT-ROW-DROPPED kind=".
    static std::string staleRowDroppedLine(std::string_view kind, std::string_view path, const Identity& row,
                                           const Identity& now, DerivativeCompletionMismatch mismatch,
                                           std::optional<bool> artifactExists);
    // "[cache-diag] ARTIFACT-MISSING-ROW-DROPPED kind=… artifact=… path=…"
    static std::string artifactMissingDroppedLine(std::string_view kind, std::string_view path,
                                                  std::string_view artifactFilename);
};

} // namespace quillon::core
