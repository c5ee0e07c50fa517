#include "LibraryViewModelFixture.h"
#include "Screenshot.h"

#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/views/main/PalettePickerMenu.h"
#include "app/views/main/ProxyModeMenu.h"
#include "core/palette/DefaultLogSelectorProfiles.h"

#include <QAction>
#include <QLabel>
#include <QWidgetAction>

namespace quillon::app {
namespace {

using namespace test;
using Property = LibraryViewModel::Property;
namespace Profiles = core::DefaultLogSelectorProfiles;

// A name as a menu title carries it, shown verbatim.
QString title(const std::string& name) {
    return QString::fromStdString(name).replace("&", "&&");
}

class PaletteAndProxyMenusTest : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        open({card});
        model->mutableState().logProfiles = {Profiles::standard(), Profiles::wedding()};
        model->bump(&LibraryState::profilesRevision, Property::profilesRevision);
    }
    static QAction* action(QMenu& menu, const QString& name) { return menu.findChild<QAction*>(name); }
    static QStringList texts(QMenu& menu) {
        QStringList out;
        for (QAction* a : menu.actions()) out << (a->isSeparator() ? "---" : a->text());
        return out;
    }
    void showKind(std::optional<core::MediaKind> kind) {
        model->mutableState().kindFilter = kind;
        model->filter().invalidateFilter("test");
        model->bump(&LibraryState::filterVersion, Property::filterVersion);
    }
};

TEST_F(PaletteAndProxyMenusTest, PalettePickerListsPalettesChecksTheActiveOneAndSwitches) {
    const auto wedding = Profiles::wedding();
    model->preferences().setActiveLogProfile(wedding.id);
    PalettePickerMenu menu(*model);
    EXPECT_EQ(menu.title(), title(wedding.name));
    EXPECT_EQ(texts(menu), (QStringList{title(Profiles::standard().name), title(wedding.name),
                                        "---", QString::fromUtf8("Learn from these files\u2026"),
                                        QString::fromUtf8("Edit Logging Palette\u2026"), "---", ""}));
    EXPECT_TRUE(action(menu, QString::fromStdString("profile:" + wedding.id))->isChecked());
    auto* note = qobject_cast<QWidgetAction*>(action(menu, "alwaysOnNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(note->defaultWidget())->text(), "Keyboard shortcuts are always on for this palette");
    EXPECT_FALSE(note->defaultWidget()->isEnabled()) << "not a command";
    quillon::test::saveScreenshot(menu, "palette-picker");
    EXPECT_FALSE(action(menu, QString::fromStdString("profile:" + Profiles::standard().id))->isChecked());

    action(menu, QString::fromStdString("profile:" + Profiles::standard().id))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->state().activeLogProfileID, Profiles::standard().id);
    EXPECT_EQ(defaults->string("logSelector.activeProfileID"), Profiles::standard().id);
    EXPECT_EQ(menu.title(), title(Profiles::standard().name));
    EXPECT_TRUE(action(menu, QString::fromStdString("profile:" + Profiles::standard().id))->isChecked());

    // A palette id that names no loaded palette checks nothing; the title names the built-in it falls back to.
    model->preferences().setActiveLogProfile("sports");
    QCoreApplication::processEvents();
    for (QAction* a : menu.actions()) EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
    EXPECT_EQ(menu.title(), title(Profiles::sports().name));
}

TEST_F(PaletteAndProxyMenusTest, LearnNeedsThreeClipsAndProposesTheFolderName) {
    PalettePickerMenu menu(*model);
    QStringList proposed;
    QObject::connect(&menu, &PalettePickerMenu::learnRequested, [&](const QString& name) { proposed << name; });

    showKind(core::MediaKind::video); // A002.mov and A010.mp4
    QCoreApplication::processEvents();
    ASSERT_EQ(model->filter().filteredAssets().size(), 2u);
    EXPECT_FALSE(action(menu, "learn")->isEnabled());
    showKind(std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_GE(model->filter().filteredAssets().size(), 3u);
    EXPECT_TRUE(action(menu, "learn")->isEnabled());

    action(menu, "learn")->trigger();
    model->assign(&LibraryState::selectedFolder, std::optional<fs::path>(dir / "shoot" / "DAY_02"), Property::selectedFolder);
    action(menu, "learn")->trigger();
    model->assign(&LibraryState::selectedFolder, std::optional<fs::path>(dir / "shoot" / "DAY_03/"), Property::selectedFolder);
    action(menu, "learn")->trigger();
    EXPECT_EQ(proposed, (QStringList{"Learned Profile", "DAY_02", "DAY_03"}));
}

TEST_F(PaletteAndProxyMenusTest, EditingPalettesNeedsAProject) {
    PalettePickerMenu menu(*model);
    QStringList opened;
    QObject::connect(&menu, &PalettePickerMenu::openWindowRequested, [&](const QString& id) { opened << id; });

    action(menu, "editPalette")->trigger();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(model->state().projectGatePrompt);
    EXPECT_EQ(model->state().projectGatePrompt->reason, "Editing a palette's special fields needs a project home.");

    model->assign(&LibraryState::activeProjectID, std::optional<std::string>("p"), Property::activeProjectID);
    action(menu, "editPalette")->trigger();
    EXPECT_EQ(opened, QStringList{"log-selector"});
}

TEST_F(PaletteAndProxyMenusTest, ProxyMenuWritesTheModeAndItsLabelFollows) {
    ProxyModeMenu menu(*model);
    EXPECT_EQ(menu.title(), "Proxy");
    EXPECT_EQ(menu.property("symbol").toString(), "cloud.fill");
    EXPECT_EQ(menu.labelColour(), QColor(Qt::cyan));
    EXPECT_TRUE(action(menu, "preferProxy")->isChecked());
    EXPECT_EQ(action(menu, "preferProxy")->text(), "Prefer proxy (smaller / faster)");
    EXPECT_EQ(action(menu, "disableProxies")->text(), "Disable proxies (always original)");

    const auto revision = model->state().playbackSourceRevision;
    action(menu, "disableProxies")->trigger();
    EXPECT_EQ(model->state().proxyPlaybackMode, ProxyPlaybackMode::disableProxies);
    EXPECT_EQ(defaults->string("Quillon.proxyPlaybackMode"), "disableProxies");
    EXPECT_EQ(model->state().playbackSourceRevision, revision + 1);
    EXPECT_EQ(menu.title(), "Originals");
    EXPECT_EQ(menu.property("symbol").toString(), "film.stack");
    EXPECT_TRUE(action(menu, "disableProxies")->isChecked());
    EXPECT_FALSE(action(menu, "preferProxy")->isChecked());

    // A change made elsewhere (the View menu) shows here too.
    model->preferences().set(&LibraryState::proxyPlaybackMode, ProxyPlaybackMode::preferProxy);
    EXPECT_EQ(menu.title(), "Proxy");
    EXPECT_TRUE(action(menu, "preferProxy")->isChecked());
}

} // namespace
} // namespace quillon::app
