// The index against the sqlite3 command-line tool, the same statements on the same file:
//   insert  100,000 clip rows in the scan's flush batches (200 up to 800 rows, then a quarter of the
//           rows so far, then 5,000 from 20,000 on), each batch one transaction;
//   paint   every clip row under the volume root (the warm first paint's range read);
//   chunked 10,000 clips by id, 400 ids per statement.
// The tool's time is the sum of its own per-statement timer (".timer on"), so its start-up is not
// counted against it. Prints "RATIO index_<case>_vs_sqlite3 <ours/tool>" (best of the repetitions).
// Usage: bench_index [repetitions, default 5]
#include "BenchSupport.h"
#include "index/Database.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace quillon;
using bench::quoted;
using bench::secondsOf;

namespace {

constexpr int kClips = 100'000;
constexpr int kChunkedIds = 10'000;
const std::string kRoot = "/media/logger/CARD_A";

// The connection settings the index uses, for the tool's session (not timed).
const char* kToolPragmas =
    "PRAGMA synchronous=NORMAL;\nPRAGMA foreign_keys=ON;\nPRAGMA temp_store=MEMORY;\n"
    "PRAGMA cache_size = -65536;\nPRAGMA mmap_size  = 268435456;\nPRAGMA busy_timeout = 5000;\n";

// Runs sqlite3 on `db` with `script` as its input; the sum of its "Run Time: real" lines, or a
// negative value when it failed. Its row output is written to `output`.
double runTool(const fs::path& db, const fs::path& script, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, script.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> argv{"sqlite3", "-batch", "-bail", db.string()};
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    std::ifstream in(output);
    std::string line;
    double total = 0;
    while (std::getline(in, line))
        if (line.rfind("Run Time: real ", 0) == 0) total += std::strtod(line.c_str() + 15, nullptr);
    return total;
}

double seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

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

} // namespace

int main(int argc, char** argv) {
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

    // The tool's scripts.
    const fs::path insertScript = dir / "insert.sql";
    {
        std::ofstream out(insertScript);
        out << kToolPragmas << ".timer on\n";
        for (const auto& batch : batches) {
            out << "BEGIN;\n";
            for (const auto& c : batch)
                out << "INSERT INTO assets (id, url, kind, size, created_at, modified_at, indexed_at) VALUES "
                       "("
                    << quoted(c.id().rawValue()) << ", " << quoted(c.url().string()) << ", 'video', "
                    << c.size() << ", NULL, " << fmt::format("{}", seconds(c.modifiedAt())) << ", "
                    << fmt::format("{}", seconds(indexedAt))
                    << ") ON CONFLICT(id) DO UPDATE SET url = excluded.url, kind = excluded.kind, size = "
                       "excluded.size, created_at = excluded.created_at, modified_at = excluded.modified_at, "
                       "indexed_at = excluded.indexed_at;\n";
            out << "COMMIT;\n";
        }
    }
    const fs::path paintScript = dir / "paint.sql";
    {
        std::ofstream out(paintScript);
        out << kToolPragmas << ".timer on\n"
            << "SELECT id, url, kind, size, created_at, modified_at, content_key FROM assets WHERE id >= "
            << quoted(kRoot + "/") << " AND id < " << quoted(kRoot + "0") << " ORDER BY id LIMIT " << kClips
            << ";\n";
    }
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
    const fs::path chunkedScript = dir / "chunked.sql";
    {
        std::ofstream out(chunkedScript);
        out << kToolPragmas << ".timer on\n";
        for (std::size_t start = 0; start < wanted.size(); start += index::Database::kChunkSize) {
            out << "SELECT id, url, kind, size, created_at, modified_at, content_key FROM assets WHERE id IN "
                   "(";
            const std::size_t end = std::min(wanted.size(), start + index::Database::kChunkSize);
            for (std::size_t i = start; i < end; ++i)
                out << (i == start ? "" : ",") << quoted(wanted[i].rawValue());
            out << ");\n";
        }
    }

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
        const double tool = runTool(work, insertScript, dir / "out.txt");
        if (tool < 0) {
            std::fprintf(stderr, "sqlite3 insert failed\n");
            return 1;
        }
        bestToolInsert = std::min(bestToolInsert, tool);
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
        // Warm both the page cache and the tool's first run before timing.
        index::DatabaseAssets(db).fetchAssets(std::vector<fs::path>{kRoot}, kClips);
        runTool(work, paintScript, dir / "out.txt");
        for (int r = 0; r < repetitions; ++r) {
            std::size_t rows = 0;
            bestPaint = std::min(
                bestPaint, secondsOf([&] {
                    rows = index::DatabaseAssets(db).fetchAssets(std::vector<fs::path>{kRoot}, kClips).size();
                }));
            if (rows != static_cast<std::size_t>(kClips)) std::fprintf(stderr, "paint read %zu rows\n", rows);
            bestToolPaint = std::min(bestToolPaint, runTool(work, paintScript, dir / "out.txt"));

            bestChunked = std::min(
                bestChunked, secondsOf([&] { rows = index::DatabaseAssets(db).fetchAssets(wanted).size(); }));
            if (rows != static_cast<std::size_t>(kChunkedIds))
                std::fprintf(stderr, "chunked read %zu rows\n", rows);
            bestToolChunked = std::min(bestToolChunked, runTool(work, chunkedScript, dir / "out.txt"));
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
}
