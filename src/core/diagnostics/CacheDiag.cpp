#include "core/diagnostics/CacheDiag.h"

#include <fmt/format.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace quillon::core {
namespace {

// -1 none, 0 off, 1 on.
std::atomic<int> overrideState{-1};

std::string fields(std::string_view kind, std::string_view path, const CacheDiag::Identity& row,
                   const CacheDiag::Identity& now, DerivativeCompletionMismatch mismatch,
                   std::optional<bool> artifactExists) {
    const std::string_view exists = !artifactExists ? "unknown" : *artifactExists ? "true" : "false";
    return fmt::format("{} mismatch={} path={} row(size={} mtime={:.9f} params={}) now(size={} mtime={:.9f} "
                       "params={}) artifact_exists={}",
                       kind, toString(mismatch), path, row.size, row.mtime, row.params, now.size, now.mtime,
                       now.params, exists);
}

} // namespace

void CacheDiag::setEnabledOverride(std::optional<bool> enabled) {
    overrideState.store(enabled ? (*enabled ? 1 : 0) : -1);
}

std::optional<bool> CacheDiag::enabledOverride() {
    const int state = overrideState.load();
    if (state < 0) return std::nullopt;
    return state == 1;
}

bool CacheDiag::isEnabled() {
    if (auto forced = enabledOverride()) return *forced;
    const char* value = std::getenv("QUILLON_CACHE_DIAG");
    return value && std::string_view(value) == "1";
}

bool CacheDiag::emit(std::string_view line) {
    if (!isEnabled()) return false;
    std::string bytes(line);
    bytes += '\n';
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string CacheDiag::regenDespiteRowLine(std::string_view kind, std::string_view path, const Identity& row,
                                           const Identity& now, DerivativeCompletionMismatch mismatch,
                                           std::optional<bool> artifactExists) {
    return "CACHE-DIAG REGEN-DESPITE-ROW kind=" + fields(kind, path, row, now, mismatch, artifactExists);
}

std::string CacheDiag::staleRowDroppedLine(std::string_view kind, std::string_view path, const Identity& row,
                                           const Identity& now, DerivativeCompletionMismatch mismatch,
                                           std::optional<bool> artifactExists) {
    return "CACHE-DIAG IDENTITY-DRIFT-ROW-DROPPED kind=" + fields(kind, path, row, now, mismatch, artifactExists);
}

std::string CacheDiag::artifactMissingDroppedLine(std::string_view kind, std::string_view path,
                                                  std::string_view artifactFilename) {
    return fmt::format("[cache-diag] ARTIFACT-MISSING-ROW-DROPPED kind={} artifact={} path={}", kind,
                       artifactFilename, path);
}

} // namespace quillon::core
