#include "app/views/hud/KeyFlashHUD.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelKeyboard.h"
#include "app/shell/Riderazi.h"
#include "core/palette/ShortcutText.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quillon::app {

namespace {

constexpr int kShortMs = 1100;
constexpr int kLongMs = 1500;

QString display(const std::string& glyphText) {
    return QString::fromStdString(core::shortcutText(glyphText));
}

QColor markerColour(core::MarkerColor color) {
    return QColor(QString::fromUtf8(core::toString(color)));
}

} // namespace

KeyFlashHUD::Look KeyFlashHUD::lookOf(const KeyFlash& flash) {
    using Kind = KeyFlash::Kind;
    const QString text = QString::fromStdString(flash.text);
    switch (flash.kind) {
    case Kind::stamp: {
        QString line = display("\u2318" + std::to_string(flash.digit));
        if (!flash.tags.empty()) {
            QStringList tags;
            for (const auto& tag : flash.tags)
                tags << QString::fromStdString(tag);
            line += QStringLiteral(" \u2192 ") + tags.join(QStringLiteral(", "));
        }
        return {std::to_string(flash.digit) + ".circle.fill",
                std::nullopt,
                line,
                {},
                false,
                false,
                false,
                kLongMs};
    }
    case Kind::miss:
        return {"questionmark.circle",
                std::nullopt,
                display(flash.text) + QStringLiteral(": no shortcut in \u201C") +
                    QString::fromStdString(flash.paletteName) + QStringLiteral("\u201D"),
                {},
                true,
                false,
                false,
                kShortMs};
    case Kind::marker:
        return {"bookmark.fill",
                markerColour(flash.color),
                QStringLiteral("Marker \u00B7 ") + text,
                {},
                false,
                false,
                false,
                kLongMs};
    case Kind::segmentIn:
        return {"arrow.right.to.line.compact",
                std::nullopt,
                QStringLiteral("IN ") + text,
                QStringLiteral("O completes \u00B7 \u238B cancels"),
                false,
                false,
                false,
                kLongMs};
    case Kind::segmentHint:
        return {"questionmark.circle", std::nullopt, text, {}, true, false, false, kShortMs};
    case Kind::hint:
        return {"info.circle", std::nullopt, text, {}, true, false, false, kShortMs};
    case Kind::tagStamped:
        return {"checkmark.seal.fill", Riderazi::flare(), text, {}, false, true, true, kLongMs};
    case Kind::blocked:
        return {"exclamationmark.circle", std::nullopt, text, {}, true, false, false, kShortMs};
    case Kind::segmentReviewed:
        return {"checkmark.rectangle.stack.fill", Riderazi::flare(), text, {}, false, true, true, kLongMs};
    }
    return {};
}

KeyFlashHUD::KeyFlashHUD(LibraryViewModel& model, QWidget* parent)
    : HUDPanel(Edge::bottom, 24, 10, parent), model_(model), symbol_(new QLabel(this)),
      text_(new QLabel(this)), hint_(new QLabel(this)) {
    setObjectName(QStringLiteral("presetStampHUD"));
    for (QLabel* label : {symbol_, text_, hint_}) {
        label->setTextFormat(Qt::PlainText);
        row()->addWidget(label, 0, Qt::AlignVCenter);
    }
    text_->setObjectName(QStringLiteral("keyFlashText"));
    hint_->setObjectName(QStringLiteral("keyFlashHint"));
    lifetime_.setSingleShot(true);
    connect(&lifetime_, &QTimer::timeout, this, [this] {
        if (shownSeq_) model_.keyboard().clearFlash(*shownSeq_);
    });
    connect(&model_, &LibraryViewModel::changed, this, [this](LibraryViewModel::Property property) {
        if (property == LibraryViewModel::Property::keyFlash) refresh();
    });
    refresh();
}

QString KeyFlashHUD::text() const {
    return hint_->isHidden() ? text_->text() : text_->text() + QLatin1Char(' ') + hint_->text();
}

void KeyFlashHUD::refresh() {
    const auto& shown = model_.state().keyFlash;
    if (!shown) {
        shownSeq_.reset();
        lifetime_.stop();
        hide();
        return;
    }
    if (shownSeq_ == shown->seq) return;
    // A newer flash ends the older one's time; clearing by the old number leaves the new one shown.
    if (shownSeq_) model_.keyboard().clearFlash(*shownSeq_);
    shownSeq_ = shown->seq;
    const Look look = lookOf(shown->value);
    symbol_->setPixmap(HUDPanel::symbolPixmap(look.symbol, look.symbolColor, 22));
    text_->setText(look.text);
    QFont font = text_->font();
    font.setBold(look.emphasised);
    text_->setFont(font);
    const QColor textColour = look.emphasised  ? Riderazi::cream()
                              : look.secondary ? Riderazi::muted()
                                               : Riderazi::warm();
    text_->setStyleSheet(QStringLiteral("color: %1").arg(textColour.name()));
    hint_->setText(look.hint);
    hint_->setStyleSheet(QStringLiteral("color: %1; font-size: small").arg(Riderazi::muted().name()));
    hint_->setVisible(!look.hint.isEmpty());
    setBorder(look.flareBorder ? std::optional<QColor>(Riderazi::flare()) : std::nullopt);
    present();
    lifetime_.start(look.durationMs);
}

} // namespace quillon::app
