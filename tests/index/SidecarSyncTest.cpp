#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"

#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/platform/FileError.h"
#include "core/palette/StandardProperty.h"
#include "index/db/IndexReadHealth.h"
#include "index/SidecarTestSupport.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/timeline/DatabaseSegments.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "sidecar/xmp/XMPReader.h"
#include "sidecar/xmp/XMPWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <map>
#include <sstream>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;
using sidecar::XMPDocument;

// The first field key whose standard property is `property`.
std::optional<std::string> keyFor(std::string_view property) {
    for (const auto& [key, mapped] : core::DefaultLogSelectorProfiles::standardPropertyByFieldKey())
        if (mapped == property) return key;
    return std::nullopt;
}

void setModificationTime(const fs::path& file, double seconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class SidecarSyncTest : public testing::MediaClipFixture {
protected:
    void SetUp() override { openWithClip("A001.mov"); }

    // Binds the clip's id as the statement's only parameter.
    void sqlForClip(const std::string& text) {
        testing::withConnection(*db, [&](sqlite3* c) {
            Statement s(c, text);
            s.bindText(1, id.rawValue());
            s.stepDone();
        });
    }
    std::string tagsOf(TagSource source) {
        std::string out;
        for (const auto& tag : DatabaseNativeFields(*db).tags(id, source))
            out += tag + ";";
        return out;
    }
    void setCameraSlate(const std::optional<std::string>& scene, const std::optional<std::string>& shot,
                        const std::optional<std::string>& take) {
        testing::withConnection(*db, [&](sqlite3* c) {
            Statement s(c, "INSERT OR REPLACE INTO video_exposure (asset_id, scene, shot, take, updated_at) "
                           "VALUES (?, ?, ?, ?, 0)");
            s.bindText(1, id.rawValue());
            const std::optional<std::string>* values[] = {&scene, &shot, &take};
            for (int i = 0; i < 3; ++i) {
                if (*values[i])
                    s.bindText(i + 2, **values[i]);
                else
                    s.bindNull(i + 2);
            }
            s.stepDone();
        });
    }
    sidecar::Marker marker(const std::string& markerID, std::int64_t tMs, bool deleted = false) {
        return sidecar::Marker(markerID, tMs, 0, "green", "m " + markerID, std::nullopt, std::nullopt,
                               sidecar::LogSource::user, deleted, core::unixTime(1), core::unixTime(1));
    }
    sidecar::Segment segment(const std::string& segmentID, std::int64_t tInMs) {
        return sidecar::Segment(segmentID, tInMs, tInMs + 1000, "blue", "s " + segmentID, std::nullopt,
                                std::nullopt, sidecar::LogSource::user, std::nullopt, std::nullopt,
                                std::nullopt, false, core::unixTime(1), core::unixTime(1));
    }
};

// --- building ---------------------------------------------------------------------------------------

TEST_F(SidecarSyncTest, BuildTakesTheRowsColumns) {
    sqlForClip("UPDATE assets SET title = 'T', notes = 'N', rating = 3, color_label = 'Red', "
               "preset_bundle = 'Doc', capture_device = 'Cam', capture_date = 1700000000, log_override = '' "
               "WHERE id = ?");

    const XMPDocument doc = xmp().buildXMP(id);

    EXPECT_EQ(doc.title, "T");
    EXPECT_EQ(doc.description, "N");
    EXPECT_EQ(doc.rating, 3);
    EXPECT_EQ(doc.colorLabel, "Red");
    EXPECT_EQ(doc.presetBundle, "Doc");
    EXPECT_EQ(doc.captureDevice, "Cam");
    EXPECT_EQ(doc.captureDate, core::unixTime(1'700'000'000));
    EXPECT_EQ(doc.logOverride, std::nullopt);
    EXPECT_TRUE(doc.markers.empty());
    EXPECT_EQ(doc.markerTimebase, std::nullopt);
    EXPECT_EQ(xmp().buildXMP(core::AssetID("/no/such/clip.mov")), XMPDocument{});
}

TEST_F(SidecarSyncTest, ReviewFlagGivesFlagAndGood) {
    struct Case {
        std::optional<int> stored;
        std::optional<std::int64_t> reviewFlag;
        std::optional<bool> good;
    };
    for (const Case c : {Case{1, 1, true}, Case{-1, -1, std::nullopt}, Case{0, std::nullopt, std::nullopt},
                         Case{std::nullopt, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "NULL");
        sqlForClip("UPDATE assets SET review_flag = " + (c.stored ? std::to_string(*c.stored) : "NULL") +
                   " WHERE id = ?");
        const XMPDocument doc = xmp().buildXMP(id);
        EXPECT_EQ(doc.reviewFlag, c.reviewFlag);
        EXPECT_EQ(doc.good, c.good);
    }
}

TEST_F(SidecarSyncTest, MarkersAndSegmentsSortByTimeThenID) {
    sqlForClip("UPDATE assets SET fps = 25 WHERE id = ?");
    DatabaseMarkers(*db).addMarker(marker("b", 5000), id);
    DatabaseMarkers(*db).addMarker(marker("c", 100), id);
    DatabaseMarkers(*db).addMarker(marker("gone", 50, true), id);
    DatabaseSegments(*db).addSegment(segment("a", 5000), id);

    const XMPDocument doc = xmp().buildXMP(id);

    std::vector<std::string> order;
    for (const auto& m : doc.markers)
        order.push_back(m.id);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(doc.markerTimebase, core::MarkerTime::timebase(25.0));
}

TEST_F(SidecarSyncTest, SubjectsJoinEverySourceButPresetAndSubjectLogFields) {
    DatabaseNativeFields(*db).appendTags({"b"}, id, TagSource::user);
    DatabaseNativeFields(*db).appendTags({"a"}, id, TagSource::ai);
    DatabaseNativeFields(*db).appendTags({"a"}, id, TagSource::xmp);
    DatabaseNativeFields(*db).appendTags({"c"}, id, TagSource::preset);
    EXPECT_EQ(xmp().buildXMP(id).subjects, (std::vector<std::string>{"a", "b"}));

    const auto key = keyFor(core::StandardProperty::subject);
    ASSERT_TRUE(key);
    DatabaseLogFields(*db).setLogFieldList(*key, {"  x ", "", "a"}, sidecar::LogSource::user, std::nullopt,
                                           true, std::nullopt, id);
    EXPECT_EQ(xmp().buildXMP(id).subjects, (std::vector<std::string>{"a", "b", "x"}));
}

TEST_F(SidecarSyncTest, CameraTakeIsReadOnlyAsABaseTenInteger) {
    struct Case {
        std::string take;
        std::optional<std::int64_t> expected;
    };
    for (const Case& c : {Case{" 12\t", 12}, Case{"12a", std::nullopt}, Case{"+7", 7}, Case{"-3", -3},
                          Case{"+-3", std::nullopt}, Case{"", std::nullopt}, Case{"0x10", std::nullopt},
                          Case{"99999999999999999999", std::nullopt}}) {
        SCOPED_TRACE(c.take);
        setCameraSlate("", "Shot 4", c.take);
        const XMPDocument doc = xmp().buildXMP(id);
        EXPECT_EQ(doc.takeNumber, c.expected);
        EXPECT_EQ(doc.scene, std::nullopt);
        EXPECT_EQ(doc.shotName, "Shot 4");
    }
}

TEST_F(SidecarSyncTest, StandardLogFieldsOverrideTheCameraSlate) {
    setCameraSlate("Camera scene", std::nullopt, "12a");
    const auto sceneKey = keyFor(core::StandardProperty::scene);
    const auto moveKey = keyFor(core::StandardProperty::cameraMove);
    ASSERT_TRUE(sceneKey);
    ASSERT_TRUE(moveKey);
    DatabaseLogFields(*db).setLogField(*sceneKey, " Logged scene\n", sidecar::LogSource::user, std::nullopt,
                                       true, std::nullopt, id);
    DatabaseLogFields(*db).setLogFieldList(*moveKey, {"pan", " ", "tilt"}, sidecar::LogSource::user,
                                           std::nullopt, true, std::nullopt, id);
    if (const auto takeKey = keyFor(core::StandardProperty::takeNumber))
        DatabaseLogFields(*db).setLogField(*takeKey, "7", sidecar::LogSource::user, std::nullopt, true,
                                           std::nullopt, id);

    const XMPDocument doc = xmp().buildXMP(id);

    EXPECT_EQ(doc.scene, "Logged scene");
    EXPECT_EQ(doc.cameraMove, "pan+tilt");
    if (keyFor(core::StandardProperty::takeNumber)) {
        EXPECT_EQ(doc.takeNumber, 7);
    }
}

// Markers, segments and log fields that cannot be read are recorded and left out; the camera metadata
// read is not optional.
TEST_F(SidecarSyncTest, FailedReadsDegradeExceptTheCameraMetadata) {
    DatabaseMarkers(*db).addMarker(marker("b", 5000), id);
    DatabaseNativeFields(*db).appendTags({"kept"}, id, TagSource::user);
    for (const auto& [table, site] :
         std::vector<std::pair<std::string, std::string>>{{"markers", "sidecarSync.markers"},
                                                          {"segments", "sidecarSync.segments"},
                                                          {"log_fields", "sidecarSync.logFields"}}) {
        SCOPED_TRACE(table);
        IndexReadHealth::shared().resetForTesting();
        sql("ALTER TABLE " + table + " RENAME TO hidden_" + table);

        const XMPDocument doc = xmp().buildXMP(id);

        EXPECT_EQ(doc.subjects, std::vector<std::string>{"kept"});
        EXPECT_EQ(doc.markers.empty(), table == "markers");
        const auto failures = IndexReadHealth::shared().recentFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].site, site);
        sql("ALTER TABLE hidden_" + table + " RENAME TO " + table);
    }

    sql("ALTER TABLE video_exposure RENAME TO hidden_video_exposure");
    EXPECT_THROW(xmp().buildXMP(id), DatabaseError);
}

TEST_F(SidecarSyncTest, ClosedIndexRefusesBuildAndApplyAndReadsNothing) {
    DatabaseNativeFields(*db).appendTags({"a"}, id, TagSource::user);
    db->close();

    for (const auto& [what, call] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"buildXMP", [&] { xmp().buildXMP(id); }},
             {"applyXMP", [&] { xmp().applyXMP(XMPDocument{}, id, TagSource::xmp, true); }}}) {
        try {
            call();
            ADD_FAILURE() << what << " did not throw";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.kind(), DatabaseError::Kind::execFailed);
            EXPECT_EQ(error.code(), -1);
            EXPECT_EQ(error.message(), "db closed");
            EXPECT_EQ(error.sql(), what);
        }
    }
    EXPECT_TRUE(xmp().tagsRaw(id, {TagSource::user}).empty());
    EXPECT_TRUE(xmp().allTagsByAsset(std::nullopt).empty());
}

TEST_F(SidecarSyncTest, TagReadsBySource) {
    const core::AssetID other("/elsewhere/b.mov");
    DatabaseAssets(*db).upsert(testing::clip(other.rawValue()), Database::Clock::now());
    DatabaseNativeFields(*db).appendTags({"b", "a"}, id, TagSource::user);
    DatabaseNativeFields(*db).appendTags({"a", "z"}, id, TagSource::ai);
    DatabaseNativeFields(*db).appendTags({"q"}, other, TagSource::preset);

    EXPECT_EQ(xmp().tagsRaw(id, {TagSource::ai, TagSource::user}), (std::vector<std::string>{"a", "b", "z"}));
    EXPECT_EQ(xmp().tagsRaw(id, {TagSource::preset}), std::vector<std::string>{});
    using Map = std::unordered_map<core::AssetID, std::vector<std::string>>;
    const Map everything{{id, {"a", "b", "z"}}, {other, {"q"}}};
    EXPECT_EQ(xmp().allTagsByAsset(std::nullopt), everything);
    EXPECT_EQ(xmp().allTagsByAsset(std::vector<TagSource>{}), everything);
    EXPECT_EQ(xmp().allTagsByAsset(std::vector<TagSource>{TagSource::ai}), (Map{{id, {"a", "z"}}}));
}

// --- applying ---------------------------------------------------------------------------------------

TEST_F(SidecarSyncTest, ApplyAuthoritativeWinsFillingOnlyFillsGaps) {
    struct Case {
        std::string name;
        std::string row; // assignments for the clip's row before the apply
        XMPDocument doc;
        bool authoritative;
        std::string expected; // title|rating|color_label|review_flag|log_override after the apply
    };
    XMPDocument rating4;
    rating4.rating = 4;
    XMPDocument untitledFlag0;
    untitledFlag0.reviewFlag = 0;
    XMPDocument full;
    full.title = "New";
    full.colorLabel = "Green";
    full.reviewFlag = -1;
    full.logOverride = "slog3";
    const std::vector<Case> cases{
        {"rating over 2, authoritative", "rating = 2", rating4, true, "T|4|NULL|1|NULL"},
        {"rating over 2, filling", "rating = 2", rating4, false, "T|2|NULL|1|NULL"},
        {"rating into NULL, authoritative", "rating = NULL", rating4, true, "T|4|NULL|1|NULL"},
        {"rating into NULL, filling", "rating = NULL", rating4, false, "T|4|NULL|1|NULL"},
        {"no title, flag 0, authoritative", "rating = 2", untitledFlag0, true, "T|2|NULL|1|NULL"},
        {"no title, flag 0, filling", "rating = 2", untitledFlag0, false, "T|2|NULL|1|NULL"},
        {"full, authoritative", "rating = 2", full, true, "New|2|Green|-1|slog3"},
        {"full, filling", "rating = 2", full, false, "T|2|Green|1|slog3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sqlForClip("UPDATE assets SET title = 'T', color_label = NULL, review_flag = 1, log_override = NULL, "
                   "applied_xmp_at = NULL, " +
                   c.row + " WHERE id = ?");

        xmp().applyXMP(c.doc, id, TagSource::xmp, c.authoritative);

        EXPECT_EQ(rows("SELECT title, rating, color_label, review_flag, log_override FROM assets"),
                  c.expected + "\n");
        EXPECT_EQ(rows("SELECT applied_xmp_at IS NOT NULL FROM assets"), "1\n");
    }
}

TEST_F(SidecarSyncTest, ApplySubjectsReplaceOnlyWhenWinningAndNeverClear) {
    struct Case {
        std::string name;
        std::vector<std::string> existing; // the clip's "xmp" tags before
        std::vector<std::string> subjects;
        bool authoritative;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"empty list keeps tags, authoritative", {"old"}, {}, true, "old;"},
        {"empty list keeps tags, filling", {"old"}, {}, false, "old;"},
        {"filling does not touch existing tags", {"old"}, {"new"}, false, "old;"},
        {"filling seeds a clip without tags", {}, {" New ", "new"}, false, " New ;new;"},
        {"authoritative replaces", {"old", "older"}, {"new"}, true, "new;"},
    };
    DatabaseNativeFields(*db).appendTags({"mine"}, id, TagSource::user);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatabaseUserScalars(*db).deleteTags(TagSource::xmp, id);
        DatabaseNativeFields(*db).appendTags(c.existing, id, TagSource::xmp);
        XMPDocument doc;
        doc.subjects = c.subjects;

        xmp().applyXMP(doc, id, TagSource::xmp, c.authoritative);

        EXPECT_EQ(tagsOf(TagSource::xmp), c.expected);
        EXPECT_EQ(tagsOf(TagSource::user), "mine;");
    }
}

TEST_F(SidecarSyncTest, ApplyIsAllOrNothing) {
    sqlForClip("UPDATE assets SET title = 'T' WHERE id = ?");
    XMPDocument doc;
    doc.title = "New";
    doc.subjects = {"a", "b"};
    // The row update, the tag probe and the first insert run; the second insert fails.
    db->setDebugForcedStepErrorsForTesting({0, 0, 0, SQLITE_FULL});

    EXPECT_THROW(xmp().applyXMP(doc, id, TagSource::xmp, true), DatabaseError);

    db->setDebugForcedStepErrorsForTesting({});
    EXPECT_EQ(rows("SELECT title, applied_xmp_at FROM assets"), "T|NULL\n");
    EXPECT_EQ(tagsOf(TagSource::xmp), "");
}

// --- ingesting a file ---------------------------------------------------------------------------------

TEST_F(SidecarSyncTest, IngestDecidesByModificationTime) {
    const fs::path xmp = folder / "A001.mov.xmp";
    XMPDocument doc;
    doc.rating = 4;
    doc.colorLabel = "Blue";
    doc.subjects = {"from file"};
    testing::writeBytes(xmp, sidecar::XMPWriter::render(doc));
    const double stamp = 1'700'000'000;
    struct Case {
        std::string name;
        double modifiedAt;
        std::string expected; // rating|color_label
        std::string xmpTags;
    };
    for (const Case& c : {Case{"older file fills gaps", stamp - 60, "2|Review", "kept;"},
                          Case{"newer file wins", stamp + 60, "4|Review", "from file;"}}) {
        SCOPED_TRACE(c.name);
        sqlForClip("UPDATE assets SET rating = 2, color_label = NULL WHERE id = ?");
        DatabaseUserScalars(*db).deleteTags(TagSource::xmp, id);
        DatabaseNativeFields(*db).appendTags({"kept"}, id, TagSource::xmp);
        DatabaseMetadata(*db).setMetadataUpdatedAt(stamp, id);
        setModificationTime(xmp, c.modifiedAt);

        SidecarBridge(*db).ingestSidecar(xmp, id);

        EXPECT_EQ(rows("SELECT rating, color_label FROM assets"), c.expected + "\n");
        EXPECT_EQ(tagsOf(TagSource::xmp), c.xmpTags);
    }
}

TEST_F(SidecarSyncTest, IngestOfAFileThatGivesNoDocumentWritesNothing) {
    testing::TempDir elsewhere;
    const fs::path target = elsewhere / "other.xmp";
    XMPDocument planted;
    planted.rating = 5;
    testing::writeBytes(target, sidecar::XMPWriter::render(planted));
    const fs::path xmp = folder / "A001.mov.xmp";
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"missing", [] {}},
        {"not XML", [&] { testing::writeBytes(xmp, "<x:xmpmeta><rdf:RDF>"); }},
        {"symbolic link", [&] { fs::create_symlink(target, xmp); }},
    };
    const std::string before = rows("SELECT * FROM assets");
    for (const auto& [name, plant] : cases) {
        SCOPED_TRACE(name);
        fs::remove(xmp);
        plant();

        EXPECT_ANY_THROW(SidecarBridge(*db).ingestSidecar(xmp, id));

        EXPECT_EQ(rows("SELECT * FROM assets"), before);
        EXPECT_EQ(tagsOf(TagSource::xmp), "");
    }
    fs::remove(xmp);
    try {
        SidecarBridge(*db).ingestSidecar(xmp, id);
        ADD_FAILURE() << "a missing file was taken";
    } catch (const core::FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
    testing::writeBytes(xmp, "<x:xmpmeta><rdf:RDF>");
    EXPECT_THROW(SidecarBridge(*db).ingestSidecar(xmp, id), sidecar::XMPParseError);
}

// --- the file as other tools read it -----------------------------------------------------------------

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program found on PATH with its output and errors captured in files of `scratch`.
ToolRun runTool(const std::vector<std::string>& argv, const fs::path& scratch) {
    const fs::path out = scratch / "tool.out";
    const fs::path err = scratch / "tool.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    ToolRun run;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = status;
    run.out = testing::readBytes(out);
    run.err = testing::readBytes(err);
    return run;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// exiv2's "-PXkv" listing: key, a run of spaces, the value.
std::map<std::string, std::string> parseListing(const std::string& text) {
    std::map<std::string, std::string> out;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto keyEnd = line.find(' ');
        if (keyEnd == std::string::npos) continue;
        const auto valueStart = line.find_first_not_of(' ', keyEnd);
        out[line.substr(0, keyEnd)] = valueStart == std::string::npos ? "" : line.substr(valueStart);
    }
    return out;
}

TEST_F(SidecarSyncTest, WrittenXMPReadsBackInExiv2) {
    if (!onPath("exiv2")) GTEST_SKIP() << "exiv2 is not installed (Debian package \"exiv2\")";
    const std::string title = "He said \"cut\" & 'print' <now>\tthen\x01 left \u65e5\u672c\u8a9e "
                              "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \U0001F3AC";
    const std::string titleAsWritten = "He said \"cut\" & 'print' <now>\tthen left \u65e5\u672c\u8a9e "
                                       "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \U0001F3AC";
    DatabaseUserScalars(*db).setTitle(title, id);
    DatabaseNativeFields(*db).setNotes("Notes \x1f& \u041f\u0440\u0438\u0432\u0435\u0442 \"q\"",
                                       sidecar::LogSource::user, true, id);
    DatabaseNativeFields(*db).setUserKeywords({"R&D", "say \"cheese\"", "\u6771\u4eac"},
                                              sidecar::LogSource::user, true, id);
    DatabaseNativeFields(*db).setRating(4, sidecar::LogSource::user, true, id);
    DatabaseNativeFields(*db).setColorLabel("Blue", sidecar::LogSource::user, true, id);
    setCameraSlate("Sc\u00e8ne 12 & \"B\"", "Shot'A", "3");
    DatabaseMarkers(*db).addMarker(
        sidecar::Marker("m1", 2000, 0, "red", "Cue <1> & \"2\"", "comment\x02 \u00fc", std::nullopt,
                        sidecar::LogSource::user, false, core::unixTime(1), core::unixTime(1)),
        id);

    const auto outcome = SidecarBridge(*db).writeSidecarsReportingCAS(id, media, true, false);
    EXPECT_EQ(outcome, SidecarWriteCAS::Outcome{});
    const fs::path xmp = folder / "A001.mov.xmp";
    ASSERT_TRUE(fs::exists(xmp));
    EXPECT_FALSE(fs::exists(folder / "A001.mov.quill.json"));

    testing::TempDir scratch;
    const ToolRun run = runTool({"exiv2", "-PXkv", xmp.string()}, scratch.path());
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.err, "");
    const auto values = parseListing(run.out);
    const std::map<std::string, std::string> expected{
        {"Xmp.dc.title", "lang=\"x-default\" " + titleAsWritten},
        {"Xmp.dc.description", "lang=\"x-default\" Notes & \u041f\u0440\u0438\u0432\u0435\u0442 \"q\""},
        {"Xmp.dc.subject", "R&D, say \"cheese\", \u6771\u4eac"},
        {"Xmp.xmp.Rating", "4"},
        {"Xmp.xmp.Label", "Review"},
        {"Xmp.photoshop.ColorLabel", "Blue"},
        {"Xmp.xmpDM.scene", "Sc\u00e8ne 12 & \"B\""},
        {"Xmp.xmpDM.shotName", "Shot'A"},
        {"Xmp.xmpDM.takeNumber", "3"},
        {"Xmp.xmpDM.Tracks[1]/xmpDM:markers[1]/xmpDM:name", "Cue <1> & \"2\""},
        {"Xmp.xmpDM.Tracks[1]/xmpDM:markers[1]/xmpDM:comment", "comment \u00fc"},
    };
    for (const auto& [key, value] : expected) {
        const auto found = values.find(key);
        ASSERT_NE(found, values.end()) << key << " missing from:\n" << run.out;
        EXPECT_EQ(found->second, value) << key;
    }
    // Our own reader agrees with what the other tool saw.
    const XMPDocument back = sidecar::XMPReader::read(xmp);
    EXPECT_EQ(back.title, titleAsWritten);
    EXPECT_EQ(back.subjects, (std::vector<std::string>{"R&D", "say \"cheese\"", "\u6771\u4eac"}));
}

} // namespace
} // namespace quillon::index
