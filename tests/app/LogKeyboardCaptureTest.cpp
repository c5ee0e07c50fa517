#include "app/views/logging/LogKeyboardCapture.h"

#include "CodeTable.h"
#include "app/library/LogInputController.h"
#include "core/palette/BindingAction.h"
#include "core/palette/CodeLayer.h"
#include "core/palette/KeyBinding.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace quillon::app {
namespace {

using core::ModifierLayer;
using index::FieldValue;

core::FieldDef textField(const std::string& key) {
    core::FieldDef::Init init;
    init.key = key;
    init.label = key;
    init.target = core::FieldTarget::logField;
    return core::FieldDef(std::move(init));
}

// "a" stamps scene 12; Alt types a code into "player" from a one-row table.
core::LogSelectorProfile palette() {
    core::LogSelectorProfile::Init init;
    init.id = "p";
    init.name = "P";
    init.fields = {textField("scene"), textField("player")};
    init.bindings = {core::KeyBinding(ModifierLayer::base, "a", core::BindingAction::stamp("scene", "12"))};
    init.codeLayers = {core::CodeLayer(ModifierLayer::option, "player", "roster")};
    init.lookupTables = {test::codeTable({{{"no", "7"}, {"name", "Bob"}}})};
    return core::LogSelectorProfile(std::move(init));
}

// A window with a text field and the capture, over a controller without a library (values stay local).
struct Host {
    Host() {
        controller.setProfile(palette());
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        layout->addWidget(edit);
        capture = new LogKeyboardCapture(&window, &controller, true);
        layout->addWidget(capture);
        window.show();
        window.activateWindow();
    }
    LogInputController controller;
    QWidget window;
    QLineEdit* edit = nullptr;
    LogKeyboardCapture* capture = nullptr;
};

TEST(LogKeyboardCaptureTest, TakesTheFocusOnANewTokenUnlessTextIsBeingEdited) {
    Host host;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    host.edit->setFocus();
    host.capture->setRefocusToken(QVariantList{"clip-a", 1});
    QApplication::processEvents();
    EXPECT_TRUE(host.edit->hasFocus()) << "a text field being edited keeps its focus";

    host.edit->clearFocus();
    host.capture->setRefocusToken(QVariantList{"clip-a", 1});
    QApplication::processEvents();
    EXPECT_FALSE(host.capture->hasFocus()) << "an equal token does not refocus";
    host.capture->setRefocusToken(QVariantList{"clip-b", 1});
    QApplication::processEvents();
    EXPECT_TRUE(host.capture->hasFocus());

    host.capture->clearFocus();
    host.capture->setActive(false);
    host.capture->setRefocusToken(QVariantList{"clip-c", 1});
    QApplication::processEvents();
    EXPECT_FALSE(host.capture->hasFocus()) << "inactive: the token is recorded, no refocus";
}

TEST(LogKeyboardCaptureTest, KeysReachTheControllerAndDeclinedOnesGoOn) {
    Host host;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    host.edit->clearFocus();
    host.capture->setRefocusToken(1);
    QApplication::processEvents();
    ASSERT_TRUE(host.capture->hasFocus());

    QTest::keyClick(host.capture, Qt::Key_A);
    EXPECT_EQ(host.controller.values().at("scene"), FieldValue::scalar("12"));

    // Holding Alt arms the code layer; typing fills it; releasing commits.
    QTest::keyPress(host.capture, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(host.controller.codeEntry());
    EXPECT_EQ(host.controller.codeEntry()->codeLayer.layer, ModifierLayer::option);
    QTest::keyClick(host.capture, Qt::Key_7, Qt::AltModifier);
    EXPECT_EQ(host.controller.codeEntry()->buffer, "7");
    QTest::keyRelease(host.capture, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_FALSE(host.controller.codeEntry());
    EXPECT_EQ(host.controller.values().at("player"), FieldValue::scalar("Bob"));

    // Modifier changes while a text field is edited open no code entry.
    host.edit->setFocus();
    QTest::keyPress(host.edit, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(host.controller.codeEntry());
    QTest::keyRelease(host.edit, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(host.edit->hasFocus());

    // Inactive, the capture passes every key on.
    host.controller.write(textField("scene"), FieldValue::cleared(), sidecar::LogSource::user);
    host.capture->setFocus();
    host.capture->setActive(false);
    QTest::keyClick(host.capture, Qt::Key_A);
    EXPECT_EQ(host.controller.values().at("scene"), FieldValue::cleared());
}

} // namespace
} // namespace quillon::app
