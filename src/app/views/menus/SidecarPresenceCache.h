#pragma once

#include <QObject>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace quillon::app {

// Whether each clip's XMP sidecar exists, probed once in the background and remembered for the life of
// the process. Main thread only.
class SidecarPresenceCache : public QObject {
    Q_OBJECT

public:
    static constexpr double probeTimeoutSeconds = 6.0;

    explicit SidecarPresenceCache(QObject* parent = nullptr) : QObject(parent) {}

    static SidecarPresenceCache& shared();

    // The stored answer for a path key; none until a probe completed.
    std::optional<bool> verdict(const std::string& key) const;
    bool isProbing(const std::string& key) const { return inFlight_.contains(key); }
    // Starts a probe of the media's XMP sidecar unless one runs for the key. A probe that times out
    // stores nothing, so the next call probes again.
    void probe(const std::filesystem::path& media, const std::string& key);

signals:
    void answered(const std::string& key);

private:
    std::map<std::string, bool> verdicts_;
    std::set<std::string> inFlight_;
};

} // namespace quillon::app
