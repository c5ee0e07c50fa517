#include "core/projects/ProjectPresenceSummary.h"

#include <fmt/format.h>

#include <vector>

namespace quillon::core {

void ProjectPresenceSummary::add(BinPresence presence) {
    switch (presence) {
    case BinPresence::present:
        ++present;
        break;
    case BinPresence::missing:
    case BinPresence::purged:
        ++missing;
        break;
    case BinPresence::volumeOffline:
        ++volumeOffline;
        break;
    case BinPresence::unknown:
        ++unknown;
        break;
    }
}

std::string ProjectPresenceSummary::headerLabel() const {
    std::vector<std::string> parts;
    if (volumeOffline > 0) parts.push_back(fmt::format("{} on a drive that isn't connected", volumeOffline));
    if (unknown > 0) parts.push_back(fmt::format("{} didn't answer", unknown));
    if (missing > 0) parts.push_back(fmt::format("{} missing", missing));
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += " \u00B7 ";
        out += part;
    }
    return out;
}

} // namespace quillon::core
