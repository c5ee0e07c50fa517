#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"

#include "core/platform/FileError.h"
#include "core/time/UnixTime.h"
#include "index/sync/SidecarCASError.h"
#include "index/SidecarTestSupport.h"
#include "index/sync/SidecarWriteCAS.h"
#include "index/tables/timeline/DatabaseMarkers.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "sidecar/files/SidecarIO.h"
#include "sidecar/xmp/XMPReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;
using sidecar::QuillJSON;

// Replaces a file the way another program does: a sibling written whole, then renamed over it.
void replaceFile(const fs::path& file, const std::string& bytes) {
    const fs::path temp = file.parent_path() / ("other-writer-" + file.filename().string());
    testing::writeBytes(temp, bytes);
    fs::rename(temp, file);
}

// Sets the race-window hook for one test and clears it on every way out.
class ScopedHook {
public:
    explicit ScopedHook(SidecarWriteCAS::RaceWindowHook hook) {
        SidecarWriteCAS::setRaceWindowHookForTesting(std::move(hook));
    }
    ~ScopedHook() { SidecarWriteCAS::setRaceWindowHookForTesting({}); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;
};

// The index lives in memory; the media and its sidecars in a folder of their own.
class SidecarWriteCASTest : public testing::MediaClipFixture {
protected:
    void SetUp() override {
        openWithClip("A001.mov");
        DatabaseUserScalars(*db).setTitle("Local", id);
    }

    fs::path jsonPath() const { return folder / "A001.mov.quill.json"; }
    fs::path xmpPath() const { return folder / "A001.mov.xmp"; }
    QuillJSON onDisk() const { return QuillJSON::decode(testing::readBytes(jsonPath())); }
    SidecarWriteCAS::Outcome write(bool writeXMP = false, bool writeJSON = true) {
        return SidecarBridge(*db).writeSidecarsReportingCAS(id, media, writeXMP, writeJSON);
    }

    // Another machine's edit of the sidecar on disk, replacing the file without the gate.
    std::string otherWriter(const std::function<void(sidecar::UserBlock&)>& edit, double indexedAt) {
        QuillJSON doc = onDisk();
        if (!doc.user) doc.user.emplace();
        edit(*doc.user);
        doc.indexedAt = core::unixTime(indexedAt);
        const std::string bytes = doc.encoded();
        replaceFile(jsonPath(), bytes);
        return bytes;
    }

    // Counts the index's row writes of the clip from here on.
    void countAssetWrites() {
        testing::withConnection(*db, [](sqlite3* c) {
            execute(c, "CREATE TEMP TABLE asset_writes (n INTEGER)");
            execute(c, "CREATE TEMP TRIGGER count_asset_writes AFTER UPDATE ON main.assets "
                       "BEGIN INSERT INTO asset_writes VALUES (1); END");
        });
    }
    std::int64_t assetWrites() {
        return testing::withConnection(*db, [](sqlite3* c) {
            Statement s(c, "SELECT count(*) FROM asset_writes");
            s.step();
            return s.int64(0);
        });
    }
};

TEST_F(SidecarWriteCASTest, DigestIsSixteenLowerHexDigitsOrAbsent) {
    EXPECT_EQ(SidecarWriteCAS::digest(std::nullopt), "absent");
    EXPECT_EQ(SidecarWriteCAS::digest(std::string()), "2d06800538d394c2");
    EXPECT_EQ(SidecarWriteCAS::digest(std::string("abc")), "78af5f94892f3950");
    EXPECT_NE(SidecarWriteCAS::digest(std::string("abc")), SidecarWriteCAS::digest(std::string("abd")));
}

TEST_F(SidecarWriteCASTest, NoSidecarIsWrittenDirectlyWithoutVerifyRead) {
    std::vector<int> rounds;
    ScopedHook hook([&](const fs::path& url, int attempts) {
        EXPECT_EQ(url, jsonPath());
        rounds.push_back(attempts);
    });

    const auto outcome = write();

    EXPECT_EQ(rounds, std::vector<int>{1});
    EXPECT_EQ(outcome.attempts, 1);
    EXPECT_EQ(outcome.mismatches, 0);
    EXPECT_EQ(outcome.retainedDigest, "absent");
    EXPECT_EQ(outcome.writtenDigest, SidecarWriteCAS::digest(testing::readBytes(jsonPath())));
    EXPECT_EQ(onDisk().user->title, "Local");
    EXPECT_EQ(testing::fileNames(folder.path()), (std::vector<std::string>{"A001.mov", "A001.mov.quill.json"}));
}

TEST_F(SidecarWriteCASTest, FlagsChooseWhichSidecarsAreTouched) {
    struct Case {
        bool writeXMP;
        bool writeJSON;
        bool xmpExpected;
        bool jsonRewritten;
    };
    for (const Case c : {Case{true, false, true, false}, Case{false, false, false, false},
                         Case{true, true, true, true}, Case{false, true, false, true}}) {
        SCOPED_TRACE(::testing::Message() << "xmp " << c.writeXMP << " json " << c.writeJSON);
        fs::remove(xmpPath());
        testing::writeBytes(jsonPath(), "not a sidecar");

        const auto outcome = write(c.writeXMP, c.writeJSON);

        EXPECT_EQ(fs::exists(xmpPath()), c.xmpExpected);
        if (c.xmpExpected) {
            EXPECT_EQ(sidecar::XMPReader::read(xmpPath()).title, "Local");
        }
        if (c.jsonRewritten) {
            EXPECT_EQ(outcome.attempts, 1);
            EXPECT_EQ(outcome.retainedDigest, SidecarWriteCAS::digest(std::string("not a sidecar")));
            EXPECT_EQ(onDisk().user->title, "Local");
        } else {
            EXPECT_EQ(outcome, SidecarWriteCAS::Outcome{});
            EXPECT_EQ(testing::readBytes(jsonPath()), "not a sidecar");
        }
    }
}

TEST_F(SidecarWriteCASTest, UndecodableSidecarIsReplacedKeepingForeignKeys) {
    testing::writeBytes(jsonPath(), R"({"other_tool": {"k": "v"}, "media": 5})");

    write();

    const auto json = nlohmann::json::parse(testing::readBytes(jsonPath()));
    EXPECT_EQ(json.at("other_tool"), (nlohmann::json{{"k", "v"}}));
    EXPECT_EQ(onDisk().user->title, "Local");
}

TEST_F(SidecarWriteCASTest, XMPFailureStopsBeforeTheJSONSidecar) {
    fs::create_directory(xmpPath()); // a rename onto a folder fails

    EXPECT_THROW(write(true, true), core::FileError);

    EXPECT_FALSE(fs::exists(jsonPath()));
    EXPECT_TRUE(fs::is_directory(xmpPath()));
    EXPECT_EQ(testing::fileNames(folder.path()), (std::vector<std::string>{"A001.mov", "A001.mov.xmp"}));
}

TEST_F(SidecarWriteCASTest, VirtualClipWritesOnlyItsOwnJSONSidecar) {
    const core::AssetID virtualID(media.string() + "#v=0a1b2c3d");
    DatabaseAssets(*db).upsert(testing::clip(virtualID.rawValue()), Database::Clock::now());
    DatabaseUserScalars(*db).setTitle("Segment clip", virtualID);

    const auto outcome = SidecarBridge(*db).writeSidecarsReportingCAS(virtualID, media, true, true);

    EXPECT_EQ(outcome.attempts, 1);
    EXPECT_EQ(testing::fileNames(folder.path()), (std::vector<std::string>{"A001.mov", "A001.mov.v-0a1b2c3d.quill.json"}));
    const auto doc = QuillJSON::decode(testing::readBytes(folder / "A001.mov.v-0a1b2c3d.quill.json"));
    EXPECT_EQ(doc.user->title, "Segment clip");
}

// Another writer changes the sidecar between the baseline read and the verify read; a local edit lands
// in that window too. The second round merges all three: nothing is overwritten or lost.
TEST_F(SidecarWriteCASTest, ConcurrentWriterIsMergedNotOverwritten) {
    write();
    DatabaseNativeFields(*db).setRating(4, sidecar::LogSource::user, true, id);
    const std::string baseline = testing::readBytes(jsonPath());
    std::string theirs;
    std::vector<int> rounds;
    ScopedHook hook([&](const fs::path&, int attempts) {
        rounds.push_back(attempts);
        if (attempts != 1) return;
        DatabaseNativeFields(*db).setColorLabel("Blue", sidecar::LogSource::user, true, id);
        const double t = core::unixSeconds();
        theirs = otherWriter(
            [&](sidecar::UserBlock& user) {
                user.notes = "From the other machine";
                auto clocks = user.fieldClocks.value_or(std::map<std::string, double>{});
                clocks["notes"] = t;
                user.fieldClocks = clocks;
                user.markers = std::vector<sidecar::Marker>{
                    sidecar::Marker("M-B", 1500, 0, "red", "theirs", std::nullopt, std::nullopt,
                                    sidecar::LogSource::user, false, core::unixTime(t), core::unixTime(t))};
            },
            t);
    });

    const auto outcome = write();

    EXPECT_EQ(rounds, (std::vector<int>{1, 2}));
    EXPECT_EQ(outcome.attempts, 2);
    EXPECT_EQ(outcome.mismatches, 1);
    EXPECT_EQ(outcome.retainedDigest, SidecarWriteCAS::digest(baseline));
    const std::string written = testing::readBytes(jsonPath());
    EXPECT_EQ(outcome.writtenDigest, SidecarWriteCAS::digest(written));
    EXPECT_NE(written, theirs);
    const auto doc = onDisk();
    EXPECT_EQ(doc.user->title, "Local");
    EXPECT_EQ(doc.user->rating, 4);
    EXPECT_EQ(doc.user->colorLabel, "Blue");
    EXPECT_EQ(doc.user->notes, "From the other machine");
    ASSERT_TRUE(doc.user->markers);
    ASSERT_EQ(doc.user->markers->size(), 1u);
    EXPECT_EQ(doc.user->markers->front().id, "m-b");
    // The index took in what the other machine wrote.
    EXPECT_EQ(DatabaseUserScalars(*db).notes(id), "From the other machine");
    EXPECT_EQ(DatabaseMarkers(*db).markers(id).size(), 1u);
    EXPECT_EQ(DatabaseUserScalars(*db).rating(id), 4);
}

TEST_F(SidecarWriteCASTest, WriterThatKeepsWinningExhaustsTheRounds) {
    write();
    std::string lastTheirs;
    std::vector<int> rounds;
    ScopedHook hook([&](const fs::path&, int attempts) {
        rounds.push_back(attempts);
        lastTheirs =
            otherWriter([&](sidecar::UserBlock& user) { user.notes = "round " + std::to_string(attempts); },
                        core::unixSeconds());
    });

    try {
        write();
        FAIL() << "the write went through";
    } catch (const SidecarCASError& error) {
        EXPECT_EQ(error, SidecarCASError::retriesExhausted(jsonPath().string(), 4));
        EXPECT_EQ(std::string(error.what()),
                  "sidecar CAS: 4 reconcile rounds each lost the race at " + jsonPath().string() +
                      ": giving up rather than spinning — local edits remain in the index and the next write "
                      "will merge them");
    }
    EXPECT_EQ(rounds, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(testing::readBytes(jsonPath()), lastTheirs);
}

TEST_F(SidecarWriteCASTest, SidecarDeletedInTheWindowIsNotRecreated) {
    write();
    ScopedHook hook([&](const fs::path& url, int) { fs::remove(url); });

    try {
        write();
        FAIL() << "the write went through";
    } catch (const SidecarCASError& error) {
        EXPECT_EQ(error.kind(), SidecarCASError::Kind::baselineVanished);
        EXPECT_EQ(
            std::string(error.what()),
            "sidecar CAS: the sidecar at " + jsonPath().string() +
                " was readable at the start of the write cycle and unreadable at the verify; refusing to "
                "overwrite what cannot be re-read");
    }
    EXPECT_FALSE(fs::exists(jsonPath()));
}

// A sidecar path that holds something the lanes refuse to read is never written over unmerged.
TEST_F(SidecarWriteCASTest, UnreadableBaselineFailsWithoutWriting) {
    testing::TempDir elsewhere;
    const fs::path target = elsewhere / "secret.json";
    testing::writeBytes(target, R"({"token": "x"})");
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"symbolic link", [&] { fs::create_symlink(target, jsonPath()); }},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(jsonPath().c_str(), 0600), 0); }},
    };
    for (const auto& [name, plant] : cases) {
        SCOPED_TRACE(name);
        fs::remove(jsonPath());
        plant();
        const auto before = fs::symlink_status(jsonPath()).type();

        EXPECT_THROW(write(), core::FileError);

        EXPECT_EQ(fs::symlink_status(jsonPath()).type(), before);
        EXPECT_EQ(testing::readBytes(target), R"({"token": "x"})");
    }
}

TEST_F(SidecarWriteCASTest, NewerSidecarIsAppliedToTheIndexBeforeTheWrite) {
    write();
    countAssetWrites();
    const double t = core::unixSeconds() - 1; // newer than the index's stamp below, not in the future
    DatabaseMetadata(*db).setMetadataUpdatedAt(t - 100, id);
    otherWriter(
        [&](sidecar::UserBlock& user) {
            user.rating = 5;
            user.fieldClocks = std::map<std::string, double>{{"rating", t}};
        },
        t);

    write();

    EXPECT_EQ(DatabaseUserScalars(*db).rating(id), 5);
    EXPECT_EQ(onDisk().user->rating, 5);
    EXPECT_GT(assetWrites(), 1);
    EXPECT_DOUBLE_EQ(DatabaseUserScalars(*db).metadataUpdatedAt(id), std::floor(t));
}

TEST_F(SidecarWriteCASTest, EqualTimesAndEqualContentApplyNothingButStillWrite) {
    const double stamp = 1'700'000'000;
    DatabaseMetadata(*db).setMetadataUpdatedAt(stamp, id);
    QuillJSON own = quill().buildQuillJSON(id);
    own.indexedAt = core::unixTime(stamp);
    testing::writeBytes(jsonPath(), own.encoded());
    const auto before = fs::last_write_time(jsonPath());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    countAssetWrites();

    const auto outcome = write();

    EXPECT_EQ(assetWrites(), 0);
    EXPECT_EQ(outcome.attempts, 1);
    EXPECT_GT(fs::last_write_time(jsonPath()), before);
    EXPECT_EQ(DatabaseUserScalars(*db).metadataUpdatedAt(id), stamp);
}

// A sidecar stamped a year ahead (a wrong clock elsewhere) counts as written now: it may win once, but a
// later local edit is not reverted by it at the next write.
TEST_F(SidecarWriteCASTest, FutureStampedSidecarDoesNotWinForever) {
    write();
    const double future = core::unixSeconds() + 365.0 * 86400;
    otherWriter(
        [&](sidecar::UserBlock& user) {
            user.title = "Remote";
            user.fieldClocks.reset();
        },
        future);

    write();
    const double afterFirst = core::unixSeconds();
    EXPECT_LE(core::unixSeconds(onDisk().indexedAt), afterFirst);
    EXPECT_LE(DatabaseUserScalars(*db).metadataUpdatedAt(id), afterFirst);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DatabaseUserScalars(*db).setTitle("Edited here", id);
    write();
    write();

    EXPECT_EQ(DatabaseUserScalars(*db).title(id), "Edited here");
    EXPECT_EQ(onDisk().user->title, "Edited here");
}

// Edits arriving while writes of the same clip are under way are all in the final sidecar: writers in
// this process take turns at the gate and every round rebuilds from the index.
TEST_F(SidecarWriteCASTest, ConcurrentWriteThroughsCoalesceEveryEdit) {
    write();
    constexpr int kRounds = 12;
    std::atomic<int> failures{0};
    const auto worker = [&](const std::function<void(int)>& edit) {
        for (int i = 1; i <= kRounds; ++i) {
            edit(i);
            try {
                write();
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
                ++failures;
            }
        }
    };
    std::thread a(worker, [&](int i) {
        DatabaseNativeFields(*db).setRating(i % 5 + 1, sidecar::LogSource::user, true, id);
    });
    std::thread b(worker, [&](int i) {
        DatabaseNativeFields(*db).setNotes("note " + std::to_string(i), sidecar::LogSource::user, true, id);
    });
    std::thread c(worker, [&](int i) {
        DatabaseMarkers(*db).addMarker(
            sidecar::Marker("m" + std::to_string(i), i * 100, 0, "green", std::nullopt, std::nullopt,
                            std::nullopt, sidecar::LogSource::user, false,
                            core::unixTime(core::unixSeconds()), core::unixTime(core::unixSeconds())),
            id);
    });
    a.join();
    b.join();
    c.join();

    EXPECT_EQ(failures, 0);
    const auto doc = onDisk();
    EXPECT_EQ(doc.user->rating, kRounds % 5 + 1);
    EXPECT_EQ(doc.user->notes, "note " + std::to_string(kRounds));
    ASSERT_TRUE(doc.user->markers);
    EXPECT_EQ(doc.user->markers->size(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(doc.user->title, "Local");
}

// The write is stuck behind a hung operation on its lane until its deadline answers it. It must never
// land afterwards over what a later writer put there. Takes the full operation timeout (15 s).
TEST_F(SidecarWriteCASTest, WriteThatLostItsDeadlineNeverLands) {
    auto& engine = sidecar::SidecarIO::shared();
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    bool finished = false;
    std::thread blocker;
    ScopedHook hook([&](const fs::path& url, int) {
        blocker = std::thread([&, url] {
            try {
                engine.run(core::IOLanes::Op::exists, url, [&](const core::IOLanes::Operation&) {
                    std::unique_lock lock(mutex);
                    started = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return release; });
                    return true;
                });
            } catch (const core::IOLanes::Failure&) {
                // answered by its own deadline; the body runs on until released
            }
            std::lock_guard lock(mutex);
            finished = true;
            changed.notify_all();
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    });

    try {
        write();
        ADD_FAILURE() << "the write went through";
    } catch (const core::IOLanes::Failure& failure) {
        EXPECT_EQ(failure.kind(), core::IOLanes::Failure::Kind::laneCongested);
    }
    testing::writeBytes(jsonPath(), "written later by someone else");
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    blocker.join();
    // The lane has run everything behind the released body by the time a fresh read on it answers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine.isUnreachable(engine.volumeRoot(jsonPath()), std::chrono::system_clock::now()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    EXPECT_TRUE(finished);
    EXPECT_EQ(testing::readBytes(jsonPath()), "written later by someone else");
    EXPECT_EQ(testing::fileNames(folder.path()), (std::vector<std::string>{"A001.mov", "A001.mov.quill.json"}));
}

} // namespace
} // namespace quillon::index
