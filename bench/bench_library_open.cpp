// Opening a folder of logged clips into a fresh index, against the sqlite3 command-line tool writing the
// same rows:
//   ours  scan of the folder, upsertBatch of its clips, then the chunked sidecar read-in of every clip
//         (gates, parallel lane reads, decode, build, merge, one transaction per chunk), into a copy of
//         an empty migrated index file;
//   peer  `sqlite3` running, on another copy of that file, one transaction of INSERT statements holding
//         every row ours wrote (the SQL text is made from ours' result, not timed).
// The sidecars are exported first from a source index whose clips carry user metadata, markers, log
// fields and a transcript (not timed). Wall and CPU time of both (the peer's CPU is its child's).
// Prints "RATIO sidecar_ingest_vs_sqlite3 <ours/peer>" (wall, best of the repetitions).
// Usage: bench_library_open [clips, default 10000] [repetitions, default 3] [chunk, default 256]
#include "BenchSupport.h"
#include "core/scan/AssetScanner.h"
#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <fmt/format.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

// User plus system CPU seconds of this process (self) or of its waited-for children.
double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Wall seconds of each step of one open.
struct Steps {
    double scan = 0;
    double store = 0;
    double readIn = 0;
};

// The clips of the folder scanned, stored and their sidecars read in, chunk by chunk; the sidecars taken.
std::int64_t openLibrary(const fs::path& folder, const fs::path& dbPath, std::size_t chunk, Steps& steps) {
    core::ScanResult scan;
    steps.scan = bench::secondsOf([&] {
        scan = core::AssetScanner::scan(folder,
                                        core::ScanOptions(false, false, core::ScanOptions::applicationDirectoryReads));
    });
    index::Database db(dbPath, index::Database::Options{});
    steps.store = bench::secondsOf(
        [&] { index::DatabaseAssets(db).upsertBatch(scan.assets, std::chrono::system_clock::now()); });
    index::SidecarBridge bridge(db);
    std::int64_t taken = 0;
    steps.readIn = bench::secondsOf([&] {
        std::vector<index::SidecarBridge::SidecarIngestItem> items;
        for (std::size_t start = 0; start < scan.assets.size(); start += chunk) {
            items.clear();
            for (std::size_t i = start; i < std::min(scan.assets.size(), start + chunk); ++i)
                items.push_back({scan.assets[i].id(), scan.assets[i].url()});
            for (const bool t : bridge.ingestSidecarsIfNewer(items))
                taken += t ? 1 : 0;
        }
    });
    db.close();
    return taken;
}

// One transaction of INSERT statements for every row of `filled` in the tables `empty` has no rows in
// (full-text tables are left to the triggers that fill them).
void writeInsertScript(const fs::path& empty, const fs::path& filled, const fs::path& script) {
    index::Database before(empty, index::Database::Options{.readOnly = true});
    index::Database after(filled, index::Database::Options{.readOnly = true});
    std::ofstream out(script, std::ios::binary | std::ios::trunc);
    out << ".bail on\nBEGIN;\n";
    out.close();
    std::vector<std::string> tables;
    {
        const std::string list = before.queryString(
            "SELECT group_concat(t.name, ' ') FROM sqlite_master t WHERE t.type = 'table' AND t.name NOT LIKE "
            "'sqlite_%' AND t.sql NOT LIKE 'CREATE VIRTUAL%' AND NOT EXISTS (SELECT 1 FROM sqlite_master v "
            "WHERE v.sql LIKE 'CREATE VIRTUAL%' AND t.name LIKE v.name || '\\_%' ESCAPE '\\')").value_or("");
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t end = std::min(list.find(' ', at), list.size());
            tables.push_back(list.substr(at, end - at));
            at = end + 1;
        }
    }
    for (const auto& table : tables) {
        if (before.tableCount(table) != 0 || after.tableCount(table) == 0) continue;
        // The tool's own insert mode writes the rows as it would read them back.
        const fs::path part = script.string() + ".part";
        const int status = bench::runProgram({"sqlite3", "-cmd", ".mode insert " + table, filled.string(),
                                              "SELECT * FROM " + table + ";"},
                                             {}, part);
        if (status != 0) throw std::runtime_error("sqlite3 could not dump " + table);
        std::ofstream(script, std::ios::binary | std::ios::app) << bench::readWhole(part);
    }
    std::ofstream(script, std::ios::binary | std::ios::app) << "COMMIT;\n";
}

} // namespace

int main(int argc, char** argv) {
    const int count = bench::countArgument(argc, argv, 1, 10'000);
    const int repetitions = bench::countArgument(argc, argv, 2, 3);
    const auto chunk = static_cast<std::size_t>(bench::countArgument(argc, argv, 3, 256));
    const bench::ScratchFolder scratch("quillon-bench-open");
    if (scratch.empty()) return 1;
    const fs::path& dir = scratch.path();

    int status = 0;
    try {
        const fs::path folder = dir / "CARD_A";
        const auto clips = bench::makeMediaFiles(folder, count);
        const double exportTime = bench::secondsOf([&] { bench::exportLoggedSidecars(clips); });
        fmt::print("{} clips with sidecars written in {:.2f} s (setup)\n", count, exportTime);
        const fs::path empty = dir / "empty.db";
        {
            index::Database db(empty, index::Database::Options{});
            db.runMigrations();
        }

        Timing best{1e300, 1e300};
        Timing bestPeer{1e300, 1e300};
        for (int r = 0; r < repetitions; ++r) {
            const fs::path ours = dir / fmt::format("ours-{}.db", r);
            const fs::path peer = dir / fmt::format("peer-{}.db", r);
            fs::copy_file(empty, ours);
            fs::copy_file(empty, peer);

            std::int64_t taken = 0;
            Timing t;
            const double cpu0 = cpuSeconds(RUSAGE_SELF);
            Steps steps;
            t.wall = bench::secondsOf([&] { taken = openLibrary(folder, ours, chunk, steps); });
            t.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
            if (taken != count) {
                fmt::print(stderr, "only {} of {} sidecars were taken\n", taken, count);
                status = 1;
            }

            const fs::path script = dir / fmt::format("inserts-{}.sql", r);
            writeInsertScript(empty, ours, script);
            Timing p;
            const double childCPU0 = cpuSeconds(RUSAGE_CHILDREN);
            int peerStatus = 0;
            p.wall = bench::secondsOf([&] { peerStatus = bench::runProgram({"sqlite3", peer.string()}, script); });
            p.cpu = cpuSeconds(RUSAGE_CHILDREN) - childCPU0;
            if (peerStatus != 0) throw std::runtime_error("sqlite3 failed on the insert script");

            for (const char* table : {"assets", "markers", "tags", "log_fields", "transcripts"}) {
                index::Database a(ours, index::Database::Options{.readOnly = true});
                index::Database b(peer, index::Database::Options{.readOnly = true});
                if (a.tableCount(table) != b.tableCount(table) || a.tableCount(table) == 0) {
                    fmt::print(stderr, "{}: ours {} rows, peer {}\n", table, a.tableCount(table),
                               b.tableCount(table));
                    status = 1;
                }
            }
            fmt::print("run {}: ours {:.3f} s wall (scan {:.3f}, store {:.3f}, sidecar read-in {:.3f}), {:.3f} s CPU "
                       "({:.1f} us/clip); sqlite3 {:.3f} s wall, {:.3f} s CPU ({:.1f} us/clip)\n",
                       r + 1, t.wall, steps.scan, steps.store, steps.readIn, t.cpu, t.wall * 1e6 / count, p.wall,
                       p.cpu, p.wall * 1e6 / count);
            best = {std::min(best.wall, t.wall), std::min(best.cpu, t.cpu)};
            bestPeer = {std::min(bestPeer.wall, p.wall), std::min(bestPeer.cpu, p.cpu)};
        }
        fmt::print("library_open {} clips, chunk {}: best ours {:.3f} s wall / {:.3f} s CPU, best sqlite3 {:.3f} s "
                   "wall / {:.3f} s CPU (CPU ratio {:.3f})\n",
                   count, chunk, best.wall, best.cpu, bestPeer.wall, bestPeer.cpu, best.cpu / bestPeer.cpu);
        bench::printRatio("sidecar_ingest_vs_sqlite3", best.wall, bestPeer.wall);
    } catch (const std::exception& error) {
        fmt::print(stderr, "bench_library_open: {}\n", error.what());
        status = 1;
    }
    return status;
}
