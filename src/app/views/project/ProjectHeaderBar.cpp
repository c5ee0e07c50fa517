#include "app/views/project/ProjectHeaderBar.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelProjectSync.h"
#include "app/library/LibraryViewModelProjects.h"
#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/project/ProjectChip.h"
#include "app/views/project/ProjectDigestChip.h"
#include "core/platform/PathKey.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace quillon::app {

namespace {

using Look = ProjectChip::Look;
using Property = LibraryViewModel::Property;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}
QString plural(std::int64_t n, const char* noun) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(noun) + (n == 1 ? "" : "s");
}
QColor orange() {
    return QColor(255, 149, 0);
}
QColor red() {
    return QColor(255, 59, 48);
}
Look secondaryLook(double opacity = 0.12) {
    return {ProjectChip::secondary(), opacity, ProjectChip::secondary()};
}
Look tintedLook(const QColor& colour, double opacity = 0.18) {
    return {colour, opacity, colour};
}
Look flareLook(double opacity = 0.12) {
    return {Riderazi::flare(), opacity, ProjectChip::secondary()};
}

QWidget* spinner(QWidget* parent) {
    auto* busy = new QProgressBar(parent);
    busy->setObjectName("spinner");
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(12, 12);
    return busy;
}

// A chip made of a leading widget and a label, in one capsule.
QWidget* pair(QWidget* parent, const char* name, QWidget* lead, QLabel* text, const Look& look, const QString& tooltip) {
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    lead->setParent(box);
    text->setParent(box);
    layout->addWidget(lead);
    layout->addWidget(text);
    box->setToolTip(ProjectChip::plainTooltip(tooltip));
    (void)look;
    return box;
}

const char* engineName(const std::string& raw) {
    if (raw == "local") return "Local";
    if (raw == "ownAPI") return "Your API";
    if (raw == "surge") return "Surge";
    return nullptr;
}

} // namespace

ProjectHeaderBar::ProjectHeaderBar(LibraryViewModel& library, QWidget* parent) : QWidget(parent), library_(library) {
    setObjectName("projectHeaderBar");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Rebuilt once per turn of the event loop however many members changed, never inside a click.
    connect(&library_, &LibraryViewModel::changed, this, [this](Property) {
        if (rebuildPending_) return;
        rebuildPending_ = true;
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    rebuild();
}

void ProjectHeaderBar::rebuild() {
    rebuildPending_ = false;
    if (digestChip_) digestChip_->setParent(this); // kept across rebuilds while it shows the same digest
    if (row_) {
        row_->hide();
        row_->deleteLater();
    }
    row_ = nullptr;
    layout_ = nullptr;
    const auto& state = library_.state();
    auto& projects = library_.projects();
    const core::ClipProject* project = state.activeProjectID ? projects.project(*state.activeProjectID) : nullptr;
    if (!project) {
        delete digestChip_;
        hide();
        return;
    }
    const std::string id = project->id;
    row_ = new QWidget(this);
    row_->setObjectName("row");
    row_->setAutoFillBackground(true);
    QPalette palette = row_->palette();
    palette.setColor(QPalette::Window, Riderazi::material());
    row_->setPalette(palette);
    row_->setStyleSheet(QStringLiteral("#row { border-bottom: 1px solid rgba(255,255,255,0.12); }"));
    layout()->addWidget(row_);
    layout_ = new QHBoxLayout(row_);
    layout_->setContentsMargins(12, 6, 12, 6);
    layout_->setSpacing(8);

    const bool smart = project->isSmartBin();
    const bool hasParent = project->parentID.has_value();
    const core::ClipProject* parentProject = hasParent ? projects.project(*project->parentID) : nullptr;

    auto* icon = new QLabel(row_);
    icon->setObjectName("icon");
    const char* symbol = smart ? "folder.fill.badge.gearshape" : hasParent ? "folder.fill" : "rectangle.stack.fill";
    icon->setProperty("symbol", symbol);
    icon->setPixmap(SymbolIcons::icon(symbol).pixmap(16, 16));
    layout_->addWidget(icon);

    auto* name = new QLabel(row_);
    name->setObjectName("name");
    name->setTextFormat(Qt::PlainText);
    name->setText(q(project->name));
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    layout_->addWidget(name);

    if (parentProject) {
        const QString parentName = q(parentProject->name);
        auto* chip = ProjectChip::button(row_, "parentChip", "in " + parentName, "arrow.turn.left.up", secondaryLook(),
                                         QString::fromUtf8("This bin is nested under \u201c") + parentName +
                                             QString::fromUtf8("\u201d \u2014 click to open the parent project."));
        const std::string parentID = *project->parentID;
        connect(chip, &QPushButton::clicked, this, [this, parentID] { library_.projects().openProject(parentID); });
        layout_->addWidget(chip);
    }

    std::int64_t ownCount = 0;
    if (smart) {
        const auto hit = state.smartBinCounts.find(id);
        ownCount = hit != state.smartBinCounts.end() ? hit->second : std::int64_t(project->livePins().size());
    } else {
        ownCount = std::int64_t(project->liveMembers().size());
    }
    addCount(*project, ownCount);
    addRollup(id);

    if (smart) {
        QString tip = QStringLiteral("This smart bin's saved query");
        if (project->smartScope) tip += QString::fromUtf8(" \u00b7 scoped to ") + q(*project->smartScope);
        tip += QString::fromUtf8(" \u2014 click to edit. Smart bins evaluate live on each machine, so counts can "
                                 "differ where the library's files differ.");
        auto* chip = ProjectChip::button(row_, "queryChip", q(*project->smartQuery), "magnifyingglass", flareLook(), tip);
        chip->setMaximumWidth(320);
        connect(chip, &QPushButton::clicked, this, [this, id] {
            library_.assign(&LibraryState::smartBinEditor, std::optional<SmartBinEditor>(SmartBinEditor::edit(id)),
                            Property::smartBinEditor);
        });
        layout_->addWidget(chip);
        if (const auto pins = project->livePins(); !pins.empty())
            layout_->addWidget(ProjectChip::label(row_, "pinnedChip", QString::number(pins.size()) + " pinned", secondaryLook(),
                                                  QString::fromUtf8("Clips pinned into this bin (dragged / added by hand) \u2014 "
                                                                    "always shown first, even when the query stops matching them.")));
    }

    addRecallAndPresence(id, projects.projectUnresolvedCount(id));
    addOrigin(id);

    if (const std::int64_t cast = projects.activeProjectCastCount(); cast >= 1) {
        auto* chip = ProjectChip::button(row_, "castChip", QString::number(cast), "person.2.crop.square.stack", secondaryLook(),
                                         plural(cast, "subject") +
                                             QString::fromUtf8(" in this project's cast \u2014 shown in the Subjects rail. Mark "
                                                               "a subject on a paused frame, or add one from your library."));
        chip->setEnabled(true);
        chip->setFocusPolicy(Qt::NoFocus);
        layout_->addWidget(chip);
    }
    addPalette(id);
    if (project->brief && project->brief->deliverableType && !project->brief->deliverableType->empty())
        layout_->addWidget(ProjectChip::label(row_, "briefChip", q(*project->brief->deliverableType), secondaryLook(),
                                              "Deliverable type from the project brief"));
    addEngine(*project);
    addDigest(*project);

    layout_->addStretch(1);
    layout_->addSpacing(8);
    auto* leaveButton = new QToolButton(row_);
    leaveButton->setObjectName("leaveButton");
    leaveButton->setAutoRaise(true);
    leaveButton->setIcon(SymbolIcons::icon("xmark.circle.fill"));
    leaveButton->setToolTip(ProjectChip::plainTooltip("Leave the project view (back to folder browsing)"));
    connect(leaveButton, &QToolButton::clicked, this, &ProjectHeaderBar::leave);
    layout_->addWidget(leaveButton);
    show();
}

void ProjectHeaderBar::addCount(const core::ClipProject& project, std::int64_t ownCount) {
    const auto coSelected = library_.projects().coSelectedProjects();
    if (coSelected.empty()) {
        auto* count = new QLabel(row_);
        count->setObjectName("count");
        count->setTextFormat(Qt::PlainText);
        count->setText(plural(ownCount, "clip"));
        count->setStyleSheet(QStringLiteral("color: %1;").arg(ProjectChip::secondary().name()));
        layout_->addWidget(count);
        return;
    }
    const auto shown = std::int64_t(library_.filter().filteredAssets().size());
    const QString open = QString::fromUtf8("\u201c"), close = QString::fromUtf8("\u201d");
    QStringList names;
    for (const auto& other : coSelected) names << open + q(other.name) + close;
    const QString active = open + q(project.name) + close;
    const QString tip = "Showing the combined contents of " + active + " and " + names.join(", ") +
                        QString::fromUtf8(" \u2014 a clip in two of them appears once. ") + active +
                        " is still the active project: its cast and palette are what's in effect, and it is what a "
                        "logged field is filed under. Click to go back to just it.";
    auto* button = ProjectChip::button(row_, "coSelection",
                                       plural(shown, "clip") + QString::fromUtf8(" \u00b7 ") +
                                           plural(std::int64_t(coSelected.size()), "more bin"),
                                       "square.on.square", {Riderazi::flare(), 0.12, Riderazi::flare()}, tip);
    connect(button, &QPushButton::clicked, this, [this] { library_.projects().clearCoSelectedProjects(); });
    layout_->addWidget(button);
}

void ProjectHeaderBar::addRollup(const std::string& projectID) {
    const core::ProjectRollup rollup = library_.projects().projectRollup(projectID);
    if (rollup.binCount < 1) return;
    const bool approximate = rollup.summedBins > 0 || rollup.uncountedBins > 0;
    Look look = secondaryLook();
    if (approximate) look.foreground = orange();
    layout_->addWidget(ProjectChip::label(row_, "rollupChip",
                                          QString::fromUtf8("\u03a3") + q(rollup.badge()) + " in " + plural(rollup.binCount, "bin"),
                                          look, q(rollup.help())));
}

void ProjectHeaderBar::addRecallAndPresence(const std::string& projectID, std::int64_t unresolved) {
    const auto& recall = library_.state().projectRecall;
    const bool ours = recall && recall->projectID == projectID;
    using Phase = ProjectRecallStatus::Phase;
    if (ours)
        if (const auto text = recall->headerLabel()) {
            QString tip;
            switch (recall->phase) {
            case Phase::working:
                tip = QString::fromUtf8("Looking for this project's clips \u2014 its members are being matched against each "
                                        "drive's index, then checked on disk. Nothing is missing yet.");
                break;
            case Phase::settled:
                tip = recall->memberCount < 1
                          ? QStringLiteral("This project has no clips in it. Its bins, if it has any, hold their own.")
                          : QStringLiteral("The search finished and none of these clips could be located on this Mac. The "
                                           "chips beside this say what happened to each one; the project still holds them, "
                                           "and they come back wherever the files are present.");
                break;
            case Phase::abandoned:
                tip = QStringLiteral("The search for this project's clips was interrupted before it finished, so nothing is "
                                     "known about them either way. Open the project again to retry.");
                break;
            }
            const bool working = recall->phase == Phase::working;
            const Look look = working ? secondaryLook(0.14) : tintedLook(orange());
            auto* label = ProjectChip::label(row_, "recallText", q(*text), look);
            if (working) {
                layout_->addWidget(pair(row_, "recallChip", spinner(row_), label, look, tip));
            } else {
                label->setObjectName("recallChip");
                label->setToolTip(ProjectChip::plainTooltip(tip));
                layout_->addWidget(label);
            }
        }
    const core::ProjectPresenceSummary presence = library_.projects().projectPresenceSummary(projectID);
    if (presence.missing >= 1)
        layout_->addWidget(ProjectChip::label(row_, "missingChip", QString::number(presence.missing) + " missing", tintedLook(red()),
                                              QString::fromUtf8("The drive is connected and these files are not where the project "
                                                                "says they are \u2014 something outside Quillon moved or deleted them.")));
    if (presence.volumeOffline >= 1)
        layout_->addWidget(ProjectChip::label(row_, "notConnectedChip", QString::number(presence.volumeOffline) + " not connected",
                                              tintedLook(orange()),
                                              QString::fromUtf8("These members live on a drive that isn't plugged in. Nothing is lost "
                                                                "\u2014 they come back with the drive, and the project keeps them either way.")));
    const bool recallAllows = !ours || (recall->phase != Phase::working && recall->phase != Phase::abandoned);
    if (presence.unknown >= 1 && recallAllows)
        layout_->addWidget(ProjectChip::label(row_, "noAnswerChip", QString::number(presence.unknown) + " didn't answer",
                                              secondaryLook(0.14),
                                              QString::fromUtf8("The check for these files timed out \u2014 a wedged network share, usually. "
                                                                "We observed silence, not an absence, so nothing is being claimed about them.")));
    if (unresolved >= 1 && presence.missing + presence.volumeOffline + presence.unknown == 0)
        layout_->addWidget(ProjectChip::label(row_, "offlineChip", QString::number(unresolved) + " offline", tintedLook(orange()),
                                              "Members whose file isn't in this library right now (another volume, moved, or not "
                                              "yet scanned). They still travel with the project and resolve where the file is present."));
}

void ProjectHeaderBar::addOrigin(const std::string& projectID) {
    auto& projects = library_.projects();
    if (projects.projectOriginIsLoaded(projectID)) return;
    const auto badge = projects.projectOriginBadge(projectID);
    if (!badge) return;
    const auto origin = projects.projectOriginURL(projectID);
    const bool silent = origin && library_.state().offlineProjectRootPaths.contains(core::pathKey(*origin));
    const QString label = q(*badge);
    const QString open = QString::fromUtf8("\u201c"), close = QString::fromUtf8("\u201d");
    auto* button = new QPushButton(row_);
    button->setObjectName("originButton");
    button->setText(ProjectChip::verbatimTitle("Open its library (" + label + ")"));
    button->setIcon(SymbolIcons::icon("externaldrive.badge.plus"));
    button->setEnabled(!silent);
    button->setToolTip(ProjectChip::plainTooltip(
        silent ? "This project lives on " + open + label + close + ", which isn't answering right now."
               : "This project lives on " + open + label + close +
                     QString::fromUtf8(". Add that root to the browse set so every member loads \u2014 clips already copied "
                                       "into this library resolve either way.")));
    connect(button, &QPushButton::clicked, this, [this, projectID] { library_.projects().openProjectLibrary(projectID); });
    layout_->addWidget(button);
}

void ProjectHeaderBar::addPalette(const std::string& projectID) {
    auto& projects = library_.projects();
    const auto name = projects.activeProjectPaletteName();
    const QString paletteName = name ? q(*name) : QString();
    const QString open = QString::fromUtf8("\u201c"), close = QString::fromUtf8("\u201d");
    QString text = "No palette \u2014 attach";
    QString tip;
    Look look{ProjectChip::secondary(), 0.10, ProjectChip::secondary(), ProjectChip::Outline::dashed};
    if (projects.activeProjectHasOwnPalette()) {
        tip = QString::fromUtf8("This project's own logging palette \u2014 ") + open + paletteName + close +
              ". Tap to replace it (attach a different copy or fork a new one); edits stay local to the project.";
        if (name) {
            text = paletteName;
            look = flareLook();
        }
    } else if (projects.activeProjectPaletteIsInherited()) {
        const auto source = projects.activeProjectPaletteSourceName();
        tip = "Inherited from " + open + (source ? q(*source) : QString()) + close + QString::fromUtf8(" \u2014 ") + open +
              paletteName + close + ". Tap to attach an OWN palette to this bin instead; edits then stay local to it.";
        if (name) {
            text = paletteName + QString::fromUtf8(" \u00b7 inherited");
            look = {Riderazi::flare(), 0.06, ProjectChip::secondary(), ProjectChip::Outline::solid};
        }
    } else {
        tip = QString::fromUtf8("This project has no palette of its own \u2014 logging uses the global template ") + open +
              paletteName + close + ". Tap to attach a project-local copy you can edit freely.";
    }
    auto* chip = ProjectChip::button(row_, "paletteChip", text, "tag", look, tip);
    if (look.fill == Riderazi::flare()) chip->setMaximumWidth(200);
    const QString id = q(projectID);
    connect(chip, &QPushButton::clicked, this, [this, id] { emit paletteChoiceRequested(id); });
    layout_->addWidget(chip);
}

void ProjectHeaderBar::addEngine(const core::ClipProject& project) {
    if (!project.preferredEngineFamily) return;
    const char* family = engineName(*project.preferredEngineFamily);
    if (!family) return;
    const QString name = QString::fromUtf8(family);
    auto* chip = new QToolButton(row_);
    chip->setObjectName("engineChip");
    chip->setText(name + QString::fromUtf8(" \u00b7 remembered"));
    chip->setIcon(SymbolIcons::icon("arrow.triangle.2.circlepath"));
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setPopupMode(QToolButton::InstantPopup);
    chip->setAutoRaise(true);
    const QColor flare = Riderazi::flare();
    chip->setStyleSheet(QStringLiteral("QToolButton { background: rgba(%1,%2,%3,0.12); color: %4; border: none; border-radius: 8px; "
                                       "padding: 2px 6px; } QToolButton::menu-indicator { image: none; width: 0; }")
                            .arg(flare.red())
                            .arg(flare.green())
                            .arg(flare.blue())
                            .arg(ProjectChip::secondary().name()));
    chip->setToolTip(ProjectChip::plainTooltip(QString::fromUtf8("This project always runs Prepare/Surge through \u201c") + name +
                                               QString::fromUtf8("\u201d without asking. Click to forget and be asked again next time.")));
    auto* menu = new QMenu(chip);
    QAction* forget = menu->addAction("Ask again next time");
    forget->setObjectName("askAgain");
    connect(forget, &QAction::triggered, this, [this] {
        const auto& active = library_.state().activeProjectID;
        if (!active) return;
        library_.projects().mutateProject(*active, true, [](core::ClipProject& p) { p.preferredEngineFamily.reset(); });
    });
    chip->setMenu(menu);
    layout_->addWidget(chip);
}

void ProjectHeaderBar::addDigest(const core::ClipProject& project) {
    const auto& running = library_.state().projectDigestRunningID;
    if (running && *running == project.id) {
        delete digestChip_;
        auto* busy = new QLabel("Digesting\u2026", row_);
        busy->setStyleSheet(QStringLiteral("color: %1; padding: 2px 6px;").arg(ProjectChip::secondary().name()));
        layout_->addWidget(pair(row_, "digestRunning", spinner(row_), busy, {},
                                QString::fromUtf8("The project digest is running \u2014 one text-only model call over the "
                                                  "clips' stored AI summaries.")));
        return;
    }
    if (!project.brief || !project.brief->aiDigest) {
        delete digestChip_;
        return;
    }
    if (!digestChip_ || digestChip_->projectID() != project.id || !(digestChip_->digest() == *project.brief->aiDigest)) {
        delete digestChip_;
        digestChip_ = new ProjectDigestChip(library_, *project.brief->aiDigest, project.id, row_);
    }
    digestChip_->setParent(row_);
    layout_->addWidget(digestChip_);
    digestChip_->show();
}

void ProjectHeaderBar::leave() {
    library_.projectSync().flushPendingProjectWrites();
    library_.assign(&LibraryState::activeProjectID, std::optional<std::string>(), Property::activeProjectID);
    library_.filter().invalidateFilter("_activeProjectID");
    ++library_.mutableState().projectRecallToken;
    library_.assign(&LibraryState::projectRecall, std::optional<ProjectRecallStatus>(), Property::projectRecall);
}

} // namespace quillon::app
