#pragma once

#include "core/concurrency/IOLanes.h"

#include <filesystem>
#include <string>
#include <utility>

namespace quillon::sidecar {

// The I/O lanes every sidecar file operation runs on. Their failures have domain "QuillonSidecar.IO" and
// texts "sidecar volume unresponsive: <root>", "sidecar lane congested: <root>" and
// "sidecar volume unreachable: <root>".
struct SidecarIO {
    static constexpr core::IOLanes::Failure::Words failureWords{"QuillonSidecar.IO", "sidecar"};
    static constexpr double defaultOperationTimeout = 15.0;
    static constexpr double defaultUnreachableCooldown = 30.0;

    // The volume key of `url`, shared with the playback health of volumes (no disk access).
    static std::string volumeRoot(const std::filesystem::path& url);

    // 4 lanes, "sidecar-io", 15 s, 30 s.
    static core::IOLanes& shared();

    // Runs `body` on the shared lanes; see IOLanes::run.
    template <class Body> static auto run(core::IOLanes::Op op, const std::filesystem::path& url, Body body) {
        return shared().run(op, url, std::move(body));
    }
};

} // namespace quillon::sidecar
