#include "Screenshot.h"

#include "app/shell/KeyboardShortcutsPanel.h"
#include "app/shell/PlatformWords.h"
#include "app/shell/SymbolIcons.h"
#include "core/palette/AppShortcuts.h"
#include "core/palette/ShortcutText.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <set>

using quillon::app::KeyboardShortcutsPanel;
using quillon::app::SymbolIcons;
using quillon::core::AppShortcuts;

namespace {

QList<QWidget*> sectionsOf(const KeyboardShortcutsPanel& panel) {
    QList<QWidget*> sections;
    auto* content = panel.findChild<QWidget*>("sections");
    if (!content) return sections;
    for (QWidget* child : content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->property("section").toBool()) sections.push_back(child);
    // Direct children come in creation order; order them as they are laid out, top to bottom.
    std::sort(sections.begin(), sections.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return sections;
}

QString labelText(QWidget* parent, const char* name) {
    auto* label = parent->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

TEST(KeyboardShortcutsPanel, ShowsEveryGroupWithItsRowsInCatalogueOrder) {
    KeyboardShortcutsPanel panel;
    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Keyboard Shortcuts"));
    EXPECT_EQ(panel.objectName(), QStringLiteral("keyboard-shortcuts"));
    EXPECT_EQ(panel.size(), QSize(380, 500));
    EXPECT_EQ(labelText(&panel, "title"), QStringLiteral("Keyboard Shortcuts"));

    const QList<QWidget*> sections = sectionsOf(panel);
    ASSERT_EQ(sections.size(), 9);
    const std::vector<int> rowsPerSection{10, 10, 3, 6, 1, 5, 2, 5, 6};
    std::size_t catalogueIndex = 0;
    std::set<int> labelLefts;
    for (int s = 0; s < sections.size(); ++s) {
        QWidget* section = sections[s];
        const std::string& group = AppShortcuts::groupOrder()[static_cast<std::size_t>(s)];
        EXPECT_EQ(labelText(section, "headingTitle").toStdString(), group);
        QList<QWidget*> rows = section->findChildren<QWidget*>("row", Qt::FindDirectChildrenOnly);
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        ASSERT_EQ(rows.size(), rowsPerSection[static_cast<std::size_t>(s)]) << group;
        for (QWidget* row : rows) {
            const auto& entry = AppShortcuts::all()[catalogueIndex++];
            EXPECT_EQ(row->property("entryId").toString().toStdString(), entry.id());
            EXPECT_EQ(labelText(row, "keyCap").toStdString(), quillon::core::shortcutText(entry.keys));
            EXPECT_EQ(labelText(row, "label").toStdString(), quillon::app::PlatformWords::localize(quillon::core::shortcutText(entry.label)));
            auto* keyCap = row->findChild<QLabel*>("keyCap");
            auto* label = row->findChild<QLabel*>("label");
            EXPECT_EQ(keyCap->contentsRect().width(), KeyboardShortcutsPanel::kKeyCapWidth);
            EXPECT_LE(keyCap->heightForWidth(keyCap->width()), keyCap->height()) << "clipped: " << entry.keys;
            labelLefts.insert(label->mapTo(&panel, QPoint(0, 0)).x());
            // Each row is laid out.
            EXPECT_GT(row->height(), 0);
        }
    }
    EXPECT_EQ(catalogueIndex, AppShortcuts::all().size());
    EXPECT_EQ(labelLefts.size(), 1u) << "every label starts at the same x";

    // The two rows of Ctrl+Return sit in different sections.
    int returnRows = 0;
    for (QWidget* section : sections)
        for (auto* cap : section->findChildren<QLabel*>("keyCap"))
            if (cap->text() == QStringLiteral("Ctrl+Return")) ++returnRows;
    EXPECT_EQ(returnRows, 2);

    auto* scroll = panel.findChild<QScrollArea*>("scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the card scrolls";

    const QString shot = quillon::test::saveScreenshot(panel, "keyboard-shortcuts");
    EXPECT_TRUE(QFileInfo(shot).size() > 0);
}

TEST(KeyboardShortcutsPanel, HeadingsShowTheirGroupSymbol) {
    KeyboardShortcutsPanel panel;
    for (QWidget* section : sectionsOf(panel)) {
        auto* symbol = section->findChild<QLabel*>("headingSymbol");
        ASSERT_NE(symbol, nullptr);
        const std::string group = section->objectName().toStdString();
        EXPECT_EQ(symbol->property("symbol").toString().toStdString(), KeyboardShortcutsPanel::symbol(group));
        EXPECT_FALSE(symbol->pixmap().isNull()) << group;
    }
    EXPECT_EQ(KeyboardShortcutsPanel::symbol("Subject Review"), "keyboard");
    EXPECT_EQ(KeyboardShortcutsPanel::symbol("AI"), "sparkles");
    EXPECT_EQ(KeyboardShortcutsPanel::symbol("Playback"), "play.rectangle");
}

TEST(SymbolIcons, EverySymbolInTheTableHasAnIcon) {
    for (const std::string& group : AppShortcuts::groupOrder()) {
        const auto symbol = KeyboardShortcutsPanel::symbol(group);
        EXPECT_TRUE(SymbolIcons::contains(symbol)) << symbol;
        EXPECT_FALSE(SymbolIcons::icon(symbol).isNull()) << symbol;
    }
    EXPECT_FALSE(SymbolIcons::contains("no.such.symbol"));
    EXPECT_TRUE(SymbolIcons::icon("no.such.symbol").isNull());
}

} // namespace
