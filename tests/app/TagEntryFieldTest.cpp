#include "LibraryViewModelFixture.h"
#include "PumpUntil.h"
#include "Screenshot.h"

#include "app/views/logging/TagEntryField.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillon::app {
namespace {

using namespace test;

class TagEntryFieldTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        open({card});
        auto& vocabulary = model->tagVocabulary();
        const double now = core::unixSeconds();
        vocabulary.registerTag("harbour", core::unixTime(now - 86400));
        for (int i = 0; i < 5; ++i) vocabulary.registerTag("rain", core::unixTime(now - 3600));
        vocabulary.registerTag("sunrise", core::unixTime(now - 40 * 86400));
        vocabulary.registerTag("crane", core::unixTime(now - 7200));
        auto* column = new QVBoxLayout(&window);
        field = new TagEntryField(
            &window, model->tagVocabulary(), [this](const QString& tag) { committed << tag; },
            [this](const QString& tag) { removed << tag; });
        column->addWidget(field);
        window.resize(360, 120);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->input()->setFocus();
    }
    QStringList rows() const {
        QStringList out;
        for (QFrame* row : field->popover()->findChildren<QFrame*>("suggestionRow"))
            if (row->isVisible()) out << row->property("tag").toString();
        return out;
    }
    void type(const char* text) {
        QTest::keyClicks(field->input(), text);
        QApplication::processEvents();
    }

    QWidget window;
    TagEntryField* field = nullptr;
    QStringList committed, removed;
};

TEST_F(TagEntryFieldTest, TypingRanksTheVocabularyAndKeysCommitWithoutLeavingTheField) {
    type("ra");
    ASSERT_TRUE(pumpUntil([&] { return rows().size() == 2; }, 5));
    EXPECT_EQ(rows(), (QStringList{"rain", "crane"})) << "a prefix outranks a substring";
    EXPECT_TRUE(field->popover()->isVisible());
    EXPECT_TRUE(field->input()->hasFocus()) << "the list does not take the focus";
    quillon::test::saveScreenshot(window, "tag-entry-field");

    QTest::keyClick(field->input(), Qt::Key_Down);
    QTest::keyClick(field->input(), Qt::Key_Down);
    EXPECT_EQ(field->state().highlight, 0U) << "Down wraps";
    QTest::keyClick(field->input(), Qt::Key_Up);
    QTest::keyClick(field->input(), Qt::Key_Return);
    EXPECT_EQ(committed, QStringList{"crane"});
    EXPECT_EQ(field->input()->text(), "");
    EXPECT_FALSE(field->popover()->isVisible());
    EXPECT_TRUE(field->input()->hasFocus());

    type("sun");
    ASSERT_TRUE(pumpUntil([&] { return rows() == QStringList{"sunrise"}; }, 5));
    QTest::keyClick(field->input(), Qt::Key_Escape);
    EXPECT_FALSE(field->popover()->isVisible());
    EXPECT_EQ(field->input()->text(), "sun");
    QTest::keyClick(field->input(), Qt::Key_Tab);
    EXPECT_EQ(committed.back(), "sunrise") << "Tab takes the first suggestion while the list is hidden";
    EXPECT_TRUE(field->input()->hasFocus()) << "Tab does not move the focus";

    type("har");
    ASSERT_TRUE(pumpUntil([&] { return rows() == QStringList{"harbour"}; }, 5));
    auto* row = field->popover()->findChild<QFrame*>("suggestionRow");
    EXPECT_EQ(row->findChild<QLabel*>("subtitle")->text(), "used once \u00B7 last 1 day ago");
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(committed.back(), "harbour");

    type("cr");
    EXPECT_TRUE(field->popover()->isVisible());
    auto* elsewhere = new QLineEdit(&window);
    elsewhere->show();
    elsewhere->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(field->popover()->isVisible()) << "leaving the field dismisses the list";
    EXPECT_EQ(field->input()->text(), "cr");
}

TEST_F(TagEntryFieldTest, SeparatorsCreateHintAndChips) {
    QTest::keyClicks(field->input(), "golden hour,");
    EXPECT_EQ(committed, QStringList{"golden hour"});
    EXPECT_EQ(field->input()->text(), "");
    QTest::keyClicks(field->input(), ",");
    EXPECT_EQ(committed.size(), 1) << "a lone comma commits nothing";

    type("zzz ");
    ASSERT_TRUE(pumpUntil([&] { return field->popover()->findChild<QLabel*>("createHint") != nullptr; }, 5));
    EXPECT_EQ(field->popover()->findChild<QLabel*>("createHint")->text(), "Press Return to create \"zzz \"");
    QTest::keyClick(field->input(), Qt::Key_Return);
    EXPECT_EQ(committed.back(), "zzz");

    EXPECT_EQ(field->input()->placeholderText(), "Add tags\u2026");
    field->setAppliedTags({"rain", "dusk"});
    EXPECT_EQ(field->input()->placeholderText(), "Add tag");
    auto removes = field->findChildren<QToolButton*>("removeTag");
    ASSERT_EQ(removes.size(), 2);
    QTest::mouseClick(removes[1], Qt::LeftButton);
    EXPECT_EQ(removed, QStringList{"dusk"});
}

} // namespace
} // namespace quillon::app
