#include "app/views/grid/GridCellNameBlock.h"

#include <filesystem>

namespace quillon::app {

GridCellNameBlock GridCellNameBlock::of(const LibraryState& state, const core::MediaAsset& asset) {
    const core::AssetID& id = asset.id();
    const QString fileName = QString::fromStdString(std::filesystem::path(asset.urlText()).filename().string());
    QString name = fileName;
    if (const auto clip = state.virtualClipByID.find(id); clip != state.virtualClipByID.end() && clip->second.name)
        name = QString::fromStdString(*clip->second.name);

    if (state.showLoggedNames) {
        if (const auto logged = state.displayNameByAssetID.find(id); logged != state.displayNameByAssetID.end()) {
            const QString display = QString::fromStdString(logged->second);
            return {display, fileName, display + QLatin1Char('\n') + fileName};
        }
    }
    if (id.isVirtual()) return {name, fileName, name};
    return {name, {}, {}};
}

} // namespace quillon::app
