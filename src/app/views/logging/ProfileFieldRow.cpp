#include "app/views/logging/ProfileFieldRow.h"

#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/logging/FieldChip.h"
#include "app/views/logging/FieldControl.h"
#include "app/views/logging/FieldControlValues.h"
#include "app/views/logging/SubjectFieldControl.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillon::app {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

bool hasOptionChips(core::FieldKind kind) {
    return kind == core::FieldKind::select || kind == core::FieldKind::multiSelect;
}

QPushButton* linkButton(QWidget* parent, const char* name, const QString& title, const QString& help, std::function<void()> run) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(help);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(Riderazi::flare().name()));
    FieldChip::setCaption(button, 0.8);
    QObject::connect(button, &QPushButton::clicked, button, [run = std::move(run)] {
        if (run) run();
    });
    return button;
}

} // namespace

ProfileFieldRow::ProfileFieldRow(QWidget* parent, Inputs inputs) : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName("fieldRow");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* label = new QLabel(qs(inputs_.def.label), this);
    label->setObjectName("fieldLabel");
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Riderazi::muted().name()));
    column->addWidget(label);

    FieldControl::Context context{inputs_.def, [this](const index::FieldValue& value) { write(value); }, nullptr};
    if (inputs_.def.kind == core::FieldKind::subject) {
        control_ = new SubjectFieldControl(this, std::move(context),
                                           {inputs_.subjectSuggest, inputs_.confirmedSubjectNames, inputs_.onSubjectUnlink,
                                            inputs_.subjectDisplayOrder});
    } else {
        if (inputs_.onAddOption && hasOptionChips(inputs_.def.kind)) context.addOptionChip = makeAddOptionChip();
        control_ = FieldControl::make(this, std::move(context));
    }
    control_->setObjectName("fieldControl");
    column->addWidget(control_);

    suggestionArea_ = new FieldSuggestionArea(this, inputs_.def.label, inputs_.def.kind,
                                              {inputs_.onAccept, inputs_.onReject, inputs_.onAcceptEdited, inputs_.onAcceptOne,
                                               inputs_.onRejectOne},
                                              inputs_.subjectDisplayOrder);
    column->addWidget(suggestionArea_);

    setValue(inputs_.value);
    setSuggestion(inputs_.suggestion);
    setReviewFocused(inputs_.isReviewFocused);
    setExamplePromptName(inputs_.examplePromptName);
}

ProfileFieldRow::~ProfileFieldRow() = default;

void ProfileFieldRow::write(const index::FieldValue& value) const {
    if (inputs_.onWrite) inputs_.onWrite(value);
}

void ProfileFieldRow::setValue(const index::FieldValue& value) {
    inputs_.value = value;
    control_->setValue(value);
}

void ProfileFieldRow::setSuggestion(const std::optional<index::LogSuggestion>& suggestion) {
    inputs_.suggestion = suggestion;
    if (suggestion) suggestionArea_->setSuggestion(*suggestion);
    suggestionArea_->setVisible(suggestion.has_value());
}

void ProfileFieldRow::setReviewFocused(bool focused) {
    inputs_.isReviewFocused = focused;
    suggestionArea_->setReviewFocused(focused);
}

void ProfileFieldRow::setExamplePromptName(const std::optional<std::string>& name) {
    inputs_.examplePromptName = name;
    FieldChip::discard(examplePrompt_);
    examplePrompt_ = nullptr;
    if (!name) return;
    examplePrompt_ = makeExamplePrompt(*name);
    layout()->addWidget(examplePrompt_);
}

QFrame* ProfileFieldRow::makeExamplePrompt(const std::string& name) {
    const QColor indigo(75, 0, 130);
    auto* prompt = new QFrame(this);
    prompt->setObjectName("examplePrompt");
    prompt->setStyleSheet(QStringLiteral("#examplePrompt { background: %1; border: 1px solid %2; border-radius: 6px; } QLabel { color: %3; }")
                              .arg(FieldChip::rgba(indigo, 0.08), FieldChip::rgba(indigo, 0.2), Riderazi::muted().name()));
    auto* row = new QHBoxLayout(prompt);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    auto* icon = new QLabel(prompt);
    icon->setPixmap(SymbolIcons::icon("rectangle.dashed").pixmap(10, 10));
    row->addWidget(icon);
    const QString full = QStringLiteral("Add a visual example of \u201C") + qs(name) + QStringLiteral("\u201D?");
    auto* text = new QLabel(prompt);
    text->setObjectName("examplePromptText");
    FieldChip::setCaption(text, 0.8);
    text->setText(text->fontMetrics().elidedText(full, Qt::ElideMiddle, 260));
    text->setToolTip(full);
    row->addWidget(text);
    row->addStretch(1);
    row->addWidget(linkButton(prompt, "exampleMarquee", QStringLiteral("Marquee"),
                              QStringLiteral("Arm the marquee over the preview, pre-filled with \u201C") + qs(name) +
                                  QStringLiteral("\u201D \u2014 drag over the subject to teach the matcher"),
                              inputs_.onExampleMarquee));
    row->addWidget(linkButton(prompt, "exampleSkip", QStringLiteral("Skip"), QStringLiteral("Just log \u2014 no example needed"),
                              inputs_.onExampleSkip));
    return prompt;
}

QWidget* ProfileFieldRow::makeAddOptionChip() {
    auto* chip = new QWidget(this);
    chip->setObjectName("addOptionChip");
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    addOptionButton_ = FieldChip::symbolButton(chip, "addOption", "plus", QStringLiteral("Add a new option to this field's palette"),
                                               [this] { setAddingOption(true); });
    addOptionButton_->setFixedSize(20, 20);
    addOptionButton_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 10px; }")
                                        .arg(FieldChip::rgba(Riderazi::muted(), 0.12)));
    row->addWidget(addOptionButton_);
    const QColor teal(QStringLiteral("teal"));
    addOptionField_ = new QLineEdit(chip);
    addOptionField_->setObjectName("addOptionField");
    addOptionField_->setPlaceholderText(QStringLiteral("new option"));
    addOptionField_->setMinimumWidth(64);
    addOptionField_->setMaximumWidth(130);
    addOptionField_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 9px; padding: 3px 6px; }")
                                       .arg(FieldChip::rgba(teal, 0.1), FieldChip::rgba(teal, 0.4)));
    FieldChip::setCaption(addOptionField_);
    addOptionField_->installEventFilter(this);
    connect(addOptionField_, &QLineEdit::returnPressed, this, &ProfileFieldRow::submitAddOption);
    row->addWidget(addOptionField_);
    addOptionField_->hide();
    return chip;
}

bool ProfileFieldRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == addOptionField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        addOptionField_->clear();
        setAddingOption(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ProfileFieldRow::setAddingOption(bool adding) {
    addingOption_ = adding;
    addOptionButton_->setVisible(!adding);
    addOptionField_->setVisible(adding);
    if (adding) addOptionField_->setFocus(Qt::OtherFocusReason);
    if (QWidget* chip = addOptionField_->parentWidget()) chip->adjustSize();
    if (control_) control_->updateGeometry();
}

void ProfileFieldRow::submitAddOption() {
    const auto step = FieldControlValues::addOptionSubmit(inputs_.def, addOptionField_->text().toStdString());
    using Kind = FieldControlValues::AddOptionStep::Kind;
    switch (step.kind) {
    case Kind::close: setAddingOption(false); return;
    case Kind::selectExisting: commitExisting(step.option); return;
    case Kind::confirmNew: confirm(step.option); return;
    }
}

void ProfileFieldRow::confirm(const std::string& option) {
    pendingNewOption_ = option;
    auto* box = new QMessageBox(QMessageBox::NoIcon, qs(FieldControlValues::addOptionTitle(option, inputs_.def.label)),
                                qs(FieldControlValues::addOptionTitle(option, inputs_.def.label)), QMessageBox::NoButton, this);
    box->setObjectName("addOptionConfirmation");
    box->setInformativeText(qs(FieldControlValues::addOptionMessage(option, inputs_.def.label, inputs_.paletteNameForAddOption)));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName("cancel");
    QPushButton* add = box->addButton(QStringLiteral("Add"), QMessageBox::AcceptRole);
    add->setObjectName("add");
    box->setDefaultButton(add);
    box->setEscapeButton(cancel);
    confirmation_ = box;
    // Any way of closing that is not "Add" leaves the field open with its text.
    connect(box, &QMessageBox::finished, this, [this, box, add] {
        if (confirmation_ == box) confirmation_ = nullptr;
        const auto pending = pendingNewOption_;
        pendingNewOption_.reset();
        if (box->clickedButton() == add && pending) commitNewOption(*pending);
    });
    box->open();
}

void ProfileFieldRow::commitNewOption(const std::string& option) {
    if (inputs_.onAddOption) inputs_.onAddOption(option);
    write(FieldControlValues::commitNewOption(inputs_.def, inputs_.value, option));
    pendingNewOption_.reset();
    addOptionField_->clear();
    setAddingOption(false);
}

void ProfileFieldRow::commitExisting(const std::string& option) {
    write(FieldControlValues::commitExisting(inputs_.def, inputs_.value, option));
    addOptionField_->clear();
    setAddingOption(false);
}

} // namespace quillon::app
