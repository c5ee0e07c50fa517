#pragma once

#include "core/common/AssetID.h"
#include "core/media/MediaAsset.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/rename/RenameContext.h"
#include "core/subjects/Entity.h"
#include "index/tables/logging/FieldValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon::index {

class Database;

// Fills rename contexts from a volume's index: each clip's confirmed log values, title, user tags,
// stored AI action fragment and subjects. A failed read is recorded in IndexReadHealth under a site
// beginning "renameContext." and its fallback used; nothing throws. A stop request ends the work before
// the next clip.
class RenameContextResolver {
public:
    RenameContextResolver() = delete;

    // One context per clip, keyed by the clip's location text; a clip listed twice keeps its last.
    static std::map<std::string, core::RenameContext> hydrate(const std::vector<core::MediaAsset>& assets,
                                                              const core::LogSelectorProfile& profile, Database& db,
                                                              std::stop_token stop = {});
    // The context of one clip from its values, the palette's fields visited in order. Pure.
    static core::RenameContext context(const core::MediaAsset& asset, const std::map<std::string, FieldValue>& values,
                                       const core::LogSelectorProfile& profile, std::optional<core::UnixTime> modDate,
                                       std::int64_t index, std::optional<std::string> title,
                                       std::vector<std::string> nativeTags);
    // The display name of each clip that has one, composed with the palette's display-name template.
    static std::unordered_map<core::AssetID, std::string>
    composedDisplayNames(const std::vector<core::MediaAsset>& assets, const core::LogSelectorProfile& profile,
                         Database& db, std::stop_token stop = {});

private:
    static core::RenameContext applyScopedNaming(core::RenameContext context, const core::MediaAsset& asset,
                                                 const core::LogSelectorProfile& profile, Database& db,
                                                 const std::vector<std::string>& subjectFieldKeys,
                                                 const std::vector<core::Entity>& cast);
};

} // namespace quillon::index
