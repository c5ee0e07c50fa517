#include "core/jobs/AssetJobEngine.h"
#include "core/jobs/AssetJobJournal.h"
#include "core/platform/FileIO.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::core {
namespace {

using namespace std::chrono_literals;
using Journal = AssetJobJournal;

AssetJobDescription description(std::string id, AssetJobKind kind = AssetJobKind::keystoneSweep) {
    AssetJobDescription s;
    s.id = std::move(id);
    s.kind = kind;
    s.assetIDs = {"/Volumes/A/clip 1.mov"};
    s.options = {{"scope", "ids"}};
    s.createdAt = std::chrono::system_clock::time_point(1'700'000'000s);
    return s;
}

std::string enqueuedLine(const std::string& id, AssetJobKind kind = AssetJobKind::keystoneSweep) {
    return Journal::line(Journal::Enqueued{description(id, kind)});
}
std::string itemLine(const std::string& id, const std::string& asset) {
    return Journal::line(Journal::ItemDone{id, asset});
}
std::string endLine(const std::string& id) { return Journal::line(Journal::Ended{id}); }

TEST(AssetJobKindTest, EveryKindRoundTripsItsTextAndOnlyNonAmbientKindsAreJournaled) {
    int journaled = 0;
    for (int i = 0; i <= static_cast<int>(AssetJobKind::syncLegs); ++i) {
        const auto kind = static_cast<AssetJobKind>(i);
        EXPECT_EQ(assetJobKindFromString(toString(kind)), kind) << toString(kind);
        journaled += isJournaled(kind) ? 1 : 0;
    }
    EXPECT_EQ(journaled, 15);
    EXPECT_EQ(toString(AssetJobKind::prepareSuggestions), "prepare");
    EXPECT_FALSE(isJournaled(AssetJobKind::contentKey));
    EXPECT_TRUE(isJournaled(AssetJobKind::transcribe));
    EXPECT_FALSE(assetJobKindFromString("paused"));
}

TEST(AssetJobJournalTest, LinesHaveSortedKeysPlainSlashesAndWholeSecondDates) {
    auto s = description("A");
    s.createdAt += 750ms;
    EXPECT_EQ(Journal::line(Journal::Enqueued{s}),
              R"({"e":"enqueued","enqueued":{"assetIDs":["/Volumes/A/clip 1.mov"],"createdAt":"2023-11-14T22:13:20Z",)"
              R"("id":"A","kind":"keystone-sweep","options":{"scope":"ids"}},"job":"A"})");
    EXPECT_EQ(itemLine("A", "/x/y.mov"), R"({"asset":"/x/y.mov","e":"item","job":"A"})");
    EXPECT_EQ(endLine("A"), R"({"e":"end","job":"A"})");

    const auto parsed = Journal::parse(Journal::line(Journal::Enqueued{s}));
    ASSERT_TRUE(parsed);
    const auto& back = std::get<Journal::Enqueued>(*parsed).description;
    EXPECT_EQ(back.createdAt, description("A").createdAt) << "the fraction of a second is cut";
    EXPECT_FALSE(back.rootPath);

    s.rootPath = "/Volumes/A";
    EXPECT_EQ(std::get<Journal::Enqueued>(*Journal::parse(Journal::line(Journal::Enqueued{s}))).description.rootPath,
              "/Volumes/A");
}

TEST(AssetJobJournalTest, ReplayFollowsTheLinesAndSkipsWhatItCannotRead) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Journal::Interrupted> expected;
    };
    auto unknownKind = enqueuedLine("U");
    unknownKind.replace(unknownKind.find("keystone-sweep"), 14, "paused");
    auto nullRoot = enqueuedLine("N");
    nullRoot.replace(nullRoot.find(R"("options")"), 0, R"("rootPath":null,)");
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"ended job", {enqueuedLine("A"), itemLine("A", "x"), itemLine("A", "y"), endLine("A")}, {}},
        {"open job", {enqueuedLine("A"), itemLine("A", "x"), itemLine("A", "y")}, {{description("A"), {"x", "y"}}}},
        {"one of two ended", {enqueuedLine("A"), enqueuedLine("B"), endLine("A"), itemLine("B", "z")}, {{description("B"), {"z"}}}},
        {"item twice", {enqueuedLine("A"), itemLine("A", "x"), itemLine("A", "x")}, {{description("A"), {"x"}}}},
        {"item before description", {itemLine("A", "x"), enqueuedLine("A")}, {{description("A"), {"x"}}}},
        {"repeated description keeps its place, takes the last",
         {enqueuedLine("A"), enqueuedLine("B"), enqueuedLine("A", AssetJobKind::detectEdits)},
         {{description("A", AssetJobKind::detectEdits), {}}, {description("B"), {}}}},
        {"ended then enqueued again is listed once",
         {enqueuedLine("A"), endLine("A"), enqueuedLine("A")}, {{description("A"), {}}}},
        {"damaged lines",
         {enqueuedLine("A"), R"({"e":"end"})", "plain text", std::string(Journal::kEncodingFailedLine),
          R"({"e":"paused","job":"A"})", R"({"e":"enqueued","job":"S"})", R"({"e":"item","job":"A"})",
          R"({"e":"enqueued","job":"A","enqueued":{"id":"A")", unknownKind, itemLine("U", "q"), itemLine("A", "x")},
         {{description("A"), {"x"}}}},
        {"null root path reads as none", {nullRoot}, {{description("N"), {}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Journal::replay(c.lines), c.expected) << c.name;
}

TEST(AssetJobJournalTest, CheckpointReplaysToTheSameListWithItemsInTextOrder) {
    const std::vector<Journal::Interrupted> jobs{{description("A"), {"/b/2.mov", "/a/1.mov"}}, {description("B"), {}}};
    const auto lines = Journal::checkpointLines(jobs);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], itemLine("A", "/a/1.mov"));
    EXPECT_EQ(lines[2], itemLine("A", "/b/2.mov"));
    EXPECT_EQ(Journal::replay(lines), jobs);
    EXPECT_TRUE(Journal::checkpointLines({}).empty());
}

TEST(AssetJobJournalTest, FilesAppendWithoutReplacingAndRewriteWhole) {
    test::TempDir dir;
    const auto file = dir / "diagnostics" / "ai-jobs.jsonl";
    EXPECT_TRUE(Journal::readLines(file).empty()) << "a missing file reads as no lines";
    Journal::appendLine("one", file);
    Journal::appendLine("two", file);
    EXPECT_EQ(readFile(file), "one\ntwo\n") << "the folder is made and lines go to the end";

    atomicWriteFile(file, "\nthree\n\nfour");
    EXPECT_EQ(Journal::readLines(file), (std::vector<std::string>{"three", "four"}));
    atomicWriteFile(file, "bad \xff byte\n");
    EXPECT_TRUE(Journal::readLines(file).empty()) << "not UTF-8";

    Journal::rewrite({"a", "b"}, file);
    EXPECT_EQ(readFile(file), "a\nb\n");
    Journal::rewrite({}, file);
    EXPECT_EQ(readFile(file), "");
}

TEST(AssetJobEngineJournalTest, ReplayKeepsJobsWithRunnersCheckpointsAndReports) {
    test::TempDir dir;
    const auto file = dir / "ai-jobs.jsonl";
    for (const auto& l : {enqueuedLine("sweep"), itemLine("sweep", "a"), itemLine("sweep", "b"),
                          enqueuedLine("edits", AssetJobKind::detectEdits), enqueuedLine("done"), endLine("done"),
                          enqueuedLine("people", AssetJobKind::findPeople)})
        Journal::appendLine(l, file);

    AssetJobEngine engine(file);
    engine.registerRunner(AssetJobKind::keystoneSweep, [](const AssetJobDescription&) { return std::string(); });
    engine.registerRunner(AssetJobKind::findPeople, [](const AssetJobDescription&) { return std::string(); });
    std::vector<std::string> crumbs;
    engine.setBreadcrumb([&](const std::string& event) { crumbs.push_back(event); });
    engine.replayJournal();

    const std::vector<Journal::Interrupted> expected{{description("sweep"), {"a", "b"}},
                                                     {description("people", AssetJobKind::findPeople), {}}};
    EXPECT_EQ(engine.interrupted(), expected) << "a kind without a runner is dropped, an ended job too";
    EXPECT_EQ(Journal::readLines(file), Journal::checkpointLines(expected));
    EXPECT_EQ(crumbs, (std::vector<std::string>{"ai-job journal — 2 interrupted job(s) from a previous session"}));

    AssetJobEngine fresh(file);
    crumbs.clear();
    fresh.setBreadcrumb([&](const std::string& event) { crumbs.push_back(event); });
    fresh.replayJournal();
    EXPECT_TRUE(fresh.interrupted().empty());
    EXPECT_TRUE(crumbs.empty()) << "nothing kept, nothing reported";
    EXPECT_EQ(readFile(file), "") << "the checkpoint of nothing empties the file";
}

TEST(AssetJobEngineJournalTest, WithoutAJournalFileReplayTouchesNothing) {
    AssetJobEngine engine;
    engine.registerRunner(AssetJobKind::keystoneSweep, [](const AssetJobDescription&) { return std::string(); });
    bool told = false;
    engine.setBreadcrumb([&](const std::string&) { told = true; });
    engine.replayJournal();
    EXPECT_TRUE(engine.interrupted().empty());
    EXPECT_FALSE(told);
    EXPECT_TRUE(engine.hasRunner(AssetJobKind::keystoneSweep));
    EXPECT_FALSE(engine.hasRunner(AssetJobKind::detectEdits));
}

} // namespace
} // namespace quillon::core
