#pragma once

#include <string>
#include <vector>

namespace quillon::app {

// The launch lines "PROBE-ALIVE ..." naming the diagnostic probes live in this process (selection timing on).
class ProbeRoster {
public:
    struct Probe {
        std::string id;
        std::string detail;
        bool operator==(const Probe&) const = default;
    };

    static std::vector<Probe> activeProbes(bool selfTestEnabled);
    static std::vector<std::string> lines(const std::vector<Probe>& probes, const std::string& version,
                                          const std::string& sha);
    // Logs the roster when selection timing is on; the number of lines written. (Not `emit`: a Qt keyword.)
    static int emitRoster();
};

} // namespace quillon::app
