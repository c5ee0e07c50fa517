#include "app/library/LibraryViewModelManifests.h"

#include "LibraryViewModelEditsFixture.h"
#include "app/library/LibraryViewModelEditorial.h"
#include "app/library/LibraryViewModelPlayhead.h"
#include "app/library/LibraryViewModelReframe.h"
#include "core/library/SidecarExportSettings.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/timeline/DatabaseSegments.h"
#include "sidecar/interchange/ALEWriter.h"
#include "sidecar/interchange/FCPXMLMetadataWriter.h"
#include "sidecar/interchange/ResolveCSVWriter.h"

#include <sys/stat.h>

#include <QElapsedTimer>

#include <algorithm>
#include <sstream>

namespace quillon::app {
namespace {

using namespace test;
using Settings = core::SidecarExportSettings;
using sidecar::ALEWriter;
using sidecar::FCPXMLMetadataWriter;
using sidecar::ResolveCSVWriter;

core::UnixTime at(double secondsSince1970) {
    return core::UnixTime(std::chrono::duration<double>(secondsSince1970));
}

sidecar::Marker marker(std::string id, std::int64_t tMs) {
    return sidecar::Marker(std::move(id), tMs, 0, "green", std::string("mark"), std::nullopt, std::nullopt,
                           sidecar::LogSource::user, false, at(1000), at(1000));
}

sidecar::Segment segment(std::string id, std::int64_t tInMs, std::int64_t tOutMs) {
    return sidecar::Segment(std::move(id), tInMs, tOutMs, "blue", std::string("span"), std::nullopt,
                            std::nullopt, sidecar::LogSource::user, std::nullopt, std::nullopt, std::nullopt,
                            false, at(1000), at(1000));
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Edits on the loaded folder, with the clip of volume B in the grid as well.
class LibraryViewModelManifestsTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        model->appendAssets({model->state().assetByID.at(member)});
    }

    fs::path csv() const { return card / std::string(ResolveCSVWriter::standardFileName); }
    fs::path fcpxml() const { return card / std::string(FCPXMLMetadataWriter::standardFileName); }
    fs::path ale() const { return card / std::string(ALEWriter::standardFileName); }

    void enable(bool resolveCSV, bool fcpXML, bool aleFile) {
        defaults->setBool(Settings::kEmitResolveCSVKey, resolveCSV);
        defaults->setBool(Settings::kEmitFCPXMLKey, fcpXML);
        defaults->setBool(Settings::kEmitALEKey, aleFile);
    }
    void run(const std::function<void()>& edit) {
        ASSERT_TRUE(finished(model->tasks().start("edit", [edit](std::stop_token) { edit(); })));
    }
    void rate(std::int64_t stars) {
        run([&] { model->editorial().setRating(stars, local); });
    }
    // Pumps the event loop for `ms` milliseconds.
    void idle(int ms) {
        QElapsedTimer timer;
        timer.start();
        pumpUntil([&] { return timer.elapsed() >= ms; });
    }
    std::vector<std::string> manifestsInCard() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(card))
            if (entry.path().filename().string().starts_with("quillon_metadata"))
                names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static timespec modified(const fs::path& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mtim;
    }
    // File names of the grid, in its order.
    std::vector<fs::path> gridURLs() const {
        std::vector<fs::path> urls;
        for (const auto& asset : model->state().assets)
            urls.push_back(asset.url());
        return urls;
    }
};

TEST_F(LibraryViewModelManifestsTest, EnabledManifestsListEveryLoadedClipWithItsOwnIndexTags) {
    enable(true, true, true);
    index::DatabaseNativeFields(*primary).appendTags({"wide", "", "dusk"}, local, index::TagSource::user);
    index::DatabaseNativeFields(*own).appendTags({"from b"}, member, index::TagSource::user);
    index::DatabaseMarkers(*primary).addMarker(marker("b-marker", 400), local);
    index::DatabaseSegments(*primary).addSegment(segment("a-segment", 400, 700), local);
    index::DatabaseMarkers(*primary).addMarker(marker("c-marker", 100), local);
    index::DatabaseMarkers(*own).addMarker(marker("on-b", 250), member);
    rate(3);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(csv()) && fs::exists(fcpxml()) && fs::exists(ale()); }));
    const auto tagsOf = [&](const fs::path& url) -> std::vector<std::string> {
        if (url == local.mediaPath()) return {"dusk", "wide"};
        if (url == member.mediaPath()) return {"from b"};
        return {};
    };

    std::vector<ResolveCSVWriter::Row> csvRows;
    std::vector<ALEWriter::Row> aleRows;
    for (const auto& url : gridURLs()) {
        const auto tags = tagsOf(url);
        csvRows.push_back({.fileName = url.filename(), .keywords = tags});
        std::string comments = tags.empty() ? "" : tags.size() == 1 ? tags[0] : tags[0] + "; " + tags[1];
        aleRows.push_back({.name = url.stem(), .comments = comments, .reel = url.stem()});
    }
    ASSERT_EQ(csvRows.size(), 5u); // the four files of the card and the clip of volume B
    EXPECT_EQ(slurp(csv()), ResolveCSVWriter::render(csvRows));
    EXPECT_EQ(slurp(ale()), ALEWriter::render(ALEWriter::Heading(), aleRows));
    EXPECT_NE(slurp(csv()).find("\nA002.mov,,,dusk; wide,"), std::string::npos);
    EXPECT_NE(slurp(ale()).find("\nA002\t\t00:00:00:00\t00:00:00:00\tdusk; wide\t"), std::string::npos);

    const auto xml = slurp(fcpxml());
    const auto all = lines(xml);
    EXPECT_NE(std::find(all.begin(), all.end(), "    <event name=\"Card\">"), all.end());
    // A clip without markers or segments: 1 s at 30 frames per second.
    const auto grid = gridURLs();
    const auto a010 = std::find(grid.begin(), grid.end(), card / "A010.mp4") - grid.begin() + 1;
    EXPECT_NE(std::find(all.begin(), all.end(),
                        "      <asset-clip name=\"A010\" ref=\"r" + std::to_string(a010) +
                            "\" start=\"0s\" duration=\"30/30s\"/>"),
              all.end())
        << xml;
    // The tags as keywords, then markers and segments by time and, at one time, by id.
    const auto opening = std::find_if(all.begin(), all.end(), [](const std::string& l) {
        return l.starts_with("      <asset-clip name=\"A002\"");
    });
    ASSERT_NE(opening, all.end());
    std::vector<std::string> children;
    for (auto it = opening + 1; it != all.end() && *it != "      </asset-clip>"; ++it)
        children.push_back(it->substr(0, it->find(' ', 9)) + " " + it->substr(it->find("value=")));
    EXPECT_EQ(children, (std::vector<std::string>{
                            "        <keyword value=\"dusk\"/>",
                            "        <keyword value=\"wide\"/>",
                            "        <marker value=\"mark\" note=\"[Green]\"/>",
                            "        <marker value=\"span\" note=\"[Blue]\"/>",
                            "        <marker value=\"mark\" note=\"[Green]\"/>",
                        }));
    EXPECT_NE(xml.find("start=\"0s\" duration=\"30/30s\">\n        <keyword start=\"0s\" duration=\"30/30s\" "
                       "value=\"from b\"/>\n"
                       "        <marker start=\"8/30s\" value=\"mark\" note=\"[Green]\"/>\n"),
              std::string::npos)
        << xml;

    // Written in the order grading CSV, FCPXML, ALE.
    const auto csvTime = modified(csv()), xmlTime = modified(fcpxml()), aleTime = modified(ale());
    const auto notAfter = [](timespec a, timespec b) {
        return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
    };
    EXPECT_TRUE(notAfter(csvTime, xmlTime));
    EXPECT_TRUE(notAfter(xmlTime, aleTime));
}

TEST_F(LibraryViewModelManifestsTest, OnlyTheSwitchedOnFilesAreWritten) {
    const struct {
        bool csv, xml, ale;
        std::vector<std::string> files;
    } cases[] = {
        {false, false, false, {}},
        {false, false, true, {"quillon_metadata.ale"}},
        {true, false, false, {"quillon_metadata.csv"}},
        {false, true, false, {"quillon_metadata.fcpxml"}},
    };
    for (const auto& c : cases) {
        for (const auto& name : manifestsInCard())
            fs::remove(card / name);
        enable(c.csv, c.xml, c.ale);
        rate(2);
        idle(LibraryViewModelManifests::kDebounceMs + 400);
        pumpUntil([&] { return manifestsInCard() == c.files; }, 3);
        EXPECT_EQ(manifestsInCard(), c.files) << c.csv << c.xml << c.ale;
    }
}

TEST_F(LibraryViewModelManifestsTest, EveryEditSchedulesTheExport) {
    enable(true, false, false);
    index::DatabaseMarkers(*primary).addMarker(marker("m1", 100), local);
    index::DatabaseSegments(*primary).addSegment(segment("s1", 100, 500), local);
    using Verdict = LibraryViewModelEditorial::EditorialVerdict;
    const struct {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"tag added", [&] { run([&] { model->editorial().applyUserTag("wide", local); }); }},
        {"tag removed", [&] { run([&] { model->editorial().removeUserTag("wide", local); }); }},
        {"rating", [&] { rate(4); }},
        {"review flag", [&] { run([&] { model->editorial().setReviewFlag(1, local); }); }},
        {"batch verdict",
         [&] {
             run([&] {
                 model->editorial().batchSetEditorial(Verdict::rating(1), {local}, std::stop_token());
             });
         }},
        {"marker edit",
         [&] { ASSERT_TRUE(finished(model->playhead().updateMarker(marker("m1", 300), local))); }},
        {"marker delete", [&] { ASSERT_TRUE(finished(model->playhead().deleteMarker("m1", local))); }},
        {"segment edit",
         [&] { ASSERT_TRUE(finished(model->playhead().updateSegment(segment("s1", 100, 900), local))); }},
        {"segment delete", [&] { ASSERT_TRUE(finished(model->playhead().deleteSegment("s1", local))); }},
        {"reframe", [&] { ASSERT_TRUE(finished(model->reframe().rotateReframe(local, 1))); }},
    };
    for (const auto& c : cases) {
        fs::remove(csv());
        c.edit();
        EXPECT_TRUE(pumpUntil([&] { return fs::exists(csv()); }, 3)) << c.what;
    }
}

TEST_F(LibraryViewModelManifestsTest, BurstOfEditsGivesOneExportHalfASecondAfterTheLast) {
    enable(true, false, false);
    QElapsedTimer sinceLast;
    for (int i = 1; i <= 3; ++i) {
        sinceLast.start();
        rate(i);
        idle(200);
        ASSERT_FALSE(fs::exists(csv())) << "exported before the burst ended, after edit " << i;
    }
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(csv()); }, 3));
    EXPECT_GE(sinceLast.elapsed(), LibraryViewModelManifests::kDebounceMs);
    fs::remove(csv());
    idle(LibraryViewModelManifests::kDebounceMs + 500);
    EXPECT_FALSE(fs::exists(csv())) << "a second export ran";
}

TEST_F(LibraryViewModelManifestsTest, PendingExportDiesWithTheModel) {
    enable(true, true, true);
    rate(5);
    model.reset();
    idle(LibraryViewModelManifests::kDebounceMs + 500);
    EXPECT_EQ(manifestsInCard(), std::vector<std::string>{});
}

TEST_F(LibraryViewModelManifestsTest, FailedWriteLeavesTheOtherManifests) {
    enable(true, true, true);
    fs::create_directories(fcpxml() / "keep");
    rate(1);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(csv()) && fs::exists(ale()); }));
    EXPECT_TRUE(fs::is_directory(fcpxml() / "keep"));
    EXPECT_NE(slurp(ale()).find("\nA002\t"), std::string::npos);
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(card))
        if (entry.path().filename().string().find("quillon_metadata") != std::string::npos &&
            entry.path() != csv() && entry.path() != fcpxml() && entry.path() != ale())
            hidden.push_back(entry.path().filename());
    EXPECT_EQ(hidden, std::vector<std::string>{}) << "a temporary was left behind";
}

TEST_F(LibraryViewModelManifestsTest, SecondRootGetsNoFilesButItsClipsAreListed) {
    const auto other = volA / "Other";
    fs::create_directories(other);
    ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", other / "O001.mov");
    open({card, other});
    enable(true, false, false);
    rate(2);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(csv()); }));
    EXPECT_NE(slurp(csv()).find("\nO001.mov,"), std::string::npos);
    EXPECT_NE(slurp(csv()).find("\nA002.mov,"), std::string::npos);
    EXPECT_FALSE(fs::exists(other / std::string(ResolveCSVWriter::standardFileName)));
}

} // namespace
} // namespace quillon::app
