#include "app/views/grid/GridCellBadges.h"

#include "app/shell/Riderazi.h"
#include "core/timeline/KeystoneVerdict.h"

#include <QStringList>

namespace quillon::app {

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

const QColor kOrange(255, 149, 0);

GridBadge symbolBadge(std::string symbol, int size, QColor foreground, QString tooltip, QString accessible) {
    GridBadge badge;
    badge.symbol = std::move(symbol);
    badge.fontSize = size;
    badge.foreground = foreground;
    badge.background = withAlpha(Qt::black, 0.55);
    badge.tooltip = std::move(tooltip);
    badge.accessibleName = std::move(accessible);
    return badge;
}

} // namespace

bool GridCellBadges::hasUserMetadata(const LibraryState& state, const core::AssetID& id) {
    if (state.loggedAssetIDs.contains(id) || state.reviewFlagByAsset.contains(id) ||
        state.userAnnotatedAssetIDs.contains(id))
        return true;
    const auto rating = state.ratingByAsset.find(id);
    return rating != state.ratingByAsset.end() && rating->second > 0;
}

bool GridCellBadges::multicamStackHasWarning(const core::MulticamStack& stack) {
    for (const auto& member : stack.members)
        if (member.confidence < 0.5 || member.tcDisagreementMs ||
            (member.aiVerdict && core::strengthensWarning(*member.aiVerdict)))
            return true;
    return false;
}

std::string_view GridCellBadges::kindSymbol(core::MediaKind kind) {
    switch (kind) {
    case core::MediaKind::video: return "play.rectangle.fill";
    case core::MediaKind::image: return "photo";
    case core::MediaKind::rawImage: return "camera.aperture";
    case core::MediaKind::audio: return "waveform";
    case core::MediaKind::sidecar: return "doc.text";
    case core::MediaKind::unknown: return "questionmark.square";
    }
    return "questionmark.square";
}

GridCellBadges GridCellBadges::of(const LibraryState& state, const core::MediaAsset& asset, const Context& context) {
    GridCellBadges badges;
    const core::AssetID& id = asset.id();

    if (context.jerseyContextActive) {
        if (const auto row = state.topJerseyByAsset.find(id); row != state.topJerseyByAsset.end()) {
            GridBadge jersey;
            jersey.text = QStringLiteral("#%1").arg(row->second.number);
            jersey.fontSize = 11;
            jersey.foreground = Qt::white;
            jersey.background = withAlpha(Qt::black, 0.70);
            jersey.shape = GridBadge::Shape::capsule;
            badges.jersey = std::move(jersey);
        }
    }

    if (state.offlineAssetIDs.contains(id))
        badges.status.push_back(symbolBadge(
            "externaldrive.badge.xmark", 9, kOrange,
            QStringLiteral("Offline — this clip's volume isn't reachable right now. Cached thumbnails still "
                           "show; playback and AI actions resume when the volume returns."),
            QStringLiteral("Offline — volume unreachable")));
    if (state.pendingSubjectAssetIDs.contains(id))
        badges.status.push_back(symbolBadge(
            "person.crop.circle.badge.questionmark", 10, Riderazi::teal3(),
            QStringLiteral("Pending match for the focused subject — marquee-select, then right-click to "
                           "Confirm or Reject"),
            QStringLiteral("Pending subject match — confirm or reject")));
    if (state.suggestedPendingIDs.contains(id))
        badges.status.push_back(
            symbolBadge("sparkles", 10, Riderazi::flare(),
                        QStringLiteral("AI suggested tags — review in Log & Rename (⏎ accepts in the card)"),
                        QStringLiteral("AI suggestions pending review")));
    if (hasUserMetadata(state, id))
        badges.status.push_back(
            symbolBadge("tag.fill", 9, Qt::white,
                        QStringLiteral("Has your metadata — log fields, tags, notes, rating, or a flag"),
                        QStringLiteral("Has user metadata")));
    if (context.projectNames && !context.projectNames->empty()) {
        const auto& names = *context.projectNames;
        GridBadge projects = symbolBadge("rectangle.stack.fill", 9, Qt::white, {}, {});
        projects.background = withAlpha(Riderazi::teal3(), 0.85);
        projects.shape = GridBadge::Shape::capsule;
        if (names.size() == 1) {
            const QString name = QString::fromStdString(names.front());
            projects.tooltip = QStringLiteral("In project “") + name + QStringLiteral("”");
            projects.accessibleName = QStringLiteral("In project ") + name;
        } else {
            QStringList list;
            for (const auto& name : names)
                list << QString::fromStdString(name);
            projects.text = QString::number(names.size());
            projects.tooltip = QStringLiteral("In %1 projects: ").arg(names.size()) + list.join(QStringLiteral(", "));
            projects.accessibleName = QStringLiteral("In %1 projects").arg(names.size());
        }
        badges.status.push_back(std::move(projects));
    }
    if (context.multicamEnabled && context.stack) {
        const bool warning = multicamStackHasWarning(*context.stack);
        const auto count = static_cast<qsizetype>(context.stack->members.size());
        GridBadge multicam = symbolBadge("rectangle.on.rectangle.angled", 9, Qt::white, {}, {});
        multicam.text = QString::number(count);
        multicam.shape = GridBadge::Shape::capsule;
        multicam.background = warning ? withAlpha(kOrange, 0.85) : withAlpha(Qt::black, 0.55);
        multicam.tooltip =
            QStringLiteral("Multicam stack — %1").arg(count) +
            (warning ? QStringLiteral(" angles. One or more angles have a low-confidence alignment or a "
                                      "timecode/audio disagreement — click to review.")
                     : QStringLiteral(" angles. Click to view them together."));
        multicam.accessibleName = QStringLiteral("Multicam stack, %1 angles").arg(count) +
                                  (warning ? QStringLiteral(", needs review") : QString());
        multicam.multicamStackID = context.stack->id;
        badges.status.push_back(std::move(multicam));
    }
    if (const auto verdict = state.keystoneVerdictByAsset.find(id);
        verdict != state.keystoneVerdictByAsset.end() && core::showsBadge(verdict->second.standing)) {
        const auto& v = verdict->second;
        const QString evidence = QString::fromStdString(v.evidence);
        GridBadge keystone = symbolBadge("scissors", 9, Qt::white, {}, {});
        keystone.shape = GridBadge::Shape::capsule;
        if (v.cutCount >= 1) keystone.text = QString::number(v.cutCount);
        keystone.tooltip = QStringLiteral("Keystone clip — ") + evidence + QStringLiteral(". ") +
                           QString::fromUtf8(core::verb(v.subtype)) + QStringLiteral(" to break it into scenes.");
        keystone.accessibleName = QStringLiteral("Keystone clip, ") + evidence;
        badges.status.push_back(std::move(keystone));
    }

    if (context.thumbnailLoaded)
        badges.kind = symbolBadge(std::string(kindSymbol(asset.kind())), 10, Qt::white, {}, {});
    return badges;
}

} // namespace quillon::app
