// The index on a volume that fills up or turns read-only: real file systems (a small tmpfs mounted for
// the test), skipped where this process may not mount one.
#include "index/db/Database.h"

#include "index/IndexTestSupport.h"
#include "index/TestSchema.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace quillon::index {
namespace {

using testing::clip;
using testing::TempDir;

class SmallVolume : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(mountPoint);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a test volume here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
    void remountReadOnly() {
        ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0)
            << std::strerror(errno);
    }
    std::unique_ptr<Database> makeIndex(int clips) {
        auto db = std::make_unique<Database>(index, Database::Options{});
        db->runMigrations(testing::clipTableMigrations());
        std::vector<core::MediaAsset> batch;
        for (int i = 0; i < clips; ++i)
            batch.push_back(clip("/card/" + std::to_string(i) + ".mov"));
        DatabaseAssets(*db).upsertBatch(batch, std::chrono::system_clock::now());
        return db;
    }

    TempDir dir;
    std::filesystem::path mountPoint = dir / "volume";
    std::filesystem::path index = mountPoint / "index.db";
    bool mounted = false;
};

TEST_F(SmallVolume, AFullDiskFailsTheBatchAndTheIndexReopensSound) {
    auto db = makeIndex(50);
    // Fill what is left of the volume.
    {
        std::ofstream filler(mountPoint / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    std::vector<core::MediaAsset> batch;
    for (int i = 0; i < 5000; ++i)
        batch.push_back(clip("/card/more/" + std::to_string(i) + std::string(80, 'm') + ".mov"));
    try {
        DatabaseAssets(*db).upsertBatch(batch, std::chrono::system_clock::now());
        FAIL() << "a full disk accepted the batch";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE((error.code() & 0xFF) == SQLITE_FULL || (error.code() & 0xFF) == SQLITE_IOERR)
            << error.what();
    }
    EXPECT_EQ(DatabaseAssets(*db).assetCount(), 50);
    db.reset();
    std::filesystem::remove(mountPoint / "filler");
    EXPECT_EQ(Database::integrityVerdictOnFreshConnection(index.string()), "ok");
    Database reopened(index, Database::Options{});
    EXPECT_EQ(DatabaseAssets(reopened).assetCount(), 50);
}

TEST_F(SmallVolume, AReadOnlyVolumeRefusesWritesButKeepsItsIndexReadable) {
    makeIndex(20).reset();
    const std::string before = testing::readBytes(index);
    remountReadOnly();

    // Opened for writing, the index either fails to open or fails its writes, with a read-only
    // or cannot-open code; it never pretends a write went through.
    try {
        Database writable(index, Database::Options{});
        try {
            DatabaseAssets(writable).upsert(clip("/card/new.mov"), std::chrono::system_clock::now());
            ADD_FAILURE() << "a write on a read-only volume succeeded";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE((error.code() & 0xFF) == SQLITE_READONLY || (error.code() & 0xFF) == SQLITE_CANTOPEN)
                << error.what();
        }
    } catch (const DatabaseError& error) {
        EXPECT_TRUE((error.code() & 0xFF) == SQLITE_READONLY || (error.code() & 0xFF) == SQLITE_CANTOPEN)
            << error.what();
    }

    // The snapshot path: a read-only connection reads every clip, or (SQLite cannot read a
    // write-ahead-log file on read-only media without its "-shm") fails to open, reported as such;
    // the opener then falls back to the in-memory index.
    try {
        Database snapshot(index, Database::Options{.walCheckpointOnOpen = false, .readOnly = true});
        EXPECT_EQ(DatabaseAssets(snapshot).assetCount(), 20);
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code() & 0xFF, SQLITE_CANTOPEN) << error.what();
        auto fallback = Database::inMemory();
        fallback->runMigrations(testing::clipTableMigrations());
        DatabaseAssets(*fallback).upsert(clip("/card/session-only.mov"), std::chrono::system_clock::now());
        EXPECT_EQ(DatabaseAssets(*fallback).assetCount(), 1);
    }
    EXPECT_TRUE(testing::readBytes(index) == before);
}

} // namespace
} // namespace quillon::index
