#include "app/views/logging/PaletteSummaryView.h"

#include "Screenshot.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace quillon::app {
namespace {

// The cloud payload's shape as the summary reads it.
struct Field {
    std::string label;
    std::string key;
};
struct Payload {
    std::string profileName;
    std::vector<Field> fields;
};

std::vector<Field> fields(int n) {
    std::vector<Field> out;
    for (int i = 1; i <= n; ++i) out.push_back({"Field " + std::to_string(i), "f" + std::to_string(i)});
    return out;
}

QStringList shownChips(const PaletteSummaryView& view) {
    QStringList out;
    for (const auto* chip : view.findChildren<QLabel*>("fieldChip")) out << chip->text();
    return out;
}

TEST(PaletteSummaryView, HeaderCountsFieldsAndChipsCollapseBeyondTheLimit) {
    struct Case {
        const char* name;
        int labels;
        QString count;
        QStringList chips;
    };
    const QStringList eight = {"Field 1", "Field 2", "Field 3", "Field 4",
                               "Field 5", "Field 6", "Field 7", "Field 8"};
    const std::vector<Case> cases = {
        {"no fields: header only", 0, QString::fromUtf8("\u00b7 0 fields"), {}},
        {"one field", 1, QString::fromUtf8("\u00b7 1 field"), {"Field 1"}},
        {"exactly the limit", 8, QString::fromUtf8("\u00b7 8 fields"), eight},
        {"one over the limit", 9, QString::fromUtf8("\u00b7 9 fields"), eight + QStringList{"+1 more"}},
        {"many over the limit", 20, QString::fromUtf8("\u00b7 20 fields"), eight + QStringList{"+12 more"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteSummaryView view(PaletteSummaryInfo::fromPalette(Payload{"Match Day", fields(c.labels)}), 8);
        EXPECT_EQ(view.findChild<QLabel*>("fieldCount")->text(), c.count);
        EXPECT_EQ(shownChips(view), c.chips);
        EXPECT_EQ(view.findChild<QWidget*>("fieldChips") != nullptr, c.labels > 0);
    }
}

TEST(PaletteSummaryView, EqualLabelsKeepTheirOwnChipsAndWrapIntoRows) {
    Payload payload{"A palette with a name far too long to fit on the one line it is given here",
                    {{"Shot", "a"}, {"Shot", "b"}, {"Camera Angle", "c"}, {"Camera Move", "d"},
                     {"Location", "e"}, {"Log Note", "f"}}};
    const auto info = PaletteSummaryInfo::fromPalette(payload);
    EXPECT_EQ(info.fieldLabels,
              (std::vector<std::string>{"Shot", "Shot", "Camera Angle", "Camera Move", "Location", "Log Note"}));
    PaletteSummaryView view(info, 8);
    view.resize(220, 200);
    view.show();
    QApplication::processEvents();

    const auto chips = view.findChildren<QLabel*>("fieldChip");
    ASSERT_EQ(chips.size(), 6);
    EXPECT_EQ(chips[0]->text(), chips[1]->text());
    std::set<int> rows;
    for (const auto* chip : chips) {
        rows.insert(chip->y());
        EXPECT_LE(chip->x() + chip->width(), view.findChild<QWidget*>("fieldChips")->width()) << chip->text().toStdString();
    }
    EXPECT_GE(rows.size(), 2u) << "chips that do not fit move to the next row";
    // Rows are 5 apart: the second row starts below the first chip's bottom plus the line spacing.
    EXPECT_EQ(*std::next(rows.begin()), *rows.begin() + chips[0]->height() + 5);

    auto* name = view.findChild<QLabel*>("paletteName");
    EXPECT_NE(name->text(), QString::fromStdString(payload.profileName)) << "cut to its one line";
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026)));
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    quillon::test::saveScreenshot(view, "palette-summary");
}

} // namespace
} // namespace quillon::app
