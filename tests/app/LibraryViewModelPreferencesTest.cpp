#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelSelection.h"
#include "core/jobs/AIFrameDefaultsStamp.h"
#include "core/platform/LoginName.h"
#include "core/platform/UserDefaults.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

namespace quillon::app {
namespace {

namespace fs = std::filesystem;
using core::UserDefaults;
using Prefs = LibraryViewModelPreferences;
using Property = LibraryViewModel::Property;

class LibraryViewModelPreferencesTest : public ::testing::Test {
protected:
    // The model loads the logging profiles from the data folder.
    void SetUp() override { ::setenv("XDG_DATA_HOME", (data.path() / "data").c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
    std::unique_ptr<LibraryViewModel> build(std::optional<fs::path> root = std::nullopt) {
        return std::make_unique<LibraryViewModel>(LibraryViewModel::Services{*defaults}, std::move(root));
    }
    quillon::test::TempDir data;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
};

TEST_F(LibraryViewModelPreferencesTest, StoredValuesReadByTheirRuleWithTypesClampsAndNames) {
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> store;
        std::function<void(const LibraryState&)> check;
    };
    const std::vector<Case> cases = {
        {"nothing stored gives every default", [](UserDefaults&) {},
         [](const LibraryState& s) {
             EXPECT_TRUE(s.drillDown);
             EXPECT_EQ(s.markerAuthor, "@" + core::loginName());
             EXPECT_EQ(s.sortField, core::SortField::name);
             EXPECT_FALSE(s.hasExplicitSortChoice);
             EXPECT_EQ(s.transcriptionEngine, core::TranscriberPreference::whisperCpp); // not auto
             EXPECT_EQ(s.filmstripDensity, 40);
             EXPECT_EQ(s.gridThumbSize, 180);
             EXPECT_EQ(s.activeLogProfileID, "sports");
             EXPECT_EQ(s.ingestRenameTemplate, "{date:YYMMDD}_{reel}_{scene}_{shot}_{take}_{original}");
             EXPECT_EQ(s.builtInEngineModelID, "qwen2.5-vl-7b-instruct-q4_k_m");
             EXPECT_EQ(s.proxyPlaybackMode, ProxyPlaybackMode::preferProxy);
             EXPECT_EQ(s.ingestVerifyMode, core::CopyEngine::VerifyMode::sourceAndDestination);
             EXPECT_EQ(s.safeToWipePreset, core::SafeToWipePreset::twoDestinations);
         }},
        {"older proxy value",
         [](UserDefaults& d) { d.setString("Quillon.proxyPlaybackMode", "bestQuality"); },
         [](const LibraryState& s) { EXPECT_EQ(s.proxyPlaybackMode, ProxyPlaybackMode::disableProxies); }},
        {"unknown proxy value", [](UserDefaults& d) { d.setString("Quillon.proxyPlaybackMode", "fast"); },
         [](const LibraryState& s) { EXPECT_EQ(s.proxyPlaybackMode, ProxyPlaybackMode::preferProxy); }},
        {"clamps above, below and wrong types",
         [](UserDefaults& d) {
             d.setNumber("Quillon.gridThumbSize", 1000);
             d.setInteger("Quillon.filmstripDensity", 10);
             d.setNumber("Quillon.metadataPanelHeight", -50);
             d.setString("Quillon.reelScale", "150");
             d.setNumber("Quillon.subjectReviewCellSize", 300);
         },
         [](const LibraryState& s) {
             EXPECT_EQ(s.gridThumbSize, 360);
             EXPECT_EQ(s.filmstripDensity, 24);
             EXPECT_EQ(s.metadataPanelHeight, 0);
             EXPECT_EQ(s.reelScale, 100); // a text is the wrong type: the default, unclamped
             EXPECT_EQ(s.subjectReviewCellSize, 220);
         }},
        {"thumb size as text, density above its range and not integral",
         [](UserDefaults& d) {
             d.setString("Quillon.gridThumbSize", "big");
             d.setInteger("Quillon.filmstripDensity", 500);
             d.setNumber("Quillon.aiFrameCount", 7.5);
         },
         [](const LibraryState& s) {
             EXPECT_EQ(s.gridThumbSize, 180);
             EXPECT_EQ(s.filmstripDensity, 120);
             EXPECT_EQ(s.aiFrameCount, 20);
         }},
        {"sort field that is no case still counts as a choice",
         [](UserDefaults& d) { d.setString("Quillon.sortField", "colour"); },
         [](const LibraryState& s) {
             EXPECT_EQ(s.sortField, core::SortField::name);
             EXPECT_TRUE(s.hasExplicitSortChoice);
         }},
        {"sort field by name", [](UserDefaults& d) { d.setString("Quillon.sortField", "rating"); },
         [](const LibraryState& s) {
             EXPECT_EQ(s.sortField, core::SortField::rating);
             EXPECT_TRUE(s.hasExplicitSortChoice);
         }},
        {"sort field of another type is no choice",
         [](UserDefaults& d) { d.setInteger("Quillon.sortField", 3); },
         [](const LibraryState& s) {
             EXPECT_EQ(s.sortField, core::SortField::name);
             EXPECT_FALSE(s.hasExplicitSortChoice);
         }},
        {"typed Booleans take only Booleans",
         [](UserDefaults& d) {
             d.setString("Quillon.drillDown", "NO");
             d.setInteger("Quillon.playOnClick", 0);
             d.setBool("Quillon.excludeProxy", true);
         },
         [](const LibraryState& s) {
             EXPECT_TRUE(s.drillDown);
             EXPECT_TRUE(s.playOnClick);
             EXPECT_TRUE(s.excludeProxy);
         }},
        {"plain reads take numbers and texts",
         [](UserDefaults& d) {
             d.setString("Quillon.showLoggedNames", "YES");
             d.setInteger("Quillon.muted", 2);
             d.setString("Quillon.autoPlay", "no");
             d.setString("Quillon.loopPlayback", " 0");
             d.setString("Quillon.aiConfidenceFloor", "0.25");
             d.setBool("Quillon.cloudReasoning", true);
         },
         [](const LibraryState& s) {
             EXPECT_TRUE(s.showLoggedNames);
             EXPECT_TRUE(s.muted);
             EXPECT_FALSE(s.autoPlay);
             EXPECT_FALSE(s.loopPlayback);
             EXPECT_EQ(s.aiConfidenceFloor, 0.25);
             EXPECT_TRUE(s.cloudReasoning);
         }},
        {"names are exact case names",
         [](UserDefaults& d) {
             d.setString("Quillon.lastMarkerColor", "Red");
             d.setString("Quillon.lastSegmentColor", "cyan");
             d.setString("Quillon.transcriptionEngine", "auto");
             d.setString("Quillon.gridClickSeek", "fixedPercent");
             d.setString("Quillon.ingestVerifyMode", "sizeonly");
             d.setString("Quillon.fingerprintStrategy", "firstMB");
         },
         [](const LibraryState& s) {
             EXPECT_EQ(s.lastUsedMarkerColor, core::MarkerColor::green);
             EXPECT_EQ(s.lastUsedSegmentColor, core::MarkerColor::cyan);
             EXPECT_EQ(s.transcriptionEngine, core::TranscriberPreference::auto_);
             EXPECT_EQ(s.gridClickSeek, GridClickSeek::fixedPercent);
             EXPECT_EQ(s.ingestVerifyMode, core::CopyEngine::VerifyMode::sourceAndDestination);
             EXPECT_EQ(s.fingerprintStrategy, core::MediaFingerprint::Strategy::firstMB);
         }},
        {"texts with their own readings",
         [](UserDefaults& d) {
             d.setString("Quillon.cloudReasonerProvider", "openRouter"); // only "openrouter" names it
             d.setString("Quillon.gridOrientation", "vertical");
         },
         [](const LibraryState& s) {
             EXPECT_EQ(s.cloudReasonerProvider,
                       core::LocalReasonerPolicy::CloudReasonerProviderChoice::openAI);
             EXPECT_EQ(s.gridOrientationMode, core::GridOrientationMode::vertical);
         }},
        {"collections",
         [](UserDefaults& d) {
             d.setStringArray("Quillon.sidebarExpandedPaths", {"/b", "/a", "/b"});
             d.setJsonText("Quillon.embeddingEngineSelections", R"({"text":"e5","image":"clip"})");
             d.setString("Quillon.markerAuthor", "");
         },
         [](const LibraryState& s) {
             EXPECT_EQ(s.sidebarExpandedPaths, (std::set<std::string>{"/a", "/b"}));
             EXPECT_EQ(s.embeddingEngineSelections,
                       (std::map<std::string, std::string>{{"image", "clip"}, {"text", "e5"}}));
             EXPECT_EQ(s.markerAuthor, ""); // a stored empty text is a value
         }},
        {"a map with a value that is no text is the wrong type",
         [](UserDefaults& d) {
             d.setJsonText("Quillon.embeddingEngineSelections", R"({"text":"e5","n":1})");
         },
         [](const LibraryState& s) { EXPECT_TRUE(s.embeddingEngineSelections.empty()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults = UserDefaults::inMemory();
        c.store(*defaults);
        const auto keysBefore = defaults->keys();
        // As on a machine with no earlier launch, so the AI frame migration only stamps.
        auto model = std::make_unique<LibraryViewModel>(
            LibraryViewModel::Services{*defaults, nullptr, std::vector<std::string>{}});
        c.check(model->state());
        // Reading writes nothing back (the missing marker author included); the construction's own flags
        // (the frame-defaults stamp, the launch sentinel) are not preferences.
        auto keysAfter = defaults->keys();
        std::erase(keysAfter, std::string(core::AIFrameDefaultsStamp::stampedFlagKey));
        std::erase(keysAfter, std::string("Quillon.launchSentinel"));
        EXPECT_EQ(keysAfter, keysBefore);
    }
}

TEST_F(LibraryViewModelPreferencesTest, ChangesAreWrittenBackByTheirRuleAndReadByTheNextModel) {
    defaults->setString("Quillon.proxyPlaybackMode", "bestQuality");
    auto model = build();
    auto& prefs = model->preferences();
    int notified = 0;
    QObject::connect(model.get(), &LibraryViewModel::changed,
                     [&](Property p) { notified += p == Property::proxyPlaybackMode; });

    // The equal value still replaces the older text; the source revision moves only on a change.
    prefs.set(&LibraryState::proxyPlaybackMode, ProxyPlaybackMode::disableProxies);
    EXPECT_EQ(defaults->string("Quillon.proxyPlaybackMode"), "disableProxies");
    EXPECT_EQ(model->state().playbackSourceRevision, 0);
    EXPECT_EQ(notified, 0);
    prefs.set(&LibraryState::proxyPlaybackMode, ProxyPlaybackMode::preferProxy);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(defaults->string("Quillon.proxyPlaybackMode"), "preferProxy");
    EXPECT_EQ(model->state().playbackSourceRevision, 1);

    // A setter writes also the value already held.
    prefs.set(&LibraryState::seekSeconds, 10.0);
    EXPECT_EQ(defaults->number("Quillon.seekSeconds"), 10.0);
    // Only on change: assigning the held value writes nothing.
    prefs.set(&LibraryState::syncPreferenceEnabled, false);
    EXPECT_FALSE(defaults->contains("Quillon.sync.enabled"));
    prefs.set(&LibraryState::syncPreferenceEnabled, true);
    EXPECT_EQ(defaults->boolean("Quillon.sync.enabled"), true);
    // Read only.
    prefs.set(&LibraryState::shareAIToNAS, false);
    EXPECT_FALSE(model->state().shareAIToNAS);
    EXPECT_FALSE(defaults->contains("Quillon.shareAIToNAS"));

    // Out of range density is stored and written as its clamp, as an integer.
    prefs.set(&LibraryState::filmstripDensity, 10);
    EXPECT_EQ(model->state().filmstripDensity, 24);
    EXPECT_EQ(defaults->jsonText("Quillon.filmstripDensity"), "24");

    // Enumerations by their stored names.
    prefs.set(&LibraryState::safeToWipePreset, core::SafeToWipePreset::netflixStrict);
    prefs.set(&LibraryState::cloudReasonerProvider,
              core::LocalReasonerPolicy::CloudReasonerProviderChoice::openRouter);
    prefs.set(&LibraryState::gridOrientationMode, core::GridOrientationMode::widescreen);
    prefs.set(&LibraryState::transcriptionEngine, core::TranscriberPreference::auto_);
    prefs.set(&LibraryState::embeddingEngineSelections, {{"text", "e5"}});
    EXPECT_EQ(defaults->string("Quillon.safeToWipePreset"), "netflixStrict");
    EXPECT_EQ(defaults->string("Quillon.cloudReasonerProvider"), "openrouter");
    EXPECT_EQ(defaults->string("Quillon.gridOrientation"), "widescreen");
    EXPECT_EQ(defaults->string("Quillon.transcriptionEngine"), "auto");

    // Members with their own operations.
    prefs.setSidebarExpanded("/media/a/./Card", true);
    prefs.setSidebarExpanded("/media/b", true);
    prefs.setSidebarExpanded("/media/b", false);
    EXPECT_EQ(defaults->stringArray("Quillon.sidebarExpandedPaths"),
              std::vector<std::string>{"/media/a/Card"});
    EXPECT_THROW(prefs.set(&LibraryState::sidebarExpandedPaths, {}), std::invalid_argument);
    const auto profilesRevision = model->state().profilesRevision;
    prefs.setActiveLogProfile("soccer");
    EXPECT_EQ(defaults->string("logSelector.activeProfileID"), "soccer");
    EXPECT_EQ(model->state().profilesRevision, profilesRevision + 1);
    EXPECT_THROW(prefs.set(&LibraryState::searchText, "x"), std::invalid_argument);

    auto next = build();
    const auto& s = next->state();
    EXPECT_EQ(s.proxyPlaybackMode, ProxyPlaybackMode::preferProxy);
    EXPECT_TRUE(s.syncPreferenceEnabled);
    EXPECT_TRUE(s.shareAIToNAS);
    EXPECT_EQ(s.filmstripDensity, 24);
    EXPECT_EQ(s.safeToWipePreset, core::SafeToWipePreset::netflixStrict);
    EXPECT_EQ(s.cloudReasonerProvider, core::LocalReasonerPolicy::CloudReasonerProviderChoice::openRouter);
    EXPECT_EQ(s.gridOrientationMode, core::GridOrientationMode::widescreen);
    EXPECT_EQ(s.transcriptionEngine, core::TranscriberPreference::auto_);
    EXPECT_EQ(s.embeddingEngineSelections, (std::map<std::string, std::string>{{"text", "e5"}}));
    EXPECT_EQ(s.sidebarExpandedPaths, std::set<std::string>{"/media/a/Card"});
    EXPECT_EQ(s.activeLogProfileID, "soccer");
}

std::string shown(bool v) { return v ? "true" : "false"; }
std::string shown(double v) { return fmt::format("{}", v); }
std::string shown(const std::string& v) { return v; }
template <class E> requires std::is_enum_v<E> std::string shown(E v) { return std::string(toString(v)); }

TEST_F(LibraryViewModelPreferencesTest, LoggingPreferencesRoundTripThroughTheirKeys) {
    using S = LibraryState;
    struct Case {
        const char* key;
        std::function<std::string(const S&)> member;
        std::string fallback;              // on a fresh domain
        std::function<void(Prefs&)> set;
        std::string held;                  // in the model after the set
        std::string stored;                // the key's JSON text
        std::string reread;                // in the next model
    };
    const auto of = [](auto S::*m) { return [m](const S& s) { return shown(s.*m); }; };
    const std::string author = "@" + core::loginName();
    const std::vector<Case> cases = {
        {"Quillon.seekKeysEnabled", of(&S::seekKeysEnabled), "true",
         [](Prefs& p) { p.set(&S::seekKeysEnabled, false); }, "false", "false", "false"},
        {"Quillon.cullKeysEnabled", of(&S::cullKeysEnabled), "true",
         [](Prefs& p) { p.set(&S::cullKeysEnabled, false); }, "false", "false", "false"},
        {"Quillon.markerKeysEnabled", of(&S::markerKeysEnabled), "true",
         [](Prefs& p) { p.set(&S::markerKeysEnabled, false); }, "false", "false", "false"},
        {"Quillon.markerAuthor", of(&S::markerAuthor), author,
         [](Prefs& p) { p.set(&S::markerAuthor, std::string("@ana")); }, "@ana", "\"@ana\"", "@ana"},
        {"Quillon.lastMarkerColor", of(&S::lastUsedMarkerColor), "green",
         [](Prefs& p) { p.set(&S::lastUsedMarkerColor, core::MarkerColor::purple); }, "purple", "\"purple\"",
         "purple"},
        {"Quillon.lastSegmentColor", of(&S::lastUsedSegmentColor), "green",
         [](Prefs& p) { p.set(&S::lastUsedSegmentColor, core::MarkerColor::cyan); }, "cyan", "\"cyan\"", "cyan"},
        {"Quillon.proxyPlaybackMode", of(&S::proxyPlaybackMode), "preferProxy",
         [](Prefs& p) { p.set(&S::proxyPlaybackMode, ProxyPlaybackMode::disableProxies); }, "disableProxies",
         "\"disableProxies\"", "disableProxies"},
        {"Quillon.gridClickSeek", of(&S::gridClickSeek), "hovered",
         [](Prefs& p) { p.set(&S::gridClickSeek, GridClickSeek::start); }, "start", "\"start\"", "start"},
        // The clamp of the fraction happens where it is read, not when it is written.
        {"Quillon.gridClickSeekPercent", of(&S::gridClickSeekPercent), "0.1",
         [](Prefs& p) { p.set(&S::gridClickSeekPercent, 1.5); }, "1.5", "1.5", "1.5"},
        {"Quillon.playOnClick", of(&S::playOnClick), "true", [](Prefs& p) { p.set(&S::playOnClick, false); },
         "false", "false", "false"},
        {"Quillon.defaultDragCopy", of(&S::defaultDragCopy), "false",
         [](Prefs& p) { p.set(&S::defaultDragCopy, true); }, "true", "true", "true"},
        {"Quillon.showSampledFrameTicks", of(&S::showSampledFrameTicks), "false",
         [](Prefs& p) { p.set(&S::showSampledFrameTicks, true); }, "true", "true", "true"},
        {"Quillon.showSubjectSpans", of(&S::showSubjectSpans), "true",
         [](Prefs& p) { p.set(&S::showSubjectSpans, false); }, "false", "false", "false"},
        // The model keeps the volume as set; the key gets it clamped.
        {"Quillon.volume", of(&S::volume), "1", [](Prefs& p) { p.set(&S::volume, 1.7); }, "1.7", "1", "1"},
        {"Quillon.volume", of(&S::volume), "1", [](Prefs& p) { p.set(&S::volume, -0.5); }, "-0.5", "0", "0"},
        {"Quillon.volume", of(&S::volume), "1", [](Prefs& p) { p.set(&S::volume, 0.25); }, "0.25", "0.25", "0.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        defaults = UserDefaults::inMemory();
        auto model = build();
        EXPECT_EQ(c.member(model->state()), c.fallback);
        c.set(model->preferences());
        EXPECT_EQ(c.member(model->state()), c.held);
        EXPECT_EQ(defaults->jsonText(c.key), c.stored);
        EXPECT_EQ(c.member(build()->state()), c.reread);
    }
}

TEST_F(LibraryViewModelPreferencesTest, GridClickFractionFollowsTheStoredSeekMode) {
    struct Case {
        const char* name;
        const char* mode;
        double percent;
        std::optional<int> hovered;
        int frames;
        std::optional<double> fraction;
    };
    const std::vector<Case> cases = {
        {"hovered frame of five", "hovered", 0.1, 3, 5, 0.75},
        {"hovered with one frame", "hovered", 0.1, 0, 1, std::nullopt},
        {"nothing hovered", "hovered", 0.1, std::nullopt, 5, std::nullopt},
        {"unknown mode reads as hovered", "middle", 0.1, 1, 3, 0.5},
        {"start", "start", 0.4, 3, 5, 0.0},
        {"fixed fraction above one", "fixedPercent", 1.5, 3, 5, 1.0},
        {"fixed fraction below zero", "fixedPercent", -0.2, std::nullopt, 0, 0.0},
        {"fixed fraction", "fixedPercent", 0.3, std::nullopt, 0, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults = UserDefaults::inMemory();
        defaults->setString("Quillon.gridClickSeek", c.mode);
        defaults->setNumber("Quillon.gridClickSeekPercent", c.percent);
        auto model = build();
        EXPECT_EQ(model->selection().gridClickFraction(c.hovered, c.frames), c.fraction);
    }
}

core::MediaAsset clip(const std::string& path) {
    return core::MediaAsset(core::AssetID(path), path, core::MediaKind::video, 1, {},
                            std::chrono::system_clock::now());
}

std::vector<std::string> paths(const std::vector<core::MediaAsset>& assets) {
    std::vector<std::string> out;
    for (const auto& asset : assets)
        out.push_back(asset.urlText());
    return out;
}

TEST_F(LibraryViewModelPreferencesTest, FilterPreferencesInvalidateTheShownClips) {
    auto model = build("/media/card");
    model->setAssets(
        {clip("/media/card/A.mov"), clip("/media/card/day2/B.mov"), clip("/media/card/Proxy/A.mov")});
    auto& prefs = model->preferences();
    auto& filter = model->filter();
    EXPECT_EQ(filter.filteredAssets().size(), 3u);

    prefs.set(&LibraryState::drillDown, false);
    EXPECT_EQ(paths(filter.filteredAssets()), (std::vector<std::string>{"/media/card/A.mov"}));
    prefs.set(&LibraryState::drillDown, true);
    prefs.set(&LibraryState::excludeProxy, true);
    EXPECT_EQ(paths(filter.filteredAssets()),
              (std::vector<std::string>{"/media/card/A.mov", "/media/card/day2/B.mov"}));

    for (const auto& change : std::vector<std::function<void()>>{
             [&] { prefs.set(&LibraryState::sortAscending, false); },
             [&] { prefs.set(&LibraryState::sortField, core::SortField::size); },
             [&] { prefs.set(&LibraryState::drillDown, true); }, // also the value already held
         }) {
        const auto before = model->state().filterVersion;
        change();
        EXPECT_EQ(model->state().filterVersion, before + 1);
    }
    // Every set of the search hits refilters, the same hits again included.
    const std::unordered_set<core::AssetID> hits{core::AssetID("/media/card/day2/B.mov")};
    filter.setSearchHits(hits);
    EXPECT_EQ(paths(filter.filteredAssets()), std::vector<std::string>{"/media/card/day2/B.mov"});
    const auto hitsVersion = model->state().filterVersion;
    filter.setSearchHits(hits);
    EXPECT_EQ(model->state().filterVersion, hitsVersion + 1);
    filter.setSearchHits(std::nullopt);
    EXPECT_EQ(filter.filteredAssets().size(), 2u);

    const auto before = model->state().filterVersion;
    prefs.set(&LibraryState::seekSeconds, 3.0);
    prefs.set(&LibraryState::gridThumbSize, 200.0);
    EXPECT_EQ(model->state().filterVersion, before);
}

TEST_F(LibraryViewModelPreferencesTest, AIFrameMigrationSetsThePropertiesAndTheirKeys) {
    using Stamp = core::AIFrameDefaultsStamp;
    struct Case {
        const char* name;
        std::vector<std::string> before;
        bool imageLimitSet;
        bool scale;
        std::int64_t imageLimit;
        double secondsPerFrame;
        bool keysWritten;
    };
    const std::vector<Case> cases = {
        {"fresh machine", {}, false, true, 12, 2.5, false},
        {"earlier use", {"Quillon.seekSeconds"}, false, true, 24, 1.25, true},
        {"earlier use with an image limit", {"Quillon.seekSeconds"}, true, true, 6, 1.25, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults = UserDefaults::inMemory();
        defaults->setString("Quillon.sync.deviceID", "0f0e0d0c-0b0a-4908-8706-050403020100");
        if (c.imageLimitSet) defaults->setInteger(Stamp::imageLimitKey, 6);
        auto model =
            std::make_unique<LibraryViewModel>(LibraryViewModel::Services{*defaults, nullptr, c.before});
        const auto& s = model->state();
        EXPECT_EQ(s.aiFramesScaleWithDuration, c.scale);
        EXPECT_EQ(s.aiModelImageLimit, c.imageLimit);
        EXPECT_EQ(s.aiFrameSecondsPerFrame, c.secondsPerFrame);
        EXPECT_EQ(defaults->contains(Stamp::secondsPerFrameKey), c.keysWritten);
        EXPECT_EQ(defaults->contains(Stamp::scaleWithDurationKey), c.keysWritten);
        EXPECT_EQ(defaults->integer(Stamp::imageLimitKey),
                  c.keysWritten ? std::optional<std::int64_t>(c.imageLimit) : std::nullopt);
        EXPECT_EQ(defaults->boolean(Stamp::stampedFlagKey), true);

        // Stamped: the next launch keeps what is there.
        defaults->setInteger(Stamp::imageLimitKey, 9);
        auto next =
            std::make_unique<LibraryViewModel>(LibraryViewModel::Services{*defaults, nullptr, c.before});
        EXPECT_EQ(next->state().aiModelImageLimit, 9);
    }
}

TEST_F(LibraryViewModelPreferencesTest, ConstructionHoldsTheGivenRootUnloadedAndTheSavedCollections) {
    core::SmartCollectionStore saved(*defaults, std::string(core::SmartCollectionStore::defaultKey));
    ASSERT_TRUE(saved.add("Goals", "tag:goal"));
    auto model = build("/media/card");
    const auto& s = model->state();
    ASSERT_EQ(s.smartCollections.size(), 1u);
    EXPECT_EQ(s.smartCollections, saved.collections());
    EXPECT_EQ(s.roots, std::vector<fs::path>{"/media/card"});
    EXPECT_EQ(s.loadGeneration, 0);
    EXPECT_EQ(s.loadState, LoadState::empty());
    EXPECT_FALSE(s.database);
    EXPECT_TRUE(s.assets.empty());
    EXPECT_TRUE(build()->state().roots.empty());
}

} // namespace
} // namespace quillon::app
