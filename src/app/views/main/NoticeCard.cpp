#include "app/views/main/NoticeCard.h"

#include "app/shell/Riderazi.h"
#include "app/shell/SymbolIcons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillon::app {

namespace {

constexpr int kIconSize = 18;
constexpr qreal kCornerRadius = 10;

// The symbol's icon drawn in one colour.
QPixmap tinted(std::string_view symbol, const QColor& colour, qreal ratio) {
    QPixmap pixmap = SymbolIcons::icon(symbol).pixmap(QSize(kIconSize, kIconSize), ratio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

} // namespace

NoticeCard::NoticeCard(const Look& look, QWidget* parent) : QFrame(parent), accent_(look.accent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Light text on the dark material, inherited by the content.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Riderazi::cream());
    colours.setColor(QPalette::ButtonText, Riderazi::cream());
    setPalette(colours);
    QColor secondary = Riderazi::cream();
    secondary.setAlphaF(0.6f);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    const Qt::Alignment align = look.alignTop ? Qt::AlignTop : Qt::AlignVCenter;

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("noticeIcon"));
    icon->setPixmap(tinted(look.symbol, look.iconColour, devicePixelRatioF()));
    row->addWidget(icon, 0, align);

    contentArea_ = new QWidget(this);
    content_ = new QVBoxLayout(contentArea_);
    content_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(contentArea_, 0, align);

    dismiss_ = new QToolButton(this);
    dismiss_->setObjectName(QStringLiteral("noticeDismiss"));
    dismiss_->setAutoRaise(true);
    dismiss_->setIcon(QIcon(tinted("xmark.circle.fill", secondary, devicePixelRatioF())));
    dismiss_->setCursor(Qt::PointingHandCursor);
    connect(dismiss_, &QToolButton::clicked, this, &NoticeCard::dismissRequested);
    row->addWidget(dismiss_, 0, align);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
    hide();
}

void NoticeCard::fitTo(int available) {
    const QMargins margins = layout()->contentsMargins();
    const int chrome = margins.left() + margins.right() + 2 * layout()->spacing() + kIconSize +
                       dismiss_->sizeHint().width();
    const int width = std::clamp(available - chrome, 0, contentWidth_);
    contentArea_->setFixedWidth(width);
    if (messageLabel_)
        messageLabel_->setText(maxLines_ > 0 ? elidedToLines(message_, messageLabel_->font(), width, maxLines_) : message_);
    layout()->activate();
    resize(sizeHint());
}

void NoticeCard::setMessage(const QString& text, int maxLines) {
    if (!messageLabel_) {
        messageLabel_ = plainLabel(QString(), contentArea_);
        messageLabel_->setObjectName(QStringLiteral("noticeMessage"));
        messageLabel_->setWordWrap(true);
        messageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        content_->addWidget(messageLabel_);
    }
    message_ = text;
    maxLines_ = maxLines;
    messageLabel_->setText(text);
}

QLabel* NoticeCard::plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void NoticeCard::styleTitle(QLabel* label) {
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
}

void NoticeCard::styleCaption(QLabel* label) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    QPalette palette = label->palette();
    QColor secondary = palette.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, secondary);
    label->setPalette(palette);
}

QString NoticeCard::elidedToLines(const QString& text, const QFont& font, int width, int lines) {
    if (width <= 0 || lines <= 0) return {};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList kept;
    int used = 0;
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        kept << text.mid(line.textStart(), line.textLength());
        used = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (used >= text.size()) return text;
    const QFontMetrics metrics(font);
    const QString last = kept.isEmpty() ? QString() : kept.takeLast();
    kept << metrics.elidedText(last.trimmed() + text.mid(used), Qt::ElideRight, width);
    for (int i = 0; i + 1 < kept.size(); ++i) kept[i] = kept[i].trimmed();
    return kept.join(QLatin1Char('\n'));
}

void NoticeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kCornerRadius, kCornerRadius);
    painter.fillPath(path, Riderazi::material());
    painter.setPen(QPen(accent_, 1));
    painter.drawPath(path);
}

} // namespace quillon::app
