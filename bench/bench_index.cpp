// The index against plain libsqlite3 (the peer: its own connection with the index's settings, the
// same statements on the same file, nothing of the index's code between it and the library):
//   insert  100,000 clip rows in the scan's flush batches (200 up to 800 rows, then a quarter of the
//           rows so far, then 5,000 from 20,000 on), each batch one transaction; both sides prepare the
//           upsert once and bind, step and reset it for every row;
//   paint   every clip row under the volume root (the warm first paint's range read);
//   chunked 10,000 clips by id, 400 ids per statement.
// Both reads are timed warm: each side keeps one open connection, runs the query once untimed, then
// once per repetition, every column of every row read. Prints "RATIO index_<case>_vs_sqlite3
// <ours/peer>" (best of the repetitions).
// Usage: bench_index [repetitions, default 5]
#include "BenchSupport.h"
#include "core/time/UnixTime.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;
using bench::secondsOf;

namespace {

constexpr int kClips = 100'000;
constexpr int kChunkedIds = 10'000;
const std::string kRoot = "/media/logger/CARD_A";

// The connection settings the index uses, for the peer's connection (not timed).
const char* kPeerPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
                           "PRAGMA temp_store=MEMORY; PRAGMA cache_size = -65536; "
                           "PRAGMA mmap_size  = 268435456; PRAGMA busy_timeout = 5000;";

const char* kPeerUpsert =
    "INSERT INTO assets (id, url, kind, size, created_at, modified_at, indexed_at) VALUES (?, ?, ?, ?, ?, ?, "
    "?) "
    "ON CONFLICT(id) DO UPDATE SET url = excluded.url, kind = excluded.kind, size = excluded.size, "
    "created_at = excluded.created_at, modified_at = excluded.modified_at, indexed_at = excluded.indexed_at";

const std::string kPeerRowColumns =
    "SELECT id, url, kind, size, created_at, modified_at, content_key FROM assets";

// The peer: one libsqlite3 connection; its statements are prepared once and kept, as the index's
// statement cache keeps ours. Failures throw.
class Sqlite3Peer {
public:
    explicit Sqlite3Peer(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK)
            fail("open");
        exec(kPeerPragmas);
    }
    ~Sqlite3Peer() {
        for (const auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close_v2(db_);
    }
    Sqlite3Peer(const Sqlite3Peer&) = delete;
    Sqlite3Peer& operator=(const Sqlite3Peer&) = delete;

    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }

    // `sql` prepared on first use, reset with its bindings cleared on every later one.
    sqlite3_stmt* statement(const std::string& sql) {
        sqlite3_stmt*& statement = statements_[sql];
        if (statement) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        } else if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
                   SQLITE_OK) {
            fail("prepare");
        }
        return statement;
    }

    void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
        if (sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) !=
            SQLITE_OK)
            fail("bind");
    }

    // Steps `statement` to its end, reading every column of every row; the number of rows.
    std::size_t readAll(sqlite3_stmt* statement) {
        std::size_t rows = 0;
        int rc = 0;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    (void)sqlite3_column_int64(statement, c);
                    break;
                case SQLITE_FLOAT:
                    (void)sqlite3_column_double(statement, c);
                    break;
                case SQLITE_TEXT:
                    (void)sqlite3_column_text(statement, c);
                    (void)sqlite3_column_bytes(statement, c);
                    break;
                default:
                    break;
                }
            }
            ++rows;
        }
        if (rc != SQLITE_DONE) fail("step");
        return rows;
    }

    std::int64_t queryInt(const std::string& sql) {
        sqlite3_stmt* query = statement(sql);
        if (sqlite3_step(query) != SQLITE_ROW) fail("step");
        return sqlite3_column_int64(query, 0);
    }

    void stepDone(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) fail("step");
        sqlite3_reset(statement);
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("sqlite3 ") + what + ": " +
                                 (db_ ? sqlite3_errmsg(db_) : "no handle"));
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

std::vector<core::MediaAsset> makeClips() {
    std::vector<core::MediaAsset> clips;
    clips.reserve(kClips);
    const auto base = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    for (int i = 0; i < kClips; ++i) {
        const std::string path = fmt::format("{}/DCIM/{:03}CANON/A{:03}C{:04}_230{:03}_R1AB.MP4", kRoot,
                                             100 + i / 1000, i / 1000, i % 1000, i % 997);
        clips.emplace_back(core::AssetID(path), path, core::MediaKind::video, 50'000'000 + i * 37,
                           std::nullopt, base + std::chrono::milliseconds(i * 1371));
    }
    return clips;
}

// The scan's flush sizes: 200 while fewer than 800 rows are in, a quarter of the rows so far up to
// 19,999, then 5,000.
std::vector<std::vector<core::MediaAsset>> inBatches(const std::vector<core::MediaAsset>& clips) {
    std::vector<std::vector<core::MediaAsset>> batches;
    std::size_t done = 0;
    while (done < clips.size()) {
        std::size_t size = done < 800 ? 200 : done < 20'000 ? (done + 3) / 4 : 5'000;
        size = std::min(size, clips.size() - done);
        batches.emplace_back(clips.begin() + static_cast<std::ptrdiff_t>(done),
                             clips.begin() + static_cast<std::ptrdiff_t>(done + size));
        done += size;
    }
    return batches;
}

void freshCopy(const fs::path& from, const fs::path& to) {
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(to.string() + suffix);
    fs::copy_file(from, to);
}

// The peer's insert on a fresh connection (opened untimed, as ours is): every batch one transaction,
// one upsert per row with the row's values bound as the index binds them.
double peerInsert(const fs::path& file, const std::vector<std::vector<core::MediaAsset>>& batches,
                  std::chrono::system_clock::time_point indexedAt) {
    Sqlite3Peer peer(file);
    const double at = core::unixSeconds(indexedAt);
    const double time = secondsOf([&] {
        sqlite3_stmt* upsert = peer.statement(kPeerUpsert);
        for (const auto& batch : batches) {
            peer.exec("BEGIN");
            for (const auto& c : batch) {
                peer.bindText(upsert, 1, c.id().rawValue());
                peer.bindText(upsert, 2, c.url().native());
                peer.bindText(upsert, 3, core::toString(c.kind()));
                sqlite3_bind_int64(upsert, 4, c.size());
                if (c.createdAt())
                    sqlite3_bind_double(upsert, 5, core::unixSeconds(*c.createdAt()));
                else
                    sqlite3_bind_null(upsert, 5);
                sqlite3_bind_double(upsert, 6, core::unixSeconds(c.modifiedAt()));
                sqlite3_bind_double(upsert, 7, at);
                peer.stepDone(upsert);
            }
            peer.exec("COMMIT");
        }
    });
    const std::int64_t rows = peer.queryInt("SELECT COUNT(*) FROM assets");
    if (rows != kClips)
        std::fprintf(stderr, "sqlite3 insert wrote %lld rows\n", static_cast<long long>(rows));
    return time;
}

// The peer's first-paint range read, the statement the index runs for one root.
std::size_t peerPaint(Sqlite3Peer& peer) {
    sqlite3_stmt* statement =
        peer.statement(kPeerRowColumns + " WHERE id >= ? AND id < ? ORDER BY id LIMIT ?");
    static const std::string lower = kRoot + "/";
    static const std::string upper = kRoot + "0";
    peer.bindText(statement, 1, lower);
    peer.bindText(statement, 2, upper);
    sqlite3_bind_int64(statement, 3, kClips);
    return peer.readAll(statement);
}

// The peer's chunked read: the ids by `kChunkSize` per statement.
std::size_t peerChunked(Sqlite3Peer& peer, const std::vector<std::string>& ids) {
    std::size_t rows = 0;
    for (std::size_t start = 0; start < ids.size(); start += index::Database::kChunkSize) {
        const std::size_t end = std::min(ids.size(), start + index::Database::kChunkSize);
        std::string sql = kPeerRowColumns + " WHERE id IN (";
        for (std::size_t i = start; i < end; ++i)
            sql += i == start ? "?" : ",?";
        sql += ")";
        sqlite3_stmt* statement = peer.statement(sql);
        for (std::size_t i = start; i < end; ++i)
            peer.bindText(statement, static_cast<int>(i - start + 1), ids[i]);
        rows += peer.readAll(statement);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) try {
    const int repetitions = bench::countArgument(argc, argv, 1, 5);
    const bench::ScratchFolder scratch("quillon-bench-index");
    if (scratch.empty()) return 1;
    const fs::path& dir = scratch.path();
    const fs::path empty = dir / "empty.db";
    const fs::path work = dir / "index.db";
    {
        index::Database db(empty, index::Database::Options{});
        db.runMigrations();
    }

    const auto clips = makeClips();
    const auto batches = inBatches(clips);
    const auto indexedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'750'000'000));

    std::vector<core::AssetID> wanted;
    {
        std::mt19937 random(7);
        std::vector<int> order(kClips);
        for (int i = 0; i < kClips; ++i)
            order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i = 0; i < kChunkedIds; ++i)
            wanted.push_back(clips[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])].id());
    }
    std::vector<std::string> wantedText;
    for (const auto& id : wanted)
        wantedText.push_back(id.rawValue());

    double bestInsert = 1e300, bestToolInsert = 1e300;
    for (int r = 0; r < repetitions; ++r) {
        freshCopy(empty, work);
        {
            index::Database db(work, index::Database::Options{});
            bestInsert = std::min(bestInsert, secondsOf([&] {
                                      for (const auto& batch : batches)
                                          index::DatabaseAssets(db).upsertBatch(batch, indexedAt);
                                  }));
            if (index::DatabaseAssets(db).assetCount() != kClips)
                std::fprintf(stderr, "index insert wrote %lld rows\n",
                             static_cast<long long>(index::DatabaseAssets(db).assetCount()));
        }
        freshCopy(empty, work);
        bestToolInsert = std::min(bestToolInsert, peerInsert(work, batches, indexedAt));
    }

    // The populated file, written by the index, read by both.
    freshCopy(empty, work);
    {
        index::Database db(work, index::Database::Options{});
        for (const auto& batch : batches)
            index::DatabaseAssets(db).upsertBatch(batch, indexedAt);
    }
    double bestPaint = 1e300, bestToolPaint = 1e300, bestChunked = 1e300, bestToolChunked = 1e300;
    {
        index::Database db(work, index::Database::Options{});
        Sqlite3Peer peer(work);
        // Warm the page cache, both connections' caches and their prepared statements before timing.
        index::DatabaseAssets(db).fetchAssets(std::vector<fs::path>{kRoot}, kClips);
        index::DatabaseAssets(db).fetchAssets(wanted);
        peerPaint(peer);
        peerChunked(peer, wantedText);
        for (int r = 0; r < repetitions; ++r) {
            std::size_t rows = 0;
            bestPaint = std::min(
                bestPaint, secondsOf([&] {
                    rows = index::DatabaseAssets(db).fetchAssets(std::vector<fs::path>{kRoot}, kClips).size();
                }));
            if (rows != static_cast<std::size_t>(kClips)) std::fprintf(stderr, "paint read %zu rows\n", rows);
            bestToolPaint = std::min(bestToolPaint, secondsOf([&] { rows = peerPaint(peer); }));
            if (rows != static_cast<std::size_t>(kClips))
                std::fprintf(stderr, "sqlite3 paint read %zu rows\n", rows);

            bestChunked = std::min(
                bestChunked, secondsOf([&] { rows = index::DatabaseAssets(db).fetchAssets(wanted).size(); }));
            if (rows != static_cast<std::size_t>(kChunkedIds))
                std::fprintf(stderr, "chunked read %zu rows\n", rows);
            bestToolChunked =
                std::min(bestToolChunked, secondsOf([&] { rows = peerChunked(peer, wantedText); }));
            if (rows != static_cast<std::size_t>(kChunkedIds))
                std::fprintf(stderr, "sqlite3 chunked read %zu rows\n", rows);
        }
    }

    std::printf("insert  %d rows in %zu batches: index %.3f s, sqlite3 %.3f s\n", kClips, batches.size(),
                bestInsert, bestToolInsert);
    std::printf("paint   %d rows under a root:    index %.4f s, sqlite3 %.4f s\n", kClips, bestPaint,
                bestToolPaint);
    std::printf("chunked %d ids by 400:          index %.4f s, sqlite3 %.4f s\n", kChunkedIds, bestChunked,
                bestToolChunked);
    bench::printRatio("index_insert_vs_sqlite3", bestInsert, bestToolInsert);
    bench::printRatio("index_paint_vs_sqlite3", bestPaint, bestToolPaint);
    bench::printRatio("index_chunked_vs_sqlite3", bestChunked, bestToolChunked);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_index: %s\n", error.what());
    return 1;
}
