#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quillon::core {

// The derivatives a shared-storage server holds for the clips of its volumes, and the way back to it
// for proxies made here. Calls block (they may reach the server) and come from worker threads, so an
// implementation is thread-safe.
class KeelsonModel {
public:
    virtual ~KeelsonModel() = default;

    // The proxy kind to use for a clip: "proxy" or "audio_proxy".
    virtual std::string preferredProxyKind(const std::filesystem::path& url) = 0;
    // The ready derivative of that kind on the shared storage, or nothing; `counting` counts the request.
    virtual std::optional<std::filesystem::path> readyBlobURL(const std::filesystem::path& url,
                                                              const std::string& kind, bool counting) = 0;
    // The codecs list of that derivative, or nothing.
    virtual std::optional<std::string> proxyCodecString(const std::filesystem::path& url, const std::string& kind) = 0;
    // Derivative kind to the producer that made it, or nothing.
    virtual std::optional<std::map<std::string, std::string>> derivativeProducers(const std::filesystem::path& url) = 0;
    // Offers a proxy made on this machine to the shared storage.
    virtual void offerProxyContribution(const std::filesystem::path& source, const std::filesystem::path& proxy) = 0;
};

} // namespace quillon::core
