#pragma once

#include "core/media/KSAssertion.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

    // Assertions. A server without them answers as these defaults do: none available, none held, none
    // accepted.
    // Whether the clip lies on a shared-storage volume whose server supports assertions.
    virtual bool assertionsAvailable(const std::filesystem::path& /*url*/) { return false; }
    // The assertions the server holds for the clip, in the server's order; empty when it has none or
    // cannot be asked.
    virtual std::vector<KSAssertion> assertions(const std::filesystem::path& /*url*/) { return {}; }
    // Posts an assertion about the clip (no value clears it); true when the server accepted it. (Named
    // so because `assert` is the standard macro.)
    virtual bool postAssertion(const std::string& /*namespace_*/, const std::string& /*key*/,
                               const std::optional<KSAssertionValue>& /*value*/,
                               const std::filesystem::path& /*url*/) {
        return false;
    }
};

} // namespace quillon::core
