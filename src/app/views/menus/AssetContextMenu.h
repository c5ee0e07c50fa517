#pragma once

#include "core/media/MediaAsset.h"
#include "core/palette/KeyBinding.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/timeline/KeystoneVerdict.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMenu;
class QWidget;

namespace quillon::app {

class LibraryViewModel;

// The per-clip context menu of the grid and the preview pane. Building it notes the opening on the
// model (a right-click on an unselected clip selects it alone); commands act on the clicked clip or,
// for a right-click inside a multi-clip selection, on the selection in grid order.
class AssetContextMenu {
public:
    AssetContextMenu() = delete;

    // The whole menu for the clicked clip, owned by `parent`; the caller shows it.
    static QMenu* build(const core::MediaAsset& asset, LibraryViewModel& model, QWidget* parent = nullptr);

    // `single` for fewer than two clips, else with " (N clips)" (before a trailing "…").
    static QString countTitle(const QString& single, std::size_t count);
    // A palette binding's values on one line: "Scene: 12 · Take: 3", or "(applies mapped fields)".
    static std::string describe(const core::KeyBinding& binding, const core::LogSelectorProfile& profile);
    // The palette's command-layer bindings on number keys, in key text order.
    static std::vector<core::KeyBinding> commandPresets(const core::LogSelectorProfile& profile);
    // The number a preset key stands for; none unless the key is the number's plain decimal form.
    static std::optional<std::int64_t> presetDigit(std::string_view key);
    // The keystone item's help: the verdict's evidence and what the action runs.
    static QString keystoneVerbHelp(const core::KeystoneVerdict& verdict);
};

} // namespace quillon::app
