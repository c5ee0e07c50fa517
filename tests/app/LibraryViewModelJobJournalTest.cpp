#include "LibraryViewModelFixture.h"

#include "app/shell/Diagnostics.h"
#include "core/jobs/AssetJobJournal.h"
#include "core/platform/FileIO.h"

namespace quillon::app::test {
namespace {

using Journal = core::AssetJobJournal;

class LibraryViewModelJobJournalTest : public LibraryViewModelFixture {
protected:
    // Lines of an earlier run: one job ended, one cut short after a clip.
    static void writeEarlierRun(const fs::path& file) {
        core::AssetJobDescription description;
        description.id = "sweep-1";
        description.kind = core::AssetJobKind::keystoneSweep;
        description.createdAt = std::chrono::system_clock::now();
        auto ended = description;
        ended.id = "sweep-0";
        for (const auto& line : {Journal::line(Journal::Enqueued{ended}), Journal::line(Journal::Ended{ended.id}),
                                 Journal::line(Journal::Enqueued{description}),
                                 Journal::line(Journal::ItemDone{description.id, "/Volumes/A/a.mov"})})
            Journal::appendLine(line, file);
    }
    std::unique_ptr<LibraryViewModel> build(std::vector<std::string>& crumbs) {
        LibraryViewModel::Services services{*defaults, locator.get()};
        services.diagnostics = &diagnostics;
        services.jobBreadcrumb = [&crumbs](const std::string& event) { crumbs.push_back(event); };
        return std::make_unique<LibraryViewModel>(services);
    }
    Diagnostics diagnostics{Diagnostics::Setup{dir / "diag", dir / "crash", defaults.get(), "test"}};
};

// No job kind has a runner yet, so the replay keeps none of the earlier run's jobs: the journal in the
// diagnostics folder is checkpointed to nothing and no report is made.
TEST_F(LibraryViewModelJobJournalTest, BuildingTheModelReplaysTheJournalOfTheDiagnosticsFolder) {
    model.reset();
    {
        const fs::path folder = dir / "diag";
        const auto file = folder / "ai-jobs.jsonl";
        writeEarlierRun(file);
        ASSERT_EQ(Journal::replay(Journal::readLines(file)).size(), 1u);

        std::vector<std::string> crumbs;
        auto built = build(crumbs);
        EXPECT_TRUE(built->jobs().interrupted().empty());
        EXPECT_EQ(core::readFile(file), "") << folder;
        EXPECT_TRUE(crumbs.empty());
    }
}

} // namespace
} // namespace quillon::app::test
