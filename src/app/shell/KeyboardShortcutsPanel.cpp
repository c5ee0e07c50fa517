#include "app/shell/KeyboardShortcutsPanel.h"
#include "app/shell/PlatformWords.h"

#include "app/shell/SymbolIcons.h"
#include "core/palette/AppShortcuts.h"
#include "core/palette/ShortcutText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace quillon::app {

namespace {

using core::AppShortcuts;

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kIcons{{
    {"Navigation", "arrow.up.arrow.down"},
    {"Playback", "play.rectangle"},
    {"Review & Rating", "flag"},
    {"Log & Rename — capture", "list.bullet.rectangle.portrait"},
    {"Tagging (profile keys)", "keyboard"},
    {"Files & Export", "square.and.arrow.up.on.square"},
    {"AI", "sparkles"},
    {"Tools & Windows", "wrench.and.screwdriver"},
}};

constexpr int kIconSize = 14;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont scaledFont(const QFont& base, double factor, QFont::Weight weight) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

QLabel* symbolLabel(std::string_view symbol, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(SymbolIcons::icon(symbol).pixmap(kIconSize, kIconSize));
    label->setProperty("symbol", qs(symbol));
    return label;
}

void setSecondary(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

QWidget* header(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("header");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 8);
    row->setSpacing(6);
    auto* icon = symbolLabel("keyboard", box);
    setSecondary(icon);
    auto* title = new QLabel(qs(KeyboardShortcutsPanel::kTitle), box);
    title->setObjectName("title");
    title->setFont(scaledFont(parent->font(), 1.0, QFont::DemiBold));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

QWidget* entryRow(const AppShortcuts::Entry& entry, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("row");
    row->setProperty("entryId", QString::fromStdString(entry.id()));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* keyCap = new QLabel(QString::fromStdString(core::shortcutText(entry.keys)), row);
    keyCap->setObjectName("keyCap");
    QFont capFont = scaledFont(parent->font(), 0.85, QFont::DemiBold);
    capFont.setFamily(QStringLiteral("monospace"));
    capFont.setStyleHint(QFont::Monospace);
    keyCap->setFont(capFont);
    keyCap->setContentsMargins(6, 2, 6, 2);
    keyCap->setFixedWidth(KeyboardShortcutsPanel::kKeyCapWidth + 12);
    keyCap->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    keyCap->setWordWrap(true); // desktop key names can be longer than the column
    const QColor secondary = row->palette().color(QPalette::PlaceholderText);
    keyCap->setStyleSheet(QStringLiteral("QLabel#keyCap { background: rgba(%1, %2, %3, 0.12); border-radius: 5px; }")
                              .arg(secondary.red())
                              .arg(secondary.green())
                              .arg(secondary.blue()));

    auto* label = new QLabel(QString::fromStdString(PlatformWords::localize(core::shortcutText(entry.label))), row);
    label->setObjectName("label");
    label->setFont(scaledFont(parent->font(), 0.95, QFont::Normal));
    label->setWordWrap(true);

    layout->addWidget(keyCap, 0, Qt::AlignTop);
    layout->addWidget(label, 1, Qt::AlignTop);
    return row;
}

// Nothing for a group without rows.
QWidget* section(const std::string& group, QWidget* parent) {
    std::vector<const AppShortcuts::Entry*> rows;
    for (const auto& entry : AppShortcuts::all())
        if (entry.group == group) rows.push_back(&entry);
    if (rows.empty()) return nullptr;

    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromStdString(group));
    box->setProperty("section", true);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    auto* heading = new QWidget(box);
    heading->setObjectName("heading");
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->setSpacing(5);
    auto* icon = symbolLabel(KeyboardShortcutsPanel::symbol(group), heading);
    icon->setObjectName("headingSymbol");
    auto* title = new QLabel(QString::fromStdString(group), heading);
    title->setObjectName("headingTitle");
    title->setFont(scaledFont(parent->font(), 0.85, QFont::DemiBold));
    setSecondary(heading);
    headingLayout->addWidget(icon);
    headingLayout->addWidget(title);
    headingLayout->addStretch(1);
    layout->addWidget(heading);

    for (const auto* entry : rows)
        layout->addWidget(entryRow(*entry, box));
    return box;
}

} // namespace

std::string_view KeyboardShortcutsPanel::symbol(std::string_view group) {
    for (const auto& [name, symbol] : kIcons)
        if (name == group) return symbol;
    return "keyboard";
}

KeyboardShortcutsPanel::KeyboardShortcutsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kWindowIdentifier));
    setWindowTitle(QString::fromLatin1(kTitle));
    setFixedSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header(this));

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll);
    content->setObjectName("sections");
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(14, 14, 14, 14);
    sections->setSpacing(14);
    for (const std::string& group : AppShortcuts::groupOrder())
        if (QWidget* box = section(group, content)) sections->addWidget(box);
    sections->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

} // namespace quillon::app
