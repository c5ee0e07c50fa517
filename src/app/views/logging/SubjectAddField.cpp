#include "app/views/logging/SubjectAddField.h"

#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"
#include "app/views/logging/FieldChip.h"
#include "app/views/logging/SubjectFieldValues.h"
#include "core/common/Text.h"
#include "core/common/TokenListInput.h"
#include "core/palette/ShortcutText.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon::app {

SubjectAddField::SubjectAddField(QWidget* parent, Suggest suggest, std::function<void(const std::vector<std::string>&)> onAdd)
    : QWidget(parent), suggest_(std::move(suggest)), onAdd_(std::move(onAdd)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    field_ = new QLineEdit(this);
    field_->setObjectName("subjectAdd");
    field_->setPlaceholderText(QString::fromStdString(core::shortcutText("add subject \u2192 \u23CE")));
    FieldChip::setCaption(field_);
    connect(field_, &QLineEdit::returnPressed, this, [this] { commit(field_->text().toStdString()); });
    connect(field_, &QLineEdit::textEdited, this, &SubjectAddField::draftChanged);
    column->addWidget(field_);
    list_ = new QWidget(this);
    list_->setObjectName("subjectHits");
    list_->setAttribute(Qt::WA_StyledBackground);
    list_->setStyleSheet(QStringLiteral("#subjectHits { background: %1; border-radius: 6px; }").arg(FieldChip::rgba(Riderazi::faint(), 0.5)));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(5, 5, 5, 5);
    listLayout_->setSpacing(2);
    list_->hide();
    column->addWidget(list_);
}

void SubjectAddField::commit(const std::string& text) {
    const auto names = core::TokenListInput::split(text);
    if (names.empty()) return;
    if (onAdd_) onAdd_(names);
    field_->clear();
    hits_.clear();
    showHits();
}

void SubjectAddField::draftChanged(const QString& text) {
    if (!suggest_) return;
    const std::string query = core::text::trimmed(text.toStdString());
    if (query.empty()) {
        hits_.clear();
        showHits();
        return;
    }
    QPointer<SubjectAddField> self(this);
    suggest_(query, [self, query](std::vector<core::Entity> found) {
        if (!self || core::text::trimmed(self->field_->text().toStdString()) != query) return;
        self->hits_ = std::move(found);
        self->showHits();
    });
}

void SubjectAddField::showHits() {
    FieldChip::discardItems(*listLayout_);
    for (const core::Entity& entity : hits_) {
        auto* hit = new QPushButton(SymbolIcons::icon(SubjectFieldValues::entitySymbol(entity.kind)),
                                    QString::fromStdString(entity.name), list_);
        hit->setObjectName("subjectHit");
        hit->setProperty("symbol", QString::fromLatin1(SubjectFieldValues::entitySymbol(entity.kind).data()));
        hit->setFlat(true);
        hit->setFocusPolicy(Qt::NoFocus);
        hit->setStyleSheet(QStringLiteral("text-align: left;"));
        FieldChip::setCaption(hit);
        connect(hit, &QPushButton::clicked, this, [this, name = entity.name] { commit(name); });
        listLayout_->addWidget(hit);
    }
    list_->setVisible(!hits_.empty());
}

} // namespace quillon::app
