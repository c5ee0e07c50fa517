#pragma once

#include "app/library/LibraryState.h"
#include "core/media/MediaAsset.h"
#include "core/media/MediaKind.h"
#include "core/multicam/MulticamStack.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

// One status mark drawn over a grid cell's picture.
struct GridBadge {
    enum class Shape { circle, capsule };
    std::string symbol; // empty for a text-only badge
    QString text;       // a count or the jersey number, after the symbol
    int fontSize = 9;
    QColor foreground;
    QColor background;
    Shape shape = Shape::circle;
    QString tooltip;        // plain text; empty for none
    QString accessibleName; // empty for none
    std::optional<std::string> multicamStackID; // a click shows this stack
};

// Which badges a clip's cell shows and how, from the library state alone: membership tests and map
// look-ups, cheap enough for every visible cell at every redraw.
class GridCellBadges {
public:
    struct Context {
        bool thumbnailLoaded = false;
        bool multicamEnabled = false;
        bool jerseyContextActive = false;
        const core::MulticamStack* stack = nullptr;           // the clip's multicam stack
        const std::vector<std::string>* projectNames = nullptr; // projects holding the clip
    };

    // Top leading.
    std::optional<GridBadge> jersey;
    // Bottom leading, in the order offline, pending subject, suggestion, user metadata, projects,
    // multicam stack, keystone; only those that show.
    std::vector<GridBadge> status;
    // Bottom trailing, once the thumbnail is loaded.
    std::optional<GridBadge> kind;

    static GridCellBadges of(const LibraryState& state, const core::MediaAsset& asset, const Context& context);

    // Logged fields, a review flag, a rating above 0 or other user annotations.
    static bool hasUserMetadata(const LibraryState& state, const core::AssetID& id);
    // An angle aligned with confidence below 0.5, a timecode disagreement or a doubtful AI verdict.
    static bool multicamStackHasWarning(const core::MulticamStack& stack);
    static std::string_view kindSymbol(core::MediaKind kind);
};

} // namespace quillon::app
