#include "PumpUntil.h"
#include "Screenshot.h"

#include "FieldValueLiterals.h"

#include "app/views/logging/CommitTextField.h"
#include "app/views/logging/FieldControl.h"
#include "app/views/logging/ProfileFieldRow.h"
#include "app/views/logging/SubjectFieldControl.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillon::app {
namespace {

using core::FieldKind;
using index::FieldValue;
using Strings = std::vector<std::string>;

using test::li;
using test::none;
using test::sc;

core::FieldDef field(FieldKind kind, Strings options = {}, std::string label = "Field") {
    return core::FieldDef(core::FieldDef::Init{.key = label, .label = label, .kind = kind, .options = std::move(options)});
}

// A container as the log card is one: it records each write and hands the written value back to the row.
struct Host {
    std::vector<FieldValue> writes;
    std::vector<std::string> calls;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ProfileFieldRow* row = nullptr;

    explicit Host(ProfileFieldRow::Inputs inputs, bool echo = true) {
        inputs.onWrite = [this, echo](const FieldValue& v) {
            writes.push_back(v);
            calls.push_back("write");
            if (echo) row->setValue(v);
        };
        auto* layout = new QVBoxLayout(window.get());
        row = new ProfileFieldRow(window.get(), std::move(inputs));
        layout->addWidget(row);
        window->resize(420, 200);
        window->show();
        window->activateWindow();
    }
    template <class W = QWidget> W* find(const char* name) const {
        QApplication::processEvents(); // a layout shows new children on the next turn
        return row->findChild<W*>(name);
    }
    template <class W = QWidget> QList<W*> all(const char* name) const { return row->findChildren<W*>(name); }
    void click(const char* name) const {
        auto* w = find(name);
        ASSERT_NE(w, nullptr) << name;
        ASSERT_TRUE(w->isVisible()) << name;
        QTest::mouseClick(w, Qt::LeftButton);
    }
};

ProfileFieldRow::Inputs inputs(FieldKind kind, FieldValue value, Strings options = {}) {
    ProfileFieldRow::Inputs in;
    in.def = field(kind, std::move(options));
    in.value = std::move(value);
    return in;
}

QStringList chipTexts(const QWidget& root, const char* property) {
    QApplication::processEvents(); // a layout shows new children on the next turn
    QStringList out;
    for (QWidget* chip : root.findChildren<QWidget*>("chip"))
        if (chip->isVisible()) out << chip->property(property).toString();
    return out;
}

TEST(ProfileFieldRowTest, SettingValuesOnEveryKindNeverWrites) {
    for (FieldKind kind : core::kAllFieldKinds) {
        auto in = inputs(kind, none, {"A", "B"});
        in.onAddOption = [](const std::string&) {};
        Host host(std::move(in), false);
        for (const auto& v : {sc("good"), sc("3"), sc("Red"), li({"A", "B"}), sc("true"), sc("2024-05-06"), none, sc("x")})
            host.row->setValue(v);
        QApplication::processEvents();
        EXPECT_TRUE(host.writes.empty()) << toString(kind);
    }
}

TEST(ProfileFieldRowTest, ClicksWriteTheValueOfEachKind) {
    {
        Host host(inputs(FieldKind::flag, sc("GOOD")));
        EXPECT_TRUE(host.find("flagGood")->property("active").toBool());
        host.click("flagBad");
        host.click("flagBad");
        EXPECT_EQ(host.writes, (std::vector{sc("bad"), none}));
    }
    {
        Host host(inputs(FieldKind::rating, sc("3")));
        EXPECT_TRUE(host.find("star3")->property("filled").toBool());
        EXPECT_FALSE(host.find("star4")->property("filled").toBool());
        host.click("star5");
        host.click("star5");
        EXPECT_FALSE(host.find("clearRating")->isVisible()) << "no clear button without a rating";
        host.row->setValue(sc("2"));
        host.click("clearRating");
        EXPECT_EQ(host.writes, (std::vector{sc("5"), none, none}));
    }
    {
        Host host(inputs(FieldKind::color, sc("Red")));
        auto* menuButton = host.find<QToolButton>("colorMenu");
        EXPECT_EQ(menuButton->text(), "Red");
        EXPECT_TRUE(menuButton->menu()->findChild<QAction*>("color-red")->property("chosen").toBool());
        menuButton->menu()->findChild<QAction*>("color-red")->trigger();
        menuButton->menu()->findChild<QAction*>("color-blue")->trigger();
        menuButton->menu()->findChild<QAction*>("color-none")->trigger();
        EXPECT_EQ(host.writes, (std::vector{none, sc("blue"), none}));
        EXPECT_EQ(menuButton->text(), "None");
    }
    {
        Host host(inputs(FieldKind::toggle, none));
        host.click("toggle");
        host.click("toggle");
        EXPECT_EQ(host.writes, (std::vector{sc("true"), sc("false")}));
    }
    {
        Host host(inputs(FieldKind::date, none));
        EXPECT_FALSE(host.find("clearDate")->isVisible());
        host.find<QDateEdit>("datePicker")->calendarWidget()->clicked(QDate(2024, 3, 9));
        EXPECT_EQ(host.find<QDateEdit>("datePicker")->date(), QDate(2024, 3, 9));
        host.click("clearDate");
        EXPECT_EQ(host.writes, (std::vector{sc("2024-03-09"), none}));
    }
}

TEST(ProfileFieldRowTest, OptionChipsAndTokensWriteThroughTheRow) {
    auto chipNamed = [](const Host& host, const QString& title) -> QPushButton* {
        QApplication::processEvents(); // a layout shows new children on the next turn
        for (auto* chip : host.all<QPushButton>("optionChip"))
            if (chip->text() == title && chip->isVisible()) return chip;
        return nullptr;
    };
    {
        Host host(inputs(FieldKind::select, li({"B-cam", "A-cam"}), {"A-cam", "B-cam"}));
        EXPECT_TRUE(chipNamed(host, "B-cam")->property("active").toBool());
        EXPECT_FALSE(chipNamed(host, "A-cam")->property("active").toBool());
        QTest::mouseClick(chipNamed(host, "A-cam"), Qt::LeftButton);
        QTest::mouseClick(chipNamed(host, "A-cam"), Qt::LeftButton);
        EXPECT_EQ(host.writes, (std::vector{sc("A-cam"), none}));
    }
    {
        Host host(inputs(FieldKind::multiSelect, sc("x"), {"x", "y"}));
        QTest::mouseClick(chipNamed(host, "y"), Qt::LeftButton);
        QTest::mouseClick(chipNamed(host, "x"), Qt::LeftButton);
        QTest::mouseClick(chipNamed(host, "y"), Qt::LeftButton);
        EXPECT_EQ(host.writes, (std::vector{li({"x", "y"}), li({"y"}), none}));
    }
    {
        Host host(inputs(FieldKind::select, none));
        EXPECT_TRUE(host.find("emptyText")->isVisible());
        EXPECT_EQ(host.find<QLabel>("emptyText")->text(), "No options");
        EXPECT_EQ(host.find("addOption"), nullptr) << "no adding without the callback";
    }
    {
        Host host(inputs(FieldKind::keywords, sc("sun")));
        auto* add = host.find<QLineEdit>("tokenAdd");
        EXPECT_EQ(add->placeholderText(), "add \u2192 Return");
        for (const char* typed : {"rain", " sun ", "a, b", ""}) {
            add->setFocus();
            QTest::keyClicks(add, typed);
            QTest::keyClick(add, Qt::Key_Return);
            EXPECT_EQ(add->text(), "") << typed;
        }
        EXPECT_EQ(host.writes, (std::vector{li({"sun", "rain"}), li({"sun", "rain", "a, b"})}));
        auto removes = host.all<QToolButton>("removeToken");
        ASSERT_EQ(removes.size(), 3);
        QTest::mouseClick(removes[0], Qt::LeftButton);
        EXPECT_EQ(host.writes.back(), li({"rain", "a, b"}));
    }
    {
        Host host(inputs(FieldKind::players, none));
        EXPECT_EQ(host.find<QLabel>("emptyText")->text(), "None");
        EXPECT_TRUE(host.find("emptyText")->isVisible());
        EXPECT_EQ(host.find("tokenAdd"), nullptr);
        host.row->setValue(li({"p1", "p2", "p1"}));
        QTest::mouseClick(host.all<QToolButton>("removeToken")[0], Qt::LeftButton);
        EXPECT_EQ(host.writes, (std::vector{li({"p2"})}));
    }
}

TEST(ProfileFieldRowTest, CommitTextFieldsCommitOnReturnAndOnLeavingChanged) {
    Host host(inputs(FieldKind::number, sc("7")));
    auto* other = new QLineEdit(host.window.get());
    host.window->layout()->addWidget(other);
    auto* field = host.row->findChild<CommitTextField*>("commitText");
    auto* edit = qobject_cast<QLineEdit*>(field->editor());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.window.get()));

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(host.writes, (std::vector{sc("7")})) << "Return on an unchanged field commits again";
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(host.writes.size(), 1U) << "leaving an unchanged field commits nothing";

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "  12 ");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(host.writes.back(), sc("12"));
    EXPECT_EQ(edit->text(), "12") << "the stored form replaces the draft";
    EXPECT_EQ(host.writes.size(), 2U);

    edit->setFocus();
    QTest::keyClicks(edit, "5");
    host.row->setValue(sc("99"));
    EXPECT_EQ(edit->text(), "99") << "a value from elsewhere replaces the typed text";
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(host.writes.size(), 2U);

    Host text(inputs(FieldKind::aiDescription, li({"first", "second"})));
    auto* multi = qobject_cast<QPlainTextEdit*>(text.row->findChild<CommitTextField*>("commitText")->editor());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->toPlainText(), "first");
    EXPECT_EQ(multi->placeholderText(), "text");
    multi->setFocus();
    multi->selectAll();
    QTest::keyClicks(multi, " line");
    QTest::keyClick(multi, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(multi, "two ");
    EXPECT_TRUE(text.writes.empty()) << "typing and Shift+Return write nothing";
    QTest::keyClick(multi, Qt::Key_Return);
    QTest::keyClick(multi, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(multi, Qt::Key_Space);
    QTest::keyClick(multi, Qt::Key_Return);
    EXPECT_EQ(text.writes, (std::vector{sc(" line\ntwo "), none}));
}

TEST(ProfileFieldRowTest, SubjectChipsCollapseUnlinkAndAdd) {
    auto in = inputs(FieldKind::subject, li({"Cy", "Ana", "Bo", "Dee", "Eve"}));
    in.subjectDisplayOrder = Strings{"bo", "ANA"};
    in.confirmedSubjectNames = std::set<std::string>{"ana"};
    std::vector<std::string> unlinked;
    in.onSubjectUnlink = [&](const std::string& name) { unlinked.push_back(name); };
    std::vector<std::pair<std::string, std::function<void(std::vector<core::Entity>)>>> asked;
    in.subjectSuggest = [&](const std::string& q, std::function<void(std::vector<core::Entity>)> reply) {
        asked.emplace_back(q, std::move(reply));
    };
    Host host(std::move(in));
    EXPECT_EQ(chipTexts(*host.row, "subject"), (QStringList{"Bo", "Ana", "Cy", "Dee"}));
    EXPECT_EQ(host.find<QPushButton>("showMore")->text(), "+1 more");
    host.click("showMore");
    EXPECT_EQ(chipTexts(*host.row, "subject").size(), 5);
    host.click("showLess");
    EXPECT_EQ(chipTexts(*host.row, "subject").size(), 4);

    for (QWidget* chip : host.row->findChildren<QWidget*>("chip")) {
        if (chip->property("subject").toString() != "Ana") continue;
        auto* remove = chip->findChild<QToolButton*>("removeSubject");
        EXPECT_TRUE(remove->toolTip().contains("unlinks the subject"));
        QTest::mouseClick(remove, Qt::LeftButton);
    }
    EXPECT_EQ(unlinked, Strings{"Ana"});
    EXPECT_TRUE(host.writes.empty()) << "a confirmed subject is unlinked, not written";

    auto* add = host.row->findChild<SubjectFieldControl*>()->addField()->field();
    add->setFocus();
    QTest::keyClicks(add, "ca");
    ASSERT_EQ(asked.size(), 2U);
    core::Entity stale;
    stale.name = "Carl";
    asked[0].second({stale});
    EXPECT_TRUE(host.find("subjectHits")->isHidden()) << "the answer for an older text is dropped";
    core::Entity item;
    item.name = "Camera Bag";
    item.kind = "item";
    asked[1].second({item});
    auto* hit = host.find<QPushButton>("subjectHit");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->property("symbol").toString(), "shippingbox");
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(host.writes.back(), li({"Cy", "Ana", "Bo", "Dee", "Eve", "Camera Bag"}));
    EXPECT_EQ(add->text(), "");

    QTest::keyClicks(add, " , ,");
    QTest::keyClick(add, Qt::Key_Return);
    EXPECT_EQ(add->text(), " , ,") << "nothing to add keeps the draft";
    add->clear();
    QTest::keyClicks(add, "eve, Fay, fay");
    QTest::keyClick(add, Qt::Key_Return);
    EXPECT_EQ(host.writes.size(), 2U);
    EXPECT_EQ(host.writes.back(), li({"Cy", "Ana", "Bo", "Dee", "Eve", "Camera Bag", "Fay"}));
}

TEST(ProfileFieldRowTest, AddOptionSelectsExistingOrConfirmsANewOne) {
    for (FieldKind kind : {FieldKind::select, FieldKind::multiSelect}) {
        auto in = inputs(kind, kind == FieldKind::select ? sc("B-cam") : li({"A-cam"}), {"A-cam", "B-cam"});
        in.def.label = "Camera";
        in.paletteNameForAddOption = "Doc";
        Host* self = nullptr;
        in.onAddOption = [&self](const std::string& option) { self->calls.push_back("add " + option); };
        Host host(std::move(in));
        self = &host;
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.window.get()));
        auto* field = host.find<QLineEdit>("addOptionField");
        EXPECT_FALSE(field->isVisible());

        host.click("addOption");
        EXPECT_TRUE(field->isVisible());
        EXPECT_TRUE(field->hasFocus()) << "the field takes the focus at once";
        QTest::keyClicks(field, "b-cam");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(host.writes.back(), kind == FieldKind::select ? none : li({"A-cam", "B-cam"}));
        EXPECT_FALSE(field->isVisible());
        EXPECT_EQ(field->text(), "");

        host.click("addOption");
        QTest::keyClicks(field, "  C-cam ");
        QTest::keyClick(field, Qt::Key_Return);
        QMessageBox* box = host.row->pendingConfirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Add \u201CC-cam\u201D to Camera?");
        EXPECT_TRUE(box->informativeText().contains("palette \u201CDoc\u201D"));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        box->findChild<QPushButton*>("cancel")->click();
        QApplication::processEvents();
        EXPECT_FALSE(host.row->pendingNewOption());
        EXPECT_TRUE(field->isVisible()) << "Cancel leaves the field open";
        EXPECT_EQ(field->text(), "  C-cam ");

        host.calls.clear();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        host.row->pendingConfirmation()->findChild<QPushButton*>("add")->click();
        QApplication::processEvents();
        EXPECT_EQ(host.calls, (Strings{"add C-cam", "write"})) << "the palette first, then the value";
        EXPECT_EQ(host.writes.back(), kind == FieldKind::select ? sc("C-cam") : li({"A-cam", "B-cam", "C-cam"}));
        EXPECT_FALSE(host.row->addingOption());

        host.click("addOption");
        QTest::keyClicks(field, "   ");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(field->isVisible()) << "a blank entry closes the field";
        host.click("addOption");
        EXPECT_EQ(field->text(), "   ") << "and keeps its text for the next opening";
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(field->isVisible());
        EXPECT_EQ(field->text(), "");
    }
}

TEST(ProfileFieldRowTest, SuggestionAreaCallsOnlyItsCallbacks) {
    std::vector<std::string> calls;
    auto in = inputs(FieldKind::subject, none);
    in.suggestion = index::LogSuggestion{"field", li({"A", "B", "C", "D", "E"}), 0.5};
    in.onAcceptOne = [&](const std::string& v) { calls.push_back("accept " + v); };
    in.onRejectOne = [&](const std::string& v) { calls.push_back("reject " + v); };
    Host host(std::move(in));
    auto* area = host.find("suggestionArea");
    EXPECT_TRUE(area->isVisible());
    EXPECT_EQ(area->accessibleName(), "AI suggested 5 values for Field: A, B, C, D, E");
    EXPECT_EQ(chipTexts(*area, "value"), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(area->findChild<QPushButton*>("showMore")->text(), "+1 more");
    EXPECT_EQ(area->findChild<QWidget*>("confidencePips")->property("level").toInt(), 2);
    QTest::mouseClick(area->findChild<QPushButton*>("showMore"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(chipTexts(*area, "value").size(), 5);
    for (QWidget* chip : area->findChildren<QWidget*>("chip")) {
        if (!chip->isVisible()) continue;
        if (chip->property("value") == "B") QTest::mouseClick(chip->findChild<QToolButton*>("acceptOne"), Qt::LeftButton);
        if (chip->property("value") == "E") QTest::mouseClick(chip->findChild<QToolButton*>("rejectOne"), Qt::LeftButton);
    }
    EXPECT_EQ(calls, (Strings{"accept B", "reject E"}));
    EXPECT_TRUE(host.writes.empty());
    host.row->setSuggestion(std::nullopt);
    EXPECT_FALSE(area->isVisible());

    std::vector<std::string> whole;
    auto described = inputs(FieldKind::aiDescription, none);
    described.suggestion = index::LogSuggestion{"field", sc("A dog runs"), 0.9};
    described.onAccept = [&] { whole.push_back("accept"); };
    described.onAcceptEdited = [&](const std::string& t) { whole.push_back("edited " + t); };
    described.examplePromptName = "Ana";
    described.onExampleSkip = [&] { whole.push_back("skip"); };
    Host desc(std::move(described));
    desc.click("acceptSuggestion");
    desc.click("rejectSuggestion");
    desc.click("editDescription");
    auto* editor = desc.find<QPlainTextEdit>("descriptionEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), "A dog runs");
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "!");
    desc.click("saveConfirm");
    QApplication::processEvents();
    desc.click("exampleSkip");
    EXPECT_EQ(whole, (Strings{"accept", "edited A dog runs!", "skip"}));
    EXPECT_EQ(desc.find<QLabel>("examplePromptText")->toolTip(), "Add a visual example of \u201CAna\u201D?");

    auto plain = inputs(FieldKind::text, none);
    plain.suggestion = index::LogSuggestion{"field", li({"x", "y"}), 0.1};
    plain.onAcceptEdited = [](const std::string&) {};
    Host text(std::move(plain));
    EXPECT_EQ(text.find("editDescription"), nullptr) << "only a description can be edited";
    EXPECT_EQ(text.find<QLabel>("suggestionText")->text(), "x, y") << "no per-value callbacks: one whole row";
}

TEST(ProfileFieldRowTest, PaletteOfEveryKindScreenshot) {
    QWidget palette;
    auto* column = new QVBoxLayout(&palette);
    palette.setStyleSheet(QStringLiteral("background: #0e0805; color: #f2e5d3;"));
    const std::vector<std::pair<FieldKind, FieldValue>> fields{
        {FieldKind::flag, sc("good")},           {FieldKind::rating, sc("4")},
        {FieldKind::color, sc("blue")},          {FieldKind::text, sc("Wide shot of the harbour")},
        {FieldKind::keywords, li({"sun", "boats"})}, {FieldKind::select, sc("B-cam")},
        {FieldKind::multiSelect, li({"A-cam", "C-cam"})}, {FieldKind::toggle, sc("true")},
        {FieldKind::players, li({"#7 Ana"})},    {FieldKind::number, sc("12")},
        {FieldKind::date, sc("2024-05-06")},     {FieldKind::subject, li({"Ana", "Bo", "Cy", "Dee", "Eve"})},
        {FieldKind::aiDescription, none}};
    std::vector<FieldValue> writes;
    for (const auto& [kind, value] : fields) {
        ProfileFieldRow::Inputs in;
        in.def = field(kind, {"A-cam", "B-cam", "C-cam"}, std::string(displayName(kind)));
        in.value = value;
        in.onWrite = [&writes](const FieldValue& v) { writes.push_back(v); };
        if (kind == FieldKind::select) in.onAddOption = [](const std::string&) {};
        if (kind == FieldKind::aiDescription) in.suggestion = index::LogSuggestion{"d", sc("Boats leave at dawn"), 0.7};
        column->addWidget(new ProfileFieldRow(&palette, std::move(in)));
    }
    palette.resize(440, palette.sizeHint().height());
    palette.show();
    QApplication::processEvents();
    EXPECT_FALSE(quillon::test::saveScreenshot(palette, "field-rows-by-kind").isEmpty());
    EXPECT_TRUE(writes.empty());
}

} // namespace
} // namespace quillon::app
