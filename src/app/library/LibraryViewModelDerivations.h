#pragma once

#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"
#include "core/media/DerivativeOrigin.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::app {

class LibraryViewModel;

// Derivatives of the open clips: the playback proxy the shared storage already holds, where each
// derivative came from, and the proxy edges recorded in the index.
class LibraryViewModelDerivations {
public:
    // The producer named for a server-made derivative when the server names none.
    static constexpr std::string_view kFarmProducer = "linux-farm";

    explicit LibraryViewModelDerivations(LibraryViewModel& model) : model_(model) {}

    // Blocks; any thread. The ready, decodable proxy of `url` on the shared storage, or nothing (proxies
    // switched off, no shared storage, none ready, a codec the player cannot decode). A proxy taken is
    // recorded as a farm derivative and as a derivation edge.
    std::optional<std::filesystem::path> preferredPlaybackProxy(const std::filesystem::path& url);

    // Main thread. Record in the primary index, in a task of their own, that `proxy` is a proxy of
    // `source`, then advance derivationsRevision whether the write succeeded or not. Nothing is recorded
    // while no index is open. The farm edge travels with the media and names the server's producer of
    // `kind`; the local edge stays on this machine, names "ffmpeg", and first offers the proxy to the
    // shared storage.
    LibraryTasks::Handle recordFarmProxyEdge(const std::filesystem::path& source, const std::filesystem::path& proxy,
                                             const std::string& kind);
    LibraryTasks::Handle recordLocalProxyEdge(const std::filesystem::path& source, const std::filesystem::path& proxy);

    // Main thread. Notes where the clip's derivative of `kind` came from and advances derivationsRevision.
    void recordProvenance(const core::AssetID& id, const std::string& kind, core::DerivativeOrigin origin);

private:
    LibraryTasks::Handle recordProxyEdge(const std::filesystem::path& source, const std::filesystem::path& proxy,
                                         std::optional<std::string> farmKind);

    LibraryViewModel& model_;
};

} // namespace quillon::app
