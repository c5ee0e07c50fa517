#include "app/views/logging/FieldControl.h"

#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/logging/CommitTextField.h"
#include "app/views/logging/FieldChip.h"
#include "app/views/logging/FieldControlValues.h"
#include "app/views/logging/FlowLayout.h"
#include "app/views/logging/TokenAddField.h"
#include "core/common/Text.h"
#include "core/palette/ShortcutText.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillon::app {

using index::FieldValue;
using Values = FieldControlValues;

void FieldControl::setValue(const FieldValue& value) {
    value_ = value;
    refresh();
}

QVBoxLayout* FieldControl::flowColumn(QWidget*& flow, FlowLayout*& flowLayout, int spacing) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    flowLayout = FlowLayout::inNewWidget(this, 4);
    flow = flowLayout->parentWidget();
    column->addWidget(flow);
    return column;
}

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QLabel* placeholderLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName("emptyText");
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Riderazi::faint().name()));
    FieldChip::setCaption(label);
    return label;
}

class FlagControl : public FieldControl {
public:
    FlagControl(QWidget* parent, Context context) : FieldControl(parent, std::move(context)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        good_ = button("Flagged", Values::flagGood, "flag.fill");
        bad_ = button("Rejected", Values::flagBad, "xmark");
        row->addWidget(good_, 1);
        row->addWidget(bad_, 1);
    }

protected:
    void refresh() override {
        paint(good_, Values::flagActive(value(), Values::flagGood), QColor(QStringLiteral("green")));
        paint(bad_, Values::flagActive(value(), Values::flagBad), QColor(QStringLiteral("red")));
    }

private:
    QPushButton* button(const char* title, std::string_view token, std::string_view symbol) {
        auto* b = new QPushButton(SymbolIcons::icon(symbol), QString::fromLatin1(title), this);
        b->setObjectName(token == Values::flagGood ? "flagGood" : "flagBad");
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        FieldChip::setCaption(b);
        connect(b, &QPushButton::clicked, this, [this, token] { write(Values::flagClick(value(), token)); });
        return b;
    }
    static void paint(QPushButton* b, bool active, const QColor& tint) {
        b->setProperty("active", active);
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 7px; "
                                        "padding: 5px 10px; font-weight: 500; }")
                             .arg(FieldChip::rgba(tint, active ? 0.22 : 0.08), active ? tint.name() : Riderazi::muted().name(),
                                  FieldChip::rgba(tint, active ? 0.7 : 0.0)));
    }
    QPushButton* good_ = nullptr;
    QPushButton* bad_ = nullptr;
};

class RatingControl : public FieldControl {
public:
    RatingControl(QWidget* parent, Context context) : FieldControl(parent, std::move(context)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        for (int n = 1; n <= 5; ++n) {
            auto* star = new QToolButton(this);
            star->setObjectName(QStringLiteral("star%1").arg(n));
            star->setAutoRaise(true);
            star->setCursor(Qt::PointingHandCursor);
            connect(star, &QToolButton::clicked, this, [this, n] { write(Values::starClick(value(), n)); });
            row->addWidget(star);
            stars_.push_back(star);
        }
        clear_ = FieldChip::symbolButton(this, "clearRating", "xmark.circle.fill", QStringLiteral("Clear rating"),
                                         [this] { write(FieldValue::cleared()); });
        row->addWidget(clear_);
        row->addStretch(1);
    }

protected:
    void refresh() override {
        const auto rating = Values::rating(value());
        for (int n = 1; n <= 5; ++n) {
            QToolButton* star = stars_[static_cast<std::size_t>(n - 1)];
            const bool filled = n <= rating;
            star->setIcon(SymbolIcons::icon(filled ? "star.fill" : "star"));
            star->setProperty("filled", filled);
            star->setStyleSheet(filled ? QStringLiteral("color: orange;") : QStringLiteral("color: %1;").arg(Riderazi::faint().name()));
        }
        clear_->setVisible(rating >= 1);
    }

private:
    std::vector<QToolButton*> stars_;
    QToolButton* clear_ = nullptr;
};

QIcon swatchIcon(const std::optional<QColor>& colour) {
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colour.value_or(Riderazi::muted());
    if (!colour) fill.setAlphaF(0.25f);
    painter.setBrush(fill);
    QColor stroke = Riderazi::muted();
    stroke.setAlphaF(0.3f);
    painter.setPen(QPen(stroke, 1));
    painter.drawEllipse(QRectF(1, 1, 26, 26));
    painter.end();
    return QIcon(pixmap);
}

class ColorControl : public FieldControl {
public:
    ColorControl(QWidget* parent, Context context) : FieldControl(parent, std::move(context)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        button_ = new QToolButton(this);
        button_->setObjectName("colorMenu");
        button_->setAutoRaise(true);
        button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button_->setPopupMode(QToolButton::InstantPopup);
        button_->setIconSize(QSize(14, 14));
        FieldChip::setCaption(button_);
        auto* menu = new QMenu(button_);
        QAction* none = menu->addAction(QStringLiteral("None"));
        none->setObjectName("color-none");
        connect(none, &QAction::triggered, this, [this] { write(FieldValue::cleared()); });
        menu->addSeparator();
        for (const auto& option : Values::colorOptions()) {
            const std::string name(option.name);
            QAction* action = menu->addAction(qs(core::text::capitalizedWords(name)));
            action->setObjectName(qs("color-" + name));
            connect(action, &QAction::triggered, this, [this, name] { write(Values::colorClick(value(), name)); });
            entries_.push_back(action);
        }
        button_->setMenu(menu);
        row->addWidget(button_);
        row->addStretch(1);
    }

protected:
    void refresh() override {
        const auto current = Values::currentColor(value());
        button_->setIcon(swatchIcon(Values::swatch(current)));
        button_->setText(qs(Values::colorLabel(value())));
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const bool chosen = current && *current == Values::colorOptions()[i].name;
            entries_[i]->setIcon(SymbolIcons::icon(chosen ? "checkmark" : "circle.fill"));
            entries_[i]->setProperty("chosen", chosen);
        }
    }

private:
    QToolButton* button_ = nullptr;
    std::vector<QAction*> entries_;
};

// The text and aiDescription kinds (multi-line) and the number kind (one line, trimmed).
class CommitTextControl : public FieldControl {
public:
    CommitTextControl(QWidget* parent, Context context, bool number) : FieldControl(parent, std::move(context)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        field_ = new CommitTextField(this, number ? QStringLiteral("number") : QStringLiteral("text"), !number,
                                     [this, number](const QString& text) {
                                         const std::string typed = text.toStdString();
                                         write(number ? Values::numberCommit(typed) : Values::textCommit(typed));
                                     });
        field_->setObjectName("commitText");
        if (number) field_->setMaximumWidth(140);
        row->addWidget(field_);
        if (number) row->addStretch(1);
        setFocusProxy(field_);
    }

protected:
    void refresh() override { field_->setValue(qs(value().firstText().value_or(std::string()))); }

private:
    CommitTextField* field_ = nullptr;
};

class TokenControl : public FieldControl {
public:
    TokenControl(QWidget* parent, Context context, const QColor& tint, bool allowAdd)
        : FieldControl(parent, std::move(context)), tint_(tint), allowAdd_(allowAdd) {
        QVBoxLayout* column = flowColumn(flow_, flowLayout_);
        none_ = placeholderLabel(this, QStringLiteral("None"));
        column->addWidget(none_);
        if (allowAdd) {
            auto* add = new TokenAddField(this, qs(core::shortcutText("add \u2192 \u23CE")), [this](const QString& text) {
                if (auto next = Values::tokenAdd(value(), text.toStdString())) write(*next);
            });
            add->setObjectName("tokenAdd");
            column->addWidget(add);
        }
    }

protected:
    void refresh() override {
        flowLayout_->clear();
        const auto tokens = value().listForm();
        for (const std::string& token : tokens)
            flowLayout_->addWidget(FieldChip::withActions(flow_, qs(token), tint_, 0.15,
                                                          {{"xmark", {}, "removeToken", [this, token] {
                                                                write(Values::tokenRemove(value(), token));
                                                            }}}));
        const bool flow = !tokens.empty() || allowAdd_;
        flow_->setVisible(flow);
        none_->setVisible(!flow);
    }

private:
    QColor tint_;
    bool allowAdd_;
    QWidget* flow_ = nullptr;
    FlowLayout* flowLayout_ = nullptr;
    QLabel* none_ = nullptr;
};

class OptionChipsControl : public FieldControl {
public:
    OptionChipsControl(QWidget* parent, Context context, bool multiple)
        : FieldControl(parent, std::move(context)), multiple_(multiple) {
        QVBoxLayout* column = flowColumn(flow_, flowLayout_, -1);
        none_ = placeholderLabel(this, QStringLiteral("No options"));
        column->addWidget(none_);
        if (context_.addOptionChip) context_.addOptionChip->setParent(flow_);
    }

protected:
    void refresh() override {
        QList<QWidget*> keep;
        if (context_.addOptionChip) keep.append(context_.addOptionChip);
        flowLayout_->clear(keep);
        const QColor teal(QStringLiteral("teal"));
        for (const std::string& option : context_.def.options) {
            const bool active = multiple_ ? Values::multiSelectActive(value(), option) : Values::selectActive(value(), option);
            flowLayout_->addWidget(FieldChip::option(flow_, qs(option), active, teal, [this, option] {
                write(multiple_ ? Values::multiSelectClick(value(), option) : Values::selectClick(value(), option));
            }));
        }
        if (context_.addOptionChip) flowLayout_->addWidget(context_.addOptionChip);
        const bool chips = Values::showsOptionChips(context_.def, context_.addOptionChip != nullptr);
        flow_->setVisible(chips);
        none_->setVisible(!chips);
    }

private:
    bool multiple_;
    QWidget* flow_ = nullptr;
    FlowLayout* flowLayout_ = nullptr;
    QLabel* none_ = nullptr;
};

class ToggleControl : public FieldControl {
public:
    ToggleControl(QWidget* parent, Context context) : FieldControl(parent, std::move(context)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        switch_ = new QCheckBox(this);
        switch_->setObjectName("toggle");
        connect(switch_, &QCheckBox::clicked, this, [this](bool on) { write(Values::toggleWrite(on)); });
        row->addWidget(switch_);
        row->addStretch(1);
    }

protected:
    void refresh() override {
        const QSignalBlocker blocker(switch_);
        switch_->setChecked(Values::toggleOn(value()));
    }

private:
    QCheckBox* switch_ = nullptr;
};

class DateControl : public FieldControl {
public:
    DateControl(QWidget* parent, Context context) : FieldControl(parent, std::move(context)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        picker_ = new QDateEdit(this);
        picker_->setObjectName("datePicker");
        picker_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker_->setCalendarPopup(true);
        // Only the user's pick writes: a finished edit that changed the day, or a day clicked in the calendar.
        connect(picker_, &QDateEdit::editingFinished, this, [this] {
            if (picker_->date() != shown_) pick(picker_->date());
        });
        connect(picker_->calendarWidget(), &QCalendarWidget::clicked, this, [this](QDate day) { pick(day); });
        row->addWidget(picker_);
        clear_ = FieldChip::symbolButton(this, "clearDate", "xmark.circle.fill", QStringLiteral("Clear date"),
                                         [this] { write(FieldValue::cleared()); });
        row->addWidget(clear_);
        row->addStretch(1);
    }

protected:
    void refresh() override {
        shown_ = Values::parseISODay(value().firstText()).value_or(QDate::currentDate());
        {
            const QSignalBlocker blocker(picker_);
            picker_->setDate(shown_);
        }
        clear_->setVisible(Values::showsDateClear(value()));
    }

private:
    void pick(const QDate& day) {
        shown_ = day;
        write(Values::dateWrite(day));
    }
    QDateEdit* picker_ = nullptr;
    QToolButton* clear_ = nullptr;
    QDate shown_;
};

} // namespace

FieldControl* FieldControl::make(QWidget* parent, Context context) {
    using core::FieldKind;
    FieldControl* control = nullptr;
    switch (context.def.kind) {
    case FieldKind::flag: control = new FlagControl(parent, std::move(context)); break;
    case FieldKind::rating: control = new RatingControl(parent, std::move(context)); break;
    case FieldKind::color: control = new ColorControl(parent, std::move(context)); break;
    case FieldKind::text:
    case FieldKind::aiDescription: control = new CommitTextControl(parent, std::move(context), false); break;
    case FieldKind::number: control = new CommitTextControl(parent, std::move(context), true); break;
    case FieldKind::keywords: control = new TokenControl(parent, std::move(context), QColor(QStringLiteral("blue")), true); break;
    case FieldKind::players: control = new TokenControl(parent, std::move(context), QColor(QStringLiteral("purple")), false); break;
    case FieldKind::select: control = new OptionChipsControl(parent, std::move(context), false); break;
    case FieldKind::multiSelect: control = new OptionChipsControl(parent, std::move(context), true); break;
    case FieldKind::toggle: control = new ToggleControl(parent, std::move(context)); break;
    case FieldKind::date: control = new DateControl(parent, std::move(context)); break;
    case FieldKind::subject: return nullptr;
    }
    if (control) control->setValue(FieldValue::cleared());
    return control;
}

} // namespace quillon::app
