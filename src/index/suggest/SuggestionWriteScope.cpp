#include "index/suggest/SuggestionWriteScope.h"

#include "index/tables/logging/FieldWrite.h"

namespace quillon::index::SuggestionWriteScope {

std::vector<core::AssetID> targets(sidecar::LogSource source, const core::AssetID& origin,
                                   const std::vector<core::AssetID>& selection) {
    if (source == sidecar::LogSource::ai) return {origin};
    return selection;
}

bool mustStayOnOneClip(const FieldWrite& write) {
    return write.source == sidecar::LogSource::ai;
}

} // namespace quillon::index::SuggestionWriteScope
