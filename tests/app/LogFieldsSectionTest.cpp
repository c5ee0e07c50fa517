#include "app/views/logging/LogFieldsSection.h"

#include "LibraryViewModelEditsFixture.h"
#include "Screenshot.h"
#include "app/library/LibraryViewModelLogFieldsCache.h"
#include "app/library/LibraryViewModelSelection.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/views/logging/CommitTextField.h"
#include "app/views/logging/ProfileFieldRow.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "sidecar/files/SidecarPaths.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillon::app {
namespace {

using namespace test;
using core::FieldKind;
using core::FieldTarget;
using index::FieldValue;
using Orphan = LogFieldsInspectorSection::Orphan;

Orphan orphan(std::optional<std::string> profileID) {
    Orphan o;
    o.key = "k";
    o.profileID = std::move(profileID);
    return o;
}

TEST(LogFieldsInspectorTextTest, OrphanValuesAndTheirProvenanceNote) {
    EXPECT_EQ(LogFieldsInspectorSection::orphanValueText(FieldValue::cleared()), "\u2014");
    EXPECT_EQ(LogFieldsInspectorSection::orphanValueText(FieldValue::list({"a", "b"})), "a, b");
    EXPECT_EQ(LogFieldsInspectorSection::orphanValueText(FieldValue::scalar("x")), "x");

    const std::vector<std::pair<std::vector<Orphan>, std::string>> notes = {
        {{orphan(std::nullopt)}, "Logged with a different palette. These values are shown read-only."},
        {{orphan("golf"), orphan("golf"), orphan(std::nullopt)},
         "Logged with \u201Cgolf\u201D. These values are shown read-only."},
        {{orphan("a"), orphan("b"), orphan("c")}, "Logged with 3 other palettes. These values are shown read-only."},
    };
    for (const auto& [orphans, note] : notes) EXPECT_EQ(LogFieldsInspectorSection::orphanProvenanceNote(orphans), note);
}

class LogFieldsInspectorSectionTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        core::LogSelectorProfile::Init init;
        init.id = "sports";
        init.name = "Sports";
        init.fields = {field("scene", FieldKind::number, FieldTarget::logField),
                       field("take", FieldKind::number, FieldTarget::logField)};
        sports = core::LogSelectorProfile(init);
        auto& state = model->mutableState();
        state.logProfiles = {sports};
        state.activeLogProfileID = "sports";
        state.activeProjectID = "p1";
        second = id(card / "A010.mp4");
        index::DatabaseLogFields fields(*primary);
        fields.setLogField("scene", "9", sidecar::LogSource::user, std::nullopt, true, "sports", local);
        fields.setLogField("mood", "calm", sidecar::LogSource::user, std::nullopt, true, "golf", local);
        fields.setLogFieldList("crew", {"Ann", "Bob"}, sidecar::LogSource::user, std::nullopt, false, "golf", local);
    }
    std::unique_ptr<QWidget> show(const AssetID& clip) {
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        section = new LogFieldsInspectorSection(window.get(), *model, model->state().assetByID.at(clip));
        layout->addWidget(section);
        window->resize(360, 420);
        window->show();
        return window;
    }
    bool reconciled() {
        return pumpUntil([&] { return section->values().count("scene") == 1; });
    }
    std::optional<FieldValue> stored(const AssetID& clip, const std::string& key) {
        const auto values = index::DatabaseFieldReads(*primary).fieldValues(sports, clip);
        const auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    QLineEdit* editorOf(const std::string& key) {
        for (auto* row : section->rows())
            if (row->def().key == key) return qobject_cast<QLineEdit*>(row->findChild<CommitTextField*>()->editor());
        return nullptr;
    }
    QString shown(const std::string& key) {
        auto* editor = editorOf(key);
        return editor ? editor->text() : QStringLiteral("<no editor>");
    }

    core::LogSelectorProfile sports;
    AssetID second;
    LogFieldsInspectorSection* section = nullptr;
};

TEST_F(LogFieldsInspectorSectionTest, ShowsThePalettesFieldsAndTheOrphansReadOnly) {
    const auto window = show(local);
    EXPECT_EQ(section->header()->text(), QStringLiteral("Log \u00B7 Sports"));
    ASSERT_EQ(section->rows().size(), 2u);
    EXPECT_EQ(section->orphanSection(), nullptr) << "no cache entry: empty rows, no orphans until the read returns";
    ASSERT_TRUE(reconciled());

    auto* scene = editorOf("scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->text(), QStringLiteral("9"));
    EXPECT_EQ(shown("take"), QString()) << "a field without a value shows cleared";
    ASSERT_NE(section->orphanSection(), nullptr);
    QStringList keys, values;
    for (auto* label : section->orphanSection()->findChildren<QLabel*>("orphanKey")) keys << label->text();
    for (auto* label : section->orphanSection()->findChildren<QLabel*>("orphanValue")) values << label->text();
    EXPECT_EQ(keys, (QStringList{"crew", "mood"})) << "by key";
    EXPECT_EQ(values, (QStringList{"Ann, Bob", "calm"}));
    EXPECT_EQ(section->orphanSection()->findChildren<QLabel*>("orphanConfirmed").size(), 1) << "only mood is confirmed";
    EXPECT_EQ(section->orphanSection()->findChild<QLabel*>("orphanNote")->text(),
              QStringLiteral("Logged with \u201Cgolf\u201D. These values are shown read-only."));
    EXPECT_FALSE(section->warningRow()->isVisible());
    EXPECT_TRUE(section->orphanSection()->isVisible());
    EXPECT_FALSE(quillon::test::saveScreenshot(*window, "log-fields-inspector").isEmpty());

    // Collapsing hides the fields.
    QTest::mouseClick(section->header(), Qt::LeftButton);
    EXPECT_FALSE(section->isExpanded());
    EXPECT_FALSE(scene->isVisible());
}

TEST_F(LogFieldsInspectorSectionTest, AnEditLandsInEverySelectedClipsIndex) {
    model->selection().select(local, SelectionWriteReason::click);
    model->selection().toggleSelect(second);
    const auto window = show(local);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(reconciled());

    auto* take = editorOf("take");
    ASSERT_NE(take, nullptr);
    take->setFocus();
    QTest::keyClicks(take, "4");
    QTest::keyClick(take, Qt::Key_Return);
    EXPECT_EQ(section->values().at("take"), FieldValue::scalar("4")) << "shown before it lands";
    ASSERT_TRUE(pumpUntil([&] { return stored(second, "take") == FieldValue::scalar("4"); }));
    EXPECT_EQ(stored(local, "take"), FieldValue::scalar("4"));
    for (const auto& clip : {local, second})
        EXPECT_TRUE(breadcrumbWritten("write-through sidecar \u2014 " + fs::path(clip.rawValue()).filename().string()));
    EXPECT_NE(slurp(sidecar::SidecarPaths::quillJSONURL(second.rawValue())).find("take"), std::string::npos)
        << "the other selected clip's sidecar carries the value";

    // The write's revision reloads the section from the index.
    ASSERT_TRUE(pumpUntil([&] { return model->logFieldsCache().cachedLogInspectorBatch(local).has_value(); }));
    EXPECT_EQ(model->logFieldsCache().cachedLogInspectorBatch(local)->values.at("take"), FieldValue::scalar("4"));
    ASSERT_TRUE(pumpUntil([&] { return shown("take") == QStringLiteral("4"); }));
}

TEST_F(LogFieldsInspectorSectionTest, AnUnreachableIndexKeepsThePaintedValuesUnderAWarningWithRetry) {
    {
        const auto first = show(local);
        ASSERT_TRUE(reconciled()); // fills the cache
    }
    model->mutableState().database = nullptr; // the drive stopped answering
    const auto window = show(local);
    EXPECT_EQ(shown("scene"), QStringLiteral("9")) << "painted from memory at once";
    ASSERT_TRUE(pumpUntil([&] { return section->isUnreachable(); }));
    EXPECT_TRUE(section->warningRow()->isVisible());
    EXPECT_EQ(shown("scene"), QStringLiteral("9")) << "the painted values stay";
    EXPECT_FALSE(quillon::test::saveScreenshot(*window, "log-fields-inspector-unreachable").isEmpty());

    model->mutableState().database = primary;
    index::DatabaseLogFields(*primary).setLogField("scene", "10", sidecar::LogSource::user, std::nullopt, true, "sports",
                                                   local);
    QTest::mouseClick(section->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !section->isUnreachable(); }));
    ASSERT_TRUE(pumpUntil([&] { return shown("scene") == QStringLiteral("10"); }));
    EXPECT_FALSE(section->warningRow()->isVisible());
}

} // namespace
} // namespace quillon::app
