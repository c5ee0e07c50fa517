#include "app/library/LibraryViewModelLogColour.h"

#include "LibraryViewModelEditsFixture.h"
#include "RecordingKeelson.h"
#include "app/library/LibraryViewModelAssertions.h"
#include "core/platform/FileIO.h"
#include "index/tables/media/DatabaseLogDetection.h"

namespace quillon::app {
namespace {

using namespace test;
using core::LogFormat;
using Verdict = core::LogMetadataVerdict;
using Ambiguity = Verdict::Ambiguity;
using Source = core::ResolvedPerceptionFormat::Source;
using Tags = std::map<std::string, std::string>;

// A pixel measurement that saw real pixels.
index::LogDetectionRow measured(bool isLog, std::optional<std::string> flavor, double confidence = 0.8,
                                double whiteCeiling = 0.9) {
    index::LogDetectionRow row;
    row.isLog = isLog;
    row.confidence = confidence;
    row.blackFloor = 0.05;
    row.whiteCeiling = whiteCeiling;
    row.flavor = std::move(flavor);
    return row;
}

core::VideoMetadata quickFacts(std::optional<std::string> colorSpace, std::optional<std::string> codec = std::nullopt,
                               std::optional<std::string> cameraMake = std::nullopt) {
    core::VideoMetadata facts;
    facts.colorSpace = std::move(colorSpace);
    facts.codec = std::move(codec);
    facts.cameraMake = std::move(cameraMake);
    return facts;
}

core::DeepMediaInfo deepTrack(core::ColorInfo color, std::optional<std::int64_t> bitDepth = std::nullopt) {
    core::DeepVideoTrack track;
    track.color = std::move(color);
    track.bitDepth = bitDepth;
    return core::DeepMediaInfo{.videoTracks = {track}, .containerTags = std::nullopt};
}

class LibraryViewModelLogColourTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        defaults->setBool("Quillon.sidecar.emitXMP", true);
    }
    std::optional<std::string> storedOverride(index::Database& db, const AssetID& clip) {
        const auto all = index::DatabaseLogDetection(db).logOverrides();
        const auto it = all.find(clip);
        return it == all.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // Forgets everything the model knows of the clip's log curve and metadata.
    void forget(const AssetID& clip) {
        auto& state = model->mutableState();
        state.logOverrideByAsset.erase(clip);
        state.logFormatByAsset.erase(clip);
        state.logApproximatedByAsset.erase(clip);
        state.logDetectionByAsset.erase(clip);
        state.videoMetadataByAsset[clip] = core::VideoMetadata{};
        state.deepMetadataByAsset.erase(clip);
    }
    // Forgets the clip, then gives it these quick and deep facts.
    void withFacts(const AssetID& clip, const core::VideoMetadata& quick, const std::optional<core::DeepMediaInfo>& deep) {
        forget(clip);
        model->mutableState().videoMetadataByAsset[clip] = quick;
        if (deep) model->mutableState().deepMetadataByAsset[clip] = *deep;
    }
    std::optional<LogFormat> formatOf(const AssetID& clip) const {
        const auto& formats = model->state().logFormatByAsset;
        const auto it = formats.find(clip);
        return it == formats.end() ? std::nullopt : std::optional(it->second);
    }
    bool approximated(const AssetID& clip) const {
        const auto& map = model->state().logApproximatedByAsset;
        const auto it = map.find(clip);
        return it != map.end() && it->second;
    }
    core::ResolvedPerceptionFormat resolved(const AssetID& clip) {
        return model->logColour().resolvedLogFormat(model->state().assetByID.at(clip));
    }
    // Adds a clip the grid knows without a file behind it.
    AssetID loaded(const fs::path& path, core::MediaKind kind) {
        const AssetID clip = id(path);
        model->mutableState().assetByID.insert_or_assign(
            clip, core::MediaAsset(clip, path.string(), kind, 1, {}, std::chrono::system_clock::now()));
        return clip;
    }
    std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(LibraryViewModelLogColourTest, AnOverrideChangesThePictureFirstThenLandsInTheClipsOwnIndex) {
    struct Case {
        std::optional<std::string> override;
        std::optional<LogFormat> format;
    };
    const Case cases[] = {{"slog3", LogFormat::slog3},
                          {"off", std::nullopt},
                          {"bogus", std::nullopt},
                          {std::nullopt, std::nullopt}};
    std::int64_t revision = model->state().logCorrectionRevision;
    for (const Case& c : cases) {
        const auto name = c.override.value_or("automatic");
        const auto handle = model->logColour().setLogOverride(c.override, member);
        // In memory before the index answers.
        const auto& state = model->state();
        EXPECT_EQ(state.logCorrectionRevision, ++revision) << name;
        const auto format = state.logFormatByAsset.find(member);
        EXPECT_EQ(format == state.logFormatByAsset.end() ? std::nullopt : std::optional(format->second), c.format)
            << name;
        const auto override = state.logOverrideByAsset.find(member);
        EXPECT_EQ(override == state.logOverrideByAsset.end() ? std::nullopt : std::optional(override->second),
                  c.override)
            << name;
        EXPECT_FALSE(state.logApproximatedByAsset.at(member)) << name;
        ASSERT_TRUE(finished(handle));
        EXPECT_EQ(storedOverride(*own, member), c.override) << name << ": B's clip lands in B's index";
        EXPECT_EQ(storedOverride(*primary, member), std::nullopt) << name;
        EXPECT_EQ(pendingSidecars().size(), 1u) << name;
    }

    // Without a writable index the picture still changes and the sidecars are still marked.
    ASSERT_TRUE(finished(model->logColour().setLogOverride("vlog", offline)));
    EXPECT_EQ(model->state().logFormatByAsset.at(offline), LogFormat::vlog);
    EXPECT_EQ(pendingSidecars().size(), 2u);
}

TEST_F(LibraryViewModelLogColourTest, ALUTImportReplacesTheOldFileWholeOrNotAtAll) {
    const auto folder = LibraryViewModelLogColour::userLUTDirectory();
    ASSERT_EQ(folder, dir / "data" / "Quillon" / "LUTs") << "under the data home, never a shared folder";
    EXPECT_FALSE(LibraryViewModelLogColour::hasUserLUT(LogFormat::slog3));
    EXPECT_TRUE(fs::is_directory(*folder)) << "asking makes the folder";

    // A clip without a format imports nothing and leaves the log view alone.
    const auto good = dir / "good.cube";
    writeFile(good, "LUT_3D_SIZE 2\nnew\n");
    model->mutableState().logViewEnabled = false;
    EXPECT_TRUE(finished(model->logColour().importLogLUT(good, local)));
    EXPECT_FALSE(model->state().logViewEnabled);
    EXPECT_FALSE(LibraryViewModelLogColour::hasUserLUT(LogFormat::slog3));

    ASSERT_TRUE(finished(model->logColour().setLogOverride("slog3", local)));
    const auto target = *folder / "slog3_rec709.cube";
    ASSERT_EQ(LibraryViewModelLogColour::userLUTURL(LogFormat::slog3), target);
    const std::string old = "LUT_3D_SIZE 2\nold\n";
    writeFile(target, old);

    // A source that vanished or cannot be read: the old LUT stays byte for byte, no temporary is left,
    // and the log view is on all the same.
    fs::create_directories(dir / "a-folder.cube");
    for (const auto& source : {dir / "vanished.cube", dir / "a-folder.cube"}) {
        model->mutableState().logViewEnabled = false;
        const auto revision = model->state().logCorrectionRevision;
        ASSERT_TRUE(finished(model->logColour().importLogLUT(source, local)));
        EXPECT_EQ(core::readFile(target), old) << source;
        EXPECT_EQ(namesIn(*folder), (std::vector<std::string>{"slog3_rec709.cube"})) << source;
        EXPECT_TRUE(model->state().logViewEnabled) << source;
        EXPECT_EQ(model->state().logCorrectionRevision, revision + 1) << source;
    }

    ASSERT_TRUE(finished(model->logColour().importLogLUT(good, local)));
    EXPECT_EQ(core::readFile(target), core::readFile(good));
    EXPECT_EQ(namesIn(*folder), (std::vector<std::string>{"slog3_rec709.cube"}));
    EXPECT_TRUE(LibraryViewModelLogColour::hasUserLUT(LogFormat::slog3));
    EXPECT_FALSE(LibraryViewModelLogColour::hasUserLUT(LogFormat::vlog));
}

TEST_F(LibraryViewModelLogColourTest, EachMetadataFactReachesTheGateFromItsOwnSource) {
    const auto named = loaded(dir / "V-Log shoot" / "A001_SLOG3.MP4", core::MediaKind::video);
    const auto plain = loaded(dir / "V-Log shoot" / "A001.MP4", core::MediaKind::video);
    struct Case {
        const char* what;
        AssetID clip;
        core::VideoMetadata quick;
        std::optional<core::DeepMediaInfo> deep;
        Verdict verdict;
    };
    core::DeepMediaInfo tagged = deepTrack({});
    tagged.containerTags = Tags{{"com.camera.gamma", "V-Log"}};
    core::DeepMediaInfo streamTagged = deepTrack({});
    streamTagged.containerTags = Tags{{"com.camera.gamma", "V-Log"}};
    streamTagged.videoTracks[0].streamTags = Tags{{"com.camera.gamma", "C-Log2"}};
    const std::vector<Case> cases{
        {"nothing known", plain, {}, std::nullopt, Verdict::ambiguous(Ambiguity::noColourMetadata)},
        {"the file name, not its folder", named, {}, std::nullopt, Verdict::log(LogFormat::slog3)},
        {"quick codec", plain, quickFacts(std::nullopt, "prores S-Log2"), std::nullopt, Verdict::log(LogFormat::slog2)},
        {"colour space stands in for absent primaries", plain, quickFacts("bt2020", std::nullopt, "Canon"),
         std::nullopt, Verdict::log(LogFormat::clog3)},
        {"a track without primaries falls back too", plain, quickFacts("bt2020", std::nullopt, "Sony"),
         deepTrack({.transfer = "unspecified"}), Verdict::log(LogFormat::slog3)},
        {"the track's primaries win", plain, quickFacts("bt2020", std::nullopt, "Canon"),
         deepTrack({.primaries = "bt709"}), Verdict::ambiguous(Ambiguity::noColourMetadata)},
        {"deep transfer", plain, {}, deepTrack({.transfer = "log316"}), Verdict::log(LogFormat::generic)},
        {"bit depth and range of the track", plain, {},
         deepTrack({.primaries = "bt709", .transfer = "bt709", .range = "tv"}, 8),
         Verdict::notLog(Verdict::NotLogEvidence::deliverySignature)},
        {"ten bits are no delivery", plain, {}, deepTrack({.primaries = "bt709", .transfer = "bt709", .range = "tv"}, 10),
         Verdict::ambiguous(Ambiguity::untrustedDisplayTag)},
        {"container colour tags", plain, {}, tagged, Verdict::log(LogFormat::vlog)},
        {"the primary stream's tag wins", plain, {}, streamTagged, Verdict::log(LogFormat::clog2)},
    };
    for (const auto& c : cases) {
        withFacts(c.clip, c.quick, c.deep);
        const auto& asset = model->state().assetByID.at(c.clip);
        EXPECT_EQ(model->logColour().metadataLogVerdict(asset), c.verdict) << c.what;
        const auto resolution = resolved(c.clip);
        EXPECT_EQ(resolution.metadata, c.verdict) << c.what;
        EXPECT_EQ(resolution.format, c.verdict.logFormat()) << c.what;
        EXPECT_EQ(resolution.source, c.verdict.isDecisive() ? Source::metadata : Source::undetermined) << c.what;
    }
}

TEST_F(LibraryViewModelLogColourTest, AnOverrideDecidesAloneAndOnlyVideoIsEverCorrected) {
    forget(member);
    model->mutableState().videoMetadataByAsset[member] = quickFacts("S-Log3");
    model->mutableState().logDetectionByAsset[member] = measured(true, "vlog");
    const auto notEvaluated = Verdict::ambiguous(Ambiguity::notEvaluated);
    struct Case {
        std::optional<std::string> override;
        core::ResolvedPerceptionFormat expected;
    };
    const std::vector<Case> cases{
        {"off", {.format = std::nullopt, .source = Source::manualOverride, .metadata = notEvaluated}},
        {"clog3", {.format = LogFormat::clog3, .source = Source::manualOverride, .metadata = notEvaluated}},
        {"bogus", {.format = std::nullopt, .source = Source::manualOverride, .metadata = notEvaluated}},
        {std::nullopt, {.format = LogFormat::slog3, .source = Source::metadata, .metadata = Verdict::log(LogFormat::slog3)}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(finished(model->logColour().setLogOverride(c.override, member)));
        EXPECT_EQ(resolved(member), c.expected) << c.override.value_or("automatic");
    }

    const auto still = loaded(dir / "S-Log3 still.jpg", core::MediaKind::image);
    const auto sound = loaded(dir / "vlog.wav", core::MediaKind::audio);
    for (const auto& clip : {still, sound}) {
        model->mutableState().logOverrideByAsset[clip] = "slog3";
        EXPECT_EQ(resolved(clip),
                  (core::ResolvedPerceptionFormat{.format = std::nullopt, .source = Source::assumed, .metadata = notEvaluated}))
            << clip.rawValue();
        model->logColour().detectLogFormat(model->state().assetByID.at(clip));
        EXPECT_EQ(formatOf(clip), std::nullopt) << clip.rawValue() << ": detection leaves other kinds alone";
    }
}

TEST_F(LibraryViewModelLogColourTest, APixelMeasurementNeverReplacesAnOverrideOrAMetadataFormat) {
    struct Case {
        const char* what;
        std::optional<std::string> override;
        core::VideoMetadata quick;
        std::optional<core::DeepMediaInfo> deep;
        std::optional<index::LogDetectionRow> earlier; // taken before the measurement under test
        index::LogDetectionRow measurement;
        std::optional<LogFormat> format;
        bool approximated;
        bool stored;         // the measurement is kept in logDetectionByAsset
        int revisionSteps;   // of the measurement under test
        Source source;
    };
    const auto untrustedTag = deepTrack({.primaries = "bt709", .transfer = "bt709", .range = "tv"}, 10);
    const std::vector<Case> cases{
        {"override", "slog3", {}, std::nullopt, std::nullopt, measured(true, "vlog"), LogFormat::slog3, false, false, 0,
         Source::manualOverride},
        {"metadata format", std::nullopt, quickFacts("S-Log3"), std::nullopt, std::nullopt, measured(true, "vlog"),
         LogFormat::slog3, false, false, 0, Source::metadata},
        {"first pixel format", std::nullopt, {}, std::nullopt, std::nullopt, measured(true, "vlog"), LogFormat::vlog,
         true, true, 1, Source::heuristic},
        {"a changed pixel format replaces the earlier one", std::nullopt, {}, std::nullopt, measured(true, "vlog"),
         measured(true, "clog3"), LogFormat::clog3, true, true, 1, Source::heuristic},
        {"the same pixel format again", std::nullopt, {}, std::nullopt, measured(true, "vlog", 0.6),
         measured(true, "vlog", 0.9), LogFormat::vlog, true, true, 0, Source::heuristic},
        {"no white ceiling: not run", std::nullopt, {}, std::nullopt, std::nullopt, measured(true, "vlog", 0.9, 0),
         std::nullopt, false, true, 0, Source::undetermined},
        {"not log", std::nullopt, {}, std::nullopt, std::nullopt, measured(false, "vlog"), std::nullopt, false, true, 0,
         Source::assumed},
        {"a flavour that names no format", std::nullopt, {}, std::nullopt, std::nullopt, measured(true, "VLOG"),
         std::nullopt, false, true, 0, Source::undetermined},
        {"untrusted display tag", std::nullopt, {}, untrustedTag, std::nullopt, measured(true, "slog3", 0.9),
         std::nullopt, false, true, 0, Source::undetermined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withFacts(member, c.quick, c.deep);
        if (c.override) model->mutableState().logOverrideByAsset[member] = *c.override;
        const auto& asset = model->state().assetByID.at(member);
        model->logColour().detectLogFormat(asset);
        if (c.earlier) model->logColour().applyPixelVerdict(*c.earlier, asset);
        const auto before = model->state().logDetectionByAsset;
        const auto revision = model->state().logCorrectionRevision;

        model->logColour().applyPixelVerdict(c.measurement, asset);

        EXPECT_EQ(formatOf(member), c.format);
        EXPECT_EQ(approximated(member), c.approximated);
        const auto& detections = model->state().logDetectionByAsset;
        if (c.stored)
            EXPECT_EQ(detections.at(member), c.measurement);
        else
            EXPECT_EQ(detections, before);
        EXPECT_EQ(model->state().logCorrectionRevision, revision + c.revisionSteps);
        EXPECT_EQ(resolved(member).source, c.source);
    }
    // The untrusted tag's pixel curve is only a suggestion.
    const auto last = resolved(member);
    EXPECT_EQ(last.pixelSuggestion, LogFormat::slog3);
    EXPECT_EQ(last.pixelConfidence, 0.9);
}

TEST_F(LibraryViewModelLogColourTest, ClearingAnOverrideDetectsTheFormatAgain) {
    const auto unknown = AssetID((dir / "not-in-the-grid.mov").string());
    struct Case {
        const char* what;
        AssetID clip;
        core::VideoMetadata quick;
        std::optional<core::DeepMediaInfo> deep;
        std::optional<index::LogDetectionRow> measurement;
        std::optional<LogFormat> format;
        bool approximated;
    };
    const std::vector<Case> cases{
        {"metadata first", member, quickFacts("V-Log"), std::nullopt, measured(true, "clog3"), LogFormat::vlog, false},
        {"then the stored measurement", member, {}, std::nullopt, measured(true, "clog3"), LogFormat::clog3, true},
        {"a delivery file stays uncorrected", member, {},
         deepTrack({.primaries = "bt709", .transfer = "bt709", .range = "tv"}, 8), measured(true, "clog3"),
         std::nullopt, false},
        {"nothing to go on", member, {}, std::nullopt, std::nullopt, std::nullopt, false},
        {"a clip the grid does not hold", unknown, quickFacts("V-Log"), std::nullopt, measured(true, "clog3"),
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withFacts(c.clip, c.quick, c.deep);
        if (c.measurement) model->mutableState().logDetectionByAsset[c.clip] = *c.measurement;
        ASSERT_TRUE(finished(model->logColour().setLogOverride("slog2", c.clip)));
        ASSERT_EQ(formatOf(c.clip), LogFormat::slog2);
        const auto revision = model->state().logCorrectionRevision;

        ASSERT_TRUE(finished(model->logColour().setLogOverride(std::nullopt, c.clip)));
        EXPECT_FALSE(model->state().logOverrideByAsset.contains(c.clip));
        EXPECT_EQ(formatOf(c.clip), c.format);
        EXPECT_EQ(approximated(c.clip), c.approximated);
        EXPECT_GT(model->state().logCorrectionRevision, revision);
    }
}

TEST_F(LibraryViewModelLogColourTest, ADeliveryFileIsOneTheMetadataProvesNotLogOrWhoseTrackCarriesTheSignature) {
    const auto unknown = AssetID((dir / "not-in-the-grid.mov").string());
    const core::ColorInfo rec709{.primaries = "bt709", .transfer = "bt709", .range = "tv"};
    core::DeepMediaInfo noTrack;
    struct Case {
        const char* what;
        AssetID clip;
        core::VideoMetadata quick;
        std::optional<core::DeepMediaInfo> deep;
        bool delivery;
    };
    const std::vector<Case> cases{
        {"PQ transfer on a loaded clip", member, {}, deepTrack({.primaries = "bt2020", .transfer = "smpte2084"}, 10),
         true},
        {"named display curve without deep facts", member, quickFacts("Rec709"), std::nullopt, true},
        {"eight-bit limited Rec.709", member, {}, deepTrack(rec709, 8), true},
        {"ten-bit Rec.709", member, {}, deepTrack(rec709, 10), false},
        {"signature of a clip the grid does not hold", unknown, {}, deepTrack({.primaries = "bt709", .range = "tv"}, 8),
         true},
        {"not-log metadata of a clip the grid does not hold", unknown, quickFacts("Rec709"), std::nullopt, false},
        {"deep facts without a video track", member, {}, noTrack, false},
        {"no deep facts", member, {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        withFacts(c.clip, c.quick, c.deep);
        EXPECT_EQ(model->logColour().isDeliveryWhitelisted(c.clip), c.delivery) << c.what;
    }
}

class LibraryViewModelLogProfileAssertionTest : public LibraryViewModelLogColourTest {
protected:
    void SetUp() override {
        LibraryViewModelLogColourTest::SetUp();
        keelson = std::make_shared<RecordingKeelson>();
        model->mutableState().keelson = keelson;
    }
    std::shared_ptr<RecordingKeelson> keelson;
};

TEST_F(LibraryViewModelLogProfileAssertionTest, AnOverrideIsPushedAsTheLogProfileEvenWithoutAWritableIndex) {
    using Post = RecordingKeelson::Post;
    struct Case {
        std::optional<std::string> override;
        std::optional<core::KSAssertionValue> value;
    };
    const std::vector<Case> cases{{"slog3", std::string("slog3")},
                                  {"off", std::string("none")},
                                  {"bogus", std::string("bogus")},
                                  {std::nullopt, std::nullopt}};
    for (const auto& clip : {member, offline}) {
        for (const auto& c : cases) {
            ASSERT_TRUE(finished(model->logColour().setLogOverride(c.override, clip)));
            EXPECT_EQ(keelson->takePosts(), (std::vector<Post>{{"log_profile", c.value, clip.rawValue()}}))
                << clip.rawValue() << " " << c.override.value_or("automatic");
        }
    }
}

TEST_F(LibraryViewModelLogProfileAssertionTest, AServersLogProfileIsAdoptedOnlyWhereTheClipHasNoOverride) {
    const auto& asset = model->state().assetByID.at(local);
    struct Case {
        const char* what;
        std::optional<std::string> localOverride;
        core::KSAssertion served;
        std::optional<std::string> override; // afterwards
        std::optional<LogFormat> format;
    };
    const std::vector<Case> cases{
        {"none means off", std::nullopt, assertion("log_profile", std::string("none")), "off", std::nullopt},
        {"a format", std::nullopt, assertion("log_profile", std::string("vlog")), "vlog", LogFormat::vlog},
        {"the local override wins", "clog3", assertion("log_profile", std::string("vlog")), "clog3", LogFormat::clog3},
        {"a number is no profile", std::nullopt, assertion("log_profile", 3.0), std::nullopt, std::nullopt},
        {"another key", std::nullopt, assertion("log_profile", std::string("vlog"), "profile"), std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forget(local);
        ASSERT_TRUE(finished(model->logColour().setLogOverride(c.localOverride, local)));
        keelson->takePosts();
        model->mutableState().consumedAssertions.clear();
        keelson->served = {c.served};
        ASSERT_TRUE(finished(model->tasks().start(
            "consume", [&](std::stop_token) { model->assertions().consumeAssertions(asset); })));
        const auto& overrides = model->state().logOverrideByAsset;
        EXPECT_EQ(overrides.contains(local) ? std::optional(overrides.at(local)) : std::nullopt, c.override);
        EXPECT_EQ(formatOf(local), c.format);
        EXPECT_EQ(storedOverride(*primary, local), c.override) << "adopted values land in the clip's index";
        EXPECT_TRUE(keelson->takePosts().empty()) << "adopted values are not pushed back";
        EXPECT_EQ(model->state().assertionPushSuppression, 0);
    }
}

} // namespace
} // namespace quillon::app
