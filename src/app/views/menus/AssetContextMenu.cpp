#include "app/views/menus/AssetContextMenu.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelEditorial.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/FileReveal.h"
#include "app/shell/PlatformWords.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/menus/OpenWithApps.h"
#include "app/views/menus/SidecarPresenceCache.h"
#include "core/library/ContextMenuScope.h"
#include "core/media/LogFormat.h"
#include "core/palette/ShortcutText.h"
#include "core/platform/PathKey.h"
#include "core/platform/UserDefaults.h"
#include "sidecar/files/SidecarPaths.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <functional>

namespace quillon::app {

namespace {

using core::AssetID;
using core::MediaKind;
using Verdict = LibraryViewModelEditorial::EditorialVerdict;

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Titles are shown as written: "&" is not a mnemonic.
QString shown(const QString& title) {
    return QString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString countSuffix(std::size_t n) {
    return n < 2 ? QString() : QStringLiteral(" (%1 clips)").arg(n);
}

bool isVisual(MediaKind kind) {
    return kind == MediaKind::video || kind == MediaKind::image || kind == MediaKind::rawImage;
}

class Builder {
public:
    Builder(const core::MediaAsset& asset, LibraryViewModel& model, QMenu& menu)
        : asset_(asset), model_(model), menu_(menu) {}

    void build() {
        const MediaKind kind = asset_.kind();
        openSection();
        menu_.addSeparator();
        if (kind != MediaKind::sidecar && kind != MediaKind::unknown) {
            aiSection();
            menu_.addSeparator();
        }
        multicamStackSection();
        keystoneVerbSection();
        if (kind == MediaKind::video) {
            logSection();
            menu_.addSeparator();
        }
        if (kind != MediaKind::sidecar) {
            moveSection();
            menu_.addSeparator();
            projectSection();
            menu_.addSeparator();
        }
        revealSection();
        menu_.addSeparator();
        loggingSection();
        menu_.addSeparator();
        tagsSection();
        menu_.addSeparator();
        clipboardSection();
        menu_.addSeparator();
        sidecarSection();
    }

private:
    std::vector<AssetID> targets() const {
        const auto order = model_.selection().filteredAssetIDs();
        return core::ContextMenuScope::targets(asset_.id(), model_.state().selectedAssets, order);
    }

    static QAction* add(QMenu& menu, const QString& title, std::function<void()> action,
                        std::string_view symbol = {}) {
        QAction* item = menu.addAction(shown(title));
        if (!symbol.empty()) item->setIcon(SymbolIcons::icon(symbol));
        if (action) QObject::connect(item, &QAction::triggered, &menu, std::move(action));
        else item->setEnabled(false);
        return item;
    }
    // A line of text, or a command whose operation the library does not offer: shown, not choosable.
    static QAction* line(QMenu& menu, const QString& text, std::string_view symbol = {}) {
        return add(menu, text, nullptr, symbol);
    }
    static QMenu* submenu(QMenu& menu, const QString& title, const QString& help = {}) {
        QMenu* sub = menu.addMenu(shown(title));
        sub->setToolTipsVisible(true);
        if (!help.isEmpty()) sub->menuAction()->setToolTip(help);
        return sub;
    }

    void openSection() {
        const auto url = asset_.url();
        add(menu_, QObject::tr("Open"), [url] { FileReveal::open(url); });
        QMenu* with = submenu(menu_, QObject::tr("Open With…"));
        const auto candidates = OpenWithApps::candidates(url);
        if (candidates.empty()) {
            line(*with, QObject::tr("No registered apps"));
            return;
        }
        for (const auto& entry : candidates)
            add(*with, (q(entry.displayName)), [url, id = entry.appID] { OpenWithApps::open(url, id); });
        with->addSeparator();
        QWidget* owner = menu_.parentWidget();
        add(*with, QObject::tr("Other…"), [url, owner] {
            const QString chosen = QFileDialog::getOpenFileName(
                owner, QString(), QString::fromStdString(OpenWithApps::applicationsFolder().string()),
                QObject::tr("Applications (*.desktop)"));
            if (!chosen.isEmpty()) OpenWithApps::open(url, QFileInfo(chosen).fileName().toStdString());
        });
    }

    void aiSection() {
        const auto ids = targets();
        const MediaKind kind = asset_.kind();
        LibraryViewModel* model = &model_;
        if (ids.size() < 2) {
            if (isVisual(kind)) line(menu_, QObject::tr("Run OCR"));
            if (kind == MediaKind::video || kind == MediaKind::audio) line(menu_, QObject::tr("Run Transcription"));
            if (isVisual(kind)) {
                line(menu_, QObject::tr("Find Similar Clips"));
                add(menu_, QObject::tr("Find Subjects…"), [model, id = asset_.id()] {
                    requestFindSubjects(*model, {id});
                });
            }
        } else {
            line(menu_, AssetContextMenu::countTitle(QObject::tr("Run OCR"), ids.size()));
            line(menu_, AssetContextMenu::countTitle(QObject::tr("Run Transcription"), ids.size()));
            add(menu_, AssetContextMenu::countTitle(QObject::tr("Find Subjects in Selection…"), ids.size()),
                [model, ids] { requestFindSubjects(*model, ids); });
        }
        subClipSection();
        menu_.addSeparator();
        add(menu_, AssetContextMenu::countTitle(QObject::tr("Reset AI & Log Metadata"), ids.size()),
            [this] { requestReset(&LibraryState::pendingAIResetIDs, LibraryViewModel::Property::pendingAIResetIDs); },
            "arrow.counterclockwise");
        add(menu_, AssetContextMenu::countTitle(QObject::tr("Reset for A/B Test…"), ids.size()),
            [this] { requestReset(&LibraryState::pendingABResetIDs, LibraryViewModel::Property::pendingABResetIDs); },
            "arrow.counterclockwise.circle");
    }

    static void requestFindSubjects(LibraryViewModel& model, std::vector<AssetID> ids) {
        FindSubjectsRequest request{QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), std::move(ids)};
        model.assign(&LibraryState::findSubjectsRequest, std::optional<FindSubjectsRequest>(std::move(request)),
                     LibraryViewModel::Property::findSubjectsRequest);
    }

    void subClipSection() {
        const auto& rows = model_.state().virtualClipByID;
        const auto row = rows.find(asset_.id());
        if (row == rows.end() || !model_.state().assetByID.contains(row->second.parentID)) return;
        menu_.addSeparator();
        const auto name = std::filesystem::path(row->second.parentID.rawValue()).filename().string();
        line(menu_, QObject::tr("Go to Source Clip (") + (q(name)) + QStringLiteral(")"), "arrow.up.left.square");
        line(menu_, QObject::tr("Remove This Sub-Clip Row"), "rectangle.badge.minus");
    }

    void multicamStackSection() {
        if (!model_.services().defaults.boolOr("Quillon.multicamEnabled", false)) return;
        for (const auto& [id, stack] : model_.state().multicamStacksByID) {
            const bool member = std::any_of(stack.members.begin(), stack.members.end(),
                                            [&](const auto& m) { return m.assetID == asset_.id().rawValue(); });
            if (!member) continue;
            line(menu_, QObject::tr("Show Stack (%1 angles)").arg(stack.members.size()));
            line(menu_, QObject::tr("Ungroup Stack…"), "rectangle.split.3x1")
                ->setToolTip(QObject::tr("Break this multicam stack apart. Nothing on disk moves and no clip loses its own "
                                         "metadata — only the solved grouping goes, and aligning these clips again "
                                         "rebuilds it."));
            menu_.addSeparator();
            return;
        }
    }

    void keystoneVerbSection() {
        if (asset_.kind() != MediaKind::video) return;
        const auto& verdicts = model_.state().keystoneVerdictByAsset;
        const auto verdict = verdicts.find(asset_.id());
        if (verdict == verdicts.end() || verdict->second.standing == core::KeystoneStanding::notKeystone) return;
        line(menu_, (q(core::verb(verdict->second.subtype))))
            ->setToolTip(AssetContextMenu::keystoneVerbHelp(verdict->second));
        menu_.addSeparator();
    }

    void logSection() {
        const auto n = targets().size();
        const QString help = QObject::tr("Set how ") +
                             (n < 2 ? QObject::tr("this clip is") : QObject::tr("these %1 clips are").arg(n)) +
                             QObject::tr(" interpreted for display. Runs as a job you can watch and stop in Jobs.");
        QMenu* sub = submenu(menu_, AssetContextMenu::countTitle(QObject::tr("Apply Log Transform"), n), help);
        for (const auto format : core::allLogFormats) {
            if (format == core::LogFormat::linear || format == core::LogFormat::rec709) continue;
            line(*sub, (q(core::displayLabel(format))));
        }
        sub->addSeparator();
        line(*sub, QObject::tr("Not Log (no correction)"));
        line(*sub, QObject::tr("Auto-detect"));
    }

    void moveSection() {
        const auto n = targets().size();
        const bool plural = n >= 2;
        line(menu_, plural ? QObject::tr("Move %1 Clips to New Folder…").arg(n) : QObject::tr("Move to New Folder…"));
        if (model_.state().showingRecycleBin) {
            line(menu_, plural ? QObject::tr("Restore %1 Clips").arg(n) : QObject::tr("Restore"), "arrow.uturn.backward");
            line(menu_, plural ? QObject::tr("Delete %1 Clips Permanently…").arg(n) : QObject::tr("Delete Permanently…"),
                 "trash.slash");
        } else {
            line(menu_,
                 plural ? QObject::tr("Move %1 Clips to Virtual Recycle Bin…").arg(n)
                        : QObject::tr("Move to Virtual Recycle Bin…"),
                 "trash");
        }
    }

    void projectSection() {
        const auto n = targets().size();
        QMenu* projects = submenu(menu_, AssetContextMenu::countTitle(QObject::tr("Add to Project"), n));
        bool any = false;
        for (const auto& [id, project] : model_.state().projects) {
            if (project.deleted) continue;
            line(*projects, (q(project.name)));
            any = true;
        }
        if (any) projects->addSeparator();
        line(*projects, QObject::tr("New Project…"));
        const auto& active = model_.state().activeProjectID;
        if (!active) return;
        const auto project = model_.state().projects.find(*active);
        const bool smart = project != model_.state().projects.end() && !project->second.deleted &&
                           project->second.smartQuery.has_value();
        const QString removal = smart ? QStringLiteral("Remove from Smart Bin") : QStringLiteral("Remove from Project");
        line(menu_, (removal + countSuffix(n)))
            ->setToolTip(smart ? QObject::tr("Pinned clips unpin; clips the query collected are excluded (always out, "
                                             "even while the query matches).")
                               : QObject::tr("Tombstone the membership — the removal travels; no files move."));
        if (n < 2) {
            line(menu_, QObject::tr("Move to Start of Project"));
            line(menu_, QObject::tr("Move to End of Project"));
        }
    }

    void revealSection() {
        const auto url = asset_.url();
        add(menu_, q(PlatformWords::localize("Reveal in Finder")), [url] { FileReveal::reveal(url); });
        add(menu_, QObject::tr("Open Enclosing Folder"), [url] { FileReveal::openEnclosingFolder(url); });
    }

    void loggingSection() {
        const auto ids = targets();
        const auto n = ids.size();
        auto* model = &model_;
        auto set = [model, ids](Verdict verdict) {
            return [model, ids, verdict] {
                model->tasks().start("batchSetEditorial", [model, ids, verdict](std::stop_token stop) {
                    model->editorial().batchSetEditorial(verdict, ids, stop);
                });
            };
        };

        QMenu* rating = submenu(menu_, QObject::tr("Rating") + countSuffix(n));
        for (int stars = 1; stars <= 5; ++stars)
            add(*rating, QString(stars, QChar(0x2605)) + QString(5 - stars, QChar(0x2606)), set(Verdict::rating(stars)));
        rating->addSeparator();
        add(*rating, QObject::tr("Clear Rating"), set(Verdict::rating(std::nullopt)));

        QMenu* color = submenu(menu_, QObject::tr("Color Label") + countSuffix(n));
        for (const char* name : {"Red", "Yellow", "Green", "Blue", "Purple"})
            add(*color, QString::fromLatin1(name), set(Verdict::colorLabel(QString::fromLatin1(name).toLower().toStdString())),
                "circle.fill");
        color->addSeparator();
        add(*color, QObject::tr("Clear Color Label"), set(Verdict::colorLabel(std::nullopt)));

        const auto& flags = model_.state().reviewFlagByAsset;
        const auto found = flags.find(asset_.id());
        const std::optional<std::int64_t> flag =
            found == flags.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
        QMenu* review = submenu(menu_, QObject::tr("Review") + countSuffix(n));
        auto flagItem = [&](const QString& title, std::int64_t value, std::string_view symbol) {
            const bool marked = n < 2 && flag == value;
            std::function<void()> action;
            if (n >= 2) action = set(Verdict::reviewFlag(value));
            else if (!ids.empty())
                action = [model, id = ids.front(), value] {
                    model->tasks().start("toggleReviewFlag",
                                         [model, id, value](std::stop_token) { model->editorial().toggleReviewFlag(value, id); });
                };
            add(*review, marked ? title + QStringLiteral(" \u2713") : title, action, symbol);
        };
        flagItem(QObject::tr("Flag (Pick)"), 1, "flag.fill");
        flagItem(QObject::tr("Reject"), -1, "xmark.bin");
        review->addSeparator();
        add(*review, QObject::tr("Clear Review Flag"), set(Verdict::reviewFlag(std::nullopt)))
            ->setEnabled(n >= 2 || flag.has_value());
    }

    void tagsSection() {
        const auto palette = model_.projects().resolvedPalette(model_.state().activeProjectID);
        const auto presets = AssetContextMenu::commandPresets(palette);
        if (presets.empty()) return;
        QMenu* sub = submenu(menu_, QObject::tr("Apply ") + (q(palette.name)) + QObject::tr(" Tag") +
                                        countSuffix(targets().size()));
        for (const auto& preset : presets) {
            const auto digit = AssetContextMenu::presetDigit(preset.key);
            add(*sub,
                q(core::shortcutText("\u2318" + preset.key)) + QStringLiteral("   ") +
                    q(AssetContextMenu::describe(preset, palette)),
                [model = &model_, digit, id = asset_.id()] {
                    if (digit && *digit >= 1 && *digit <= 9) // only the digits 1 to 9 act
                        model->keyboard().applyProfileCommandDigit(static_cast<int>(*digit), id);
                },
                "tag");
        }
    }

    void clipboardSection() {
        const auto url = asset_.url();
        add(menu_, QObject::tr("Copy File Path"), [url] { QApplication::clipboard()->setText(q(url.string())); });
        add(menu_, QObject::tr("Copy File Name"),
            [url] { QApplication::clipboard()->setText(q(url.filename().string())); });
    }

    void sidecarSection() {
        const auto url = asset_.url();
        auto& cache = SidecarPresenceCache::shared();
        const std::string key = core::PathKey::normalize(url.native());
        const auto verdict = cache.verdict(key);
        if (!verdict) cache.probe(url, key);
        if (verdict.value_or(true))
            add(menu_, QObject::tr("Reveal XMP Sidecar"),
                [url] { FileReveal::reveal(sidecar::SidecarPaths::xmpURL(url)); });
        const auto ids = targets();
        auto* through = &model_.sidecarWriteThrough();
        const QString scope = ids.size() == 1 ? QObject::tr("this file") : QObject::tr("each of these %1 files").arg(ids.size());
        add(menu_, QObject::tr("Re-write Sidecars Now") + countSuffix(ids.size()),
            [through, ids] { through->perform(ids); })
            ->setToolTip(QObject::tr("Write the enabled sidecars (.xmp / .quill.json) next to ") + scope +
                         QObject::tr(". Enable formats in Settings ▸ Sharing & Privacy."));
    }

    void requestReset(std::optional<std::vector<AssetID>> LibraryState::*member, LibraryViewModel::Property property) {
        auto ids = targets();
        if (!ids.empty()) model_.assign(member, std::optional(std::move(ids)), property);
    }

    const core::MediaAsset asset_;
    LibraryViewModel& model_;
    QMenu& menu_;
};

} // namespace

QMenu* AssetContextMenu::build(const core::MediaAsset& asset, LibraryViewModel& model, QWidget* parent) {
    model.selection().noteContextMenuOpened(asset.id());
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    auto* builder = new Builder(asset, model, *menu);
    builder->build();
    QObject::connect(menu, &QObject::destroyed, [builder] { delete builder; });
    return menu;
}

QString AssetContextMenu::countTitle(const QString& single, std::size_t count) {
    if (count < 2) return single;
    const QString ellipsis = QStringLiteral("\u2026");
    if (single.endsWith(ellipsis)) return single.chopped(1) + countSuffix(count) + ellipsis;
    return single + countSuffix(count);
}

std::string AssetContextMenu::describe(const core::KeyBinding& binding, const core::LogSelectorProfile& profile) {
    std::string text;
    for (const auto& action : binding.actions) {
        if (!action.value || action.value->empty()) continue;
        const auto field = profile.field(action.fieldKey);
        if (!text.empty()) text += " \u00b7 ";
        text += (field ? field->label : action.fieldKey) + ": " + *action.value;
    }
    return text.empty() ? "(applies mapped fields)" : text;
}

std::vector<core::KeyBinding> AssetContextMenu::commandPresets(const core::LogSelectorProfile& profile) {
    std::vector<core::KeyBinding> presets;
    for (const auto& binding : profile.bindings)
        if (binding.layer == core::ModifierLayer::command && presetDigit(binding.key)) presets.push_back(binding);
    std::stable_sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return presets;
}

std::optional<std::int64_t> AssetContextMenu::presetDigit(std::string_view key) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
    if (std::to_string(value) != key) return std::nullopt;
    return value;
}

QString AssetContextMenu::keystoneVerbHelp(const core::KeystoneVerdict& verdict) {
    QString sentence;
    switch (verdict.subtype) {
    case core::KeystoneSubtype::editedPackage:
        sentence = QObject::tr(" Runs the local cut pass on this clip — free and offline.");
        break;
    case core::KeystoneSubtype::continuousTake:
    case core::KeystoneSubtype::continuousTakeUnclassified:
        sentence = QObject::tr(" Runs the local framing-change pass — where the operator "
                               "repositioned inside one continuous roll. Free and offline.");
        break;
    case core::KeystoneSubtype::multicamEventItem:
        sentence = QObject::tr(" Focuses the grid on this clip's solved multicam stack.");
        break;
    }
    return QObject::tr("Keystone verdict: ") + q(verdict.evidence) + QStringLiteral(".") + sentence;
}

} // namespace quillon::app
