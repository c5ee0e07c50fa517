#include "app/views/main/MainWindowSheets.h"

#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelPrompts.h"
#include "app/shell/RideraziScrimBackground.h"
#include "app/views/main/MainWindowNotices.h"
#include "app/views/main/NoticeCard.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <type_traits>

namespace quillon::app {

namespace {

using Choice = core::LogFormatGate::Choice;

bool holds(bool value) { return value; }
template <class T> bool holds(const std::optional<T>& value) { return value.has_value(); }
// The value of a request that asks for nothing.
constexpr bool noRequest(bool) { return false; }
template <class T> constexpr std::nullopt_t noRequest(const std::optional<T>&) { return std::nullopt; }

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

} // namespace

MainWindowSheets::MainWindowSheets(LibraryViewModel& library, MainWindowNotices& notices, QWidget* host)
    : QObject(host), library_(library), notices_(notices), host_(host) {
    bindSheet<bool>(Sheet::duplicateSetup, &LibraryState::showDuplicateSetup, Property::showDuplicateSetup,
                    [this](const bool&) {
                        return makeSheet("duplicateScanSetupView", QStringLiteral("Duplicate Scan"), nullptr, false, true);
                    });
    bindSheet<std::optional<LogFormatGatePrompt>>(
        Sheet::logFormatGate, &LibraryState::logFormatGatePrompt, Property::logFormatGatePrompt,
        [this](const std::optional<LogFormatGatePrompt>& prompt) { return logFormatGateSheet(*prompt); });
    bindSheet<std::optional<std::string>>(
        Sheet::projectBrief, &LibraryState::briefEditorProjectID, Property::briefEditorProjectID,
        [this](const std::optional<std::string>& projectID) {
            // Nothing inside when the project vanished meanwhile.
            const auto& projects = library_.state().projects;
            const auto project = projects.find(*projectID);
            QLabel* name = project == projects.end() ? nullptr : NoticeCard::plainLabel(fromUtf8(project->second.name), nullptr);
            return makeSheet("projectBriefEditorView", QStringLiteral("Project Brief"), name, false, true);
        });
    bindSheet<std::optional<SmartBinEditor>>(
        Sheet::smartBinEditor, &LibraryState::smartBinEditor, Property::smartBinEditor,
        [this](const std::optional<SmartBinEditor>& mode) {
            const bool create = mode->kind == SmartBinEditor::Kind::create;
            return makeSheet("smartBinEditorView", create ? QStringLiteral("New Smart Bin") : QStringLiteral("Edit Smart Bin"),
                             nullptr, false, true);
        });
    bindSheet<std::optional<StoryboardTarget>>(
        Sheet::storyboard, &LibraryState::storyboardTarget, Property::storyboardTarget,
        [this](const std::optional<StoryboardTarget>&) {
            return makeSheet("sequenceStoryboardView", QStringLiteral("Storyboard"), nullptr, false, true);
        });
    bindSheet<std::optional<SubjectReviewState>>(
        Sheet::subjectReview, &LibraryState::subjectReview, Property::subjectReview,
        [this](const std::optional<SubjectReviewState>& review) {
            return makeSheet("subjectReviewSheet", fromUtf8(review->name), nullptr, false, true);
        });
    bindSheet<std::optional<FindSubjectsRequest>>(
        Sheet::findSubjects, &LibraryState::findSubjectsRequest, Property::findSubjectsRequest,
        [this](const std::optional<FindSubjectsRequest>&) {
            return makeSheet("findSubjectsSheet", QStringLiteral("Find Subjects"), nullptr, true, true);
        });
    bindSheet<std::optional<ProjectGatePrompt>>(
        Sheet::projectGate, &LibraryState::projectGatePrompt, Property::projectGatePrompt,
        [this](const std::optional<ProjectGatePrompt>& prompt) { return projectGateSheet(*prompt); });

    connect(&library_, &LibraryViewModel::changed, this, &MainWindowSheets::onChanged);
    // Requests made before the window existed.
    refreshReset();
    for (SheetSlot& slot : sheets_) refreshSheet(slot);
}

MainWindowSheets::~MainWindowSheets() = default;

QString MainWindowSheets::resetTitle(std::size_t count) {
    return QStringLiteral("Reset AI & log metadata on %1 clip%2?").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString MainWindowSheets::resetMessage() {
    return QString::fromUtf8(
        "Clears AI reasoning (and keeps it cleared across relaunches), cloud screen-text, AI & log tags, log fields, "
        "confirmed AND suggested subject links, pending grounded-anchor proposals, and pending presence spans \u2014 in "
        "EVERY index that holds this clip, not just the one currently open. Hand ratings, flags, colors, and notes "
        "stay, and so do the deliberate keeps: transcripts, the on-device OCR cache, and confirmed subject anchors. "
        "Project digest context is not cleared \u2014 re-digest or disable digest priming for pristine A/B runs. "
        "Anything that could not be cleared is counted in the result, never silently.");
}

QString MainWindowSheets::learnTitle() { return QStringLiteral("Learn a Logging Palette from These Files"); }

QString MainWindowSheets::learnMessage(std::size_t shownClips) {
    return QStringLiteral("Reverse-engineers the tagging convention from the %1 files shown into a new logging palette "
                          "(fields, subjects, vocabulary) and makes it active. Edit it afterward in the Logging "
                          "Palette window.")
        .arg(shownClips);
}

QString MainWindowSheets::learnedToastText(const core::LogSelectorProfile& palette) {
    const std::size_t subjects = palette.lookupTables.empty() ? 0 : palette.lookupTables.front().rows.size();
    return QString::fromUtf8("Learned \u201c") + fromUtf8(palette.name) + QString::fromUtf8("\u201d \u2014 ") +
           QString::number(palette.fields.size()) + QStringLiteral(" fields, ") + QString::number(subjects) +
           QStringLiteral(" subjects. It's now active.");
}

template <class T>
void MainWindowSheets::bindSheet(Sheet which, T LibraryState::*member, Property property,
                                 std::function<QDialog*(const T&)> build) {
    SheetSlot& slot = sheets_[static_cast<std::size_t>(which)];
    slot.property = property;
    slot.requested = [this, member] { return holds(library_.state().*member); };
    slot.open = [this, member, property, build = std::move(build), &slot] {
        const T shown = library_.state().*member;
        QDialog* dialog = build(shown);
        slot.stillShown = [this, member, shown] { return library_.state().*member == shown; };
        connect(dialog, &QDialog::finished, this, [this, member, property, shown, &slot, dialog] {
            slot.dialog = nullptr;
            dialog->deleteLater();
            const T& now = library_.state().*member;
            if constexpr (std::is_same_v<T, std::optional<LogFormatGatePrompt>>) {
                // A gate still waiting when its sheet goes away is cancelled, so its caller never waits on;
                // a newer gate is left alone.
                if ((!now || now->id == shown->id) && library_.state().logFormatGateContinuation) {
                    library_.prompts().resolveLogFormatGate(Choice::cancel());
                    return;
                }
            }
            if (holds(now) && now == shown) library_.assign(member, noRequest(now), property);
        });
        return dialog;
    };
}

void MainWindowSheets::onChanged(Property property) {
    if (property == Property::pendingAIResetIDs) refreshReset();
    for (SheetSlot& slot : sheets_)
        if (slot.property == property) refreshSheet(slot);
}

void MainWindowSheets::refreshSheet(SheetSlot& slot) {
    if (slot.dialog && !(slot.requested() && slot.stillShown())) {
        // The request was answered or replaced elsewhere: the sheet goes without clearing anything new.
        QDialog* old = slot.dialog;
        old->done(QDialog::Rejected);
    }
    if (!slot.dialog && slot.requested()) {
        slot.dialog = slot.open();
        slot.dialog->open();
    }
}

void MainWindowSheets::refreshReset() {
    const auto& pending = library_.state().pendingAIResetIDs;
    if (resetDialog_ && pending && *pending == resetShown_) return;
    if (resetDialog_) resetDialog_->done(QDialog::Rejected);
    if (!pending) return;

    resetShown_ = *pending;
    auto* box = new QMessageBox(host_->window());
    box->setObjectName(QStringLiteral("resetConfirmation"));
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(resetTitle(resetShown_.size()));
    box->setInformativeText(resetMessage());
    QPushButton* reset = box->addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
    reset->setObjectName(QStringLiteral("reset"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, reset] {
        const bool confirmed = box->clickedButton() == reset;
        resetDialog_ = nullptr;
        box->deleteLater();
        const std::vector<core::AssetID> shown = std::move(resetShown_);
        // Only the request this dialog showed is answered; a newer one stays for its own dialog.
        const auto& pending = library_.state().pendingAIResetIDs;
        if (!pending || *pending != shown) return;
        library_.assign(&LibraryState::pendingAIResetIDs, std::nullopt, Property::pendingAIResetIDs);
        if (confirmed) library_.prompts().performReset(shown, false);
    });
    resetDialog_ = box;
    box->open();
}

void MainWindowSheets::promptLearn(const QString& name) {
    learnName_ = name;
    showLearnPrompt_ = true;
    if (learnDialog_) return;

    auto* dialog = new QInputDialog(host_->window());
    dialog->setObjectName(QStringLiteral("learnPrompt"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(learnTitle());
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setLabelText(learnMessage(library_.filter().filteredAssets().size()));
    dialog->setTextValue(learnName_);
    dialog->setOkButtonText(QStringLiteral("Learn"));
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    if (auto* field = dialog->findChild<QLineEdit*>()) field->setPlaceholderText(QStringLiteral("Profile name"));
    for (auto* label : dialog->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    connect(dialog, &QInputDialog::textValueChanged, this, [this](const QString& text) { learnName_ = text; });
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        learnDialog_ = nullptr;
        dialog->deleteLater();
        finishLearn(result == QDialog::Accepted);
    });
    learnDialog_ = dialog;
    dialog->open();
}

void MainWindowSheets::finishLearn(bool learn) {
    showLearnPrompt_ = false;
    if (!learn) return;
    const auto id = library_.prompts().learnLogProfile(learnName_.toStdString());
    if (!id) return;
    const auto& palettes = library_.state().logProfiles;
    const auto palette = std::find_if(palettes.begin(), palettes.end(), [&](const auto& p) { return p.id == *id; });
    if (palette != palettes.end()) notices_.setLearnedToast(learnedToastText(*palette));
}

QDialog* MainWindowSheets::makeSheet(const char* objectName, const QString& title, QWidget* content, bool onScrim,
                                     bool closeButton) {
    auto* dialog = new QDialog(host_->window());
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(title);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* surface = onScrim ? new RideraziScrimBackground(dialog) : new QWidget(dialog);
    surface->setObjectName(QStringLiteral("sheetSurface"));
    outer->addWidget(surface);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    QLabel* heading = NoticeCard::plainLabel(title, surface);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    if (content) {
        content->setParent(surface);
        column->addWidget(content, 1);
    }
    if (closeButton) {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, surface);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        column->addWidget(buttons);
    }
    return dialog;
}

QDialog* MainWindowSheets::logFormatGateSheet(const LogFormatGatePrompt& prompt) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    const auto line = [&](const std::string& text, const char* name) {
        QLabel* label = NoticeCard::plainLabel(fromUtf8(text), content);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        column->addWidget(label);
    };
    line(prompt.context, "gateContext");
    line(prompt.detectedSummary, "gateDetectedSummary");
    for (const auto& group : prompt.groups) line(group.label, "gateGroup");
    if (prompt.batchSummary) line(*prompt.batchSummary, "gateBatchSummary");

    // No picks yet: confirming sends an empty map of formats.
    auto* buttons = new QDialogButtonBox(content);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* skip = buttons->addButton(QStringLiteral("Skip These Clips"), QDialogButtonBox::ActionRole);
    skip->setObjectName(QStringLiteral("skip"));
    auto* confirm = buttons->addButton(QStringLiteral("Confirm && Continue"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    column->addWidget(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { library_.prompts().resolveLogFormatGate(Choice::cancel()); });
    connect(skip, &QPushButton::clicked, this, [this] { library_.prompts().resolveLogFormatGate(Choice::skip()); });
    connect(confirm, &QPushButton::clicked, this, [this] { library_.prompts().resolveLogFormatGate(Choice::confirm({})); });
    return makeSheet("logFormatGateSheet", QStringLiteral("Log Format"), content, false, false);
}

QDialog* MainWindowSheets::projectGateSheet(const ProjectGatePrompt& prompt) {
    QLabel* reason = NoticeCard::plainLabel(fromUtf8(prompt.reason), nullptr);
    reason->setObjectName(QStringLiteral("gateReason"));
    reason->setWordWrap(true);
    return makeSheet("projectGateSheet", QStringLiteral("Choose a Project"), reason, true, true);
}

} // namespace quillon::app
