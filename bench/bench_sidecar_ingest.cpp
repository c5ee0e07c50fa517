// Reading the JSON sidecars found by a scan into a fresh index, against reading and decoding the same
// files without the index:
//   ingest    ingestSidecarIfNewer for every clip (gate, lane read, decode, build, merge, apply);
//   baseline  the same files read whole and decoded as sidecar documents, on the caller's thread.
// The sidecars are exported first from a source index whose clips carry user metadata, markers, log
// fields and a transcript (not timed); each run ingests into a fresh index holding only the clip rows.
// Prints "RATIO sidecar_ingest_vs_read_decode <ours/baseline>" (best of the repetitions) and the
// absolute times.
// Usage: bench_sidecar_ingest [clips, default 10000] [repetitions, default 3]
#include "BenchSupport.h"
#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "sidecar/format/QuillJSON.h"
#include "sidecar/files/SidecarPaths.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;
using bench::readWhole;
using bench::secondsOf;

int main(int argc, char** argv) {
    const int count = bench::countArgument(argc, argv, 1, 10'000);
    const int repetitions = bench::countArgument(argc, argv, 2, 3);
    const bench::ScratchFolder scratch("quillon-bench-sidecar");
    if (scratch.empty()) return 1;
    const fs::path& dir = scratch.path();

    int status = 0;
    try {
        const auto clips = bench::makeMediaFiles(dir / "CARD_A", count);
        const double exportTime = secondsOf([&] { bench::exportLoggedSidecars(clips); });
        fmt::print("{} sidecars written in {:.2f} s (setup)\n", count, exportTime);

        double bestOurs = 1e300;
        double bestPeer = 1e300;
        for (int r = 0; r < repetitions; ++r) {
            const fs::path dbPath = dir / fmt::format("index-{}.db", r);
            auto db = std::make_shared<index::Database>(
                dbPath, index::Database::Options{.walCheckpointOnOpen = false});
            db->runMigrations();
            index::DatabaseAssets(*db).upsertBatch(clips, std::chrono::system_clock::now());

            int taken = 0;
            const double ours = secondsOf([&] {
                for (const auto& clip : clips)
                    taken += index::SidecarBridge(*db).ingestSidecarIfNewer(clip.id(), clip.url()) ? 1 : 0;
            });
            if (taken != count) {
                fmt::print(stderr, "only {} of {} sidecars were taken\n", taken, count);
                status = 1;
            }
            if (db->queryInt("SELECT count(*) FROM markers").value_or(0) != 3LL * count) {
                fmt::print(stderr, "the index does not hold every marker\n");
                status = 1;
            }
            db->close();

            int decoded = 0;
            const double peer = secondsOf([&] {
                for (const auto& clip : clips) {
                    const auto doc = sidecar::QuillJSON::decode(
                        readWhole(sidecar::SidecarPaths::quillJSONURL(clip.url())));
                    decoded += doc.user ? 1 : 0;
                }
            });
            if (decoded != count) status = 1;
            fmt::print("run {}: ingest {:.3f} s ({:.1f} us/clip), read+decode {:.3f} s ({:.1f} us/clip)\n",
                       r + 1, ours, ours * 1e6 / count, peer, peer * 1e6 / count);
            bestOurs = std::min(bestOurs, ours);
            bestPeer = std::min(bestPeer, peer);
        }
        fmt::print("sidecar_ingest {} clips: best ingest {:.3f} s, best read+decode {:.3f} s\n", count,
                   bestOurs, bestPeer);
        bench::printRatio("sidecar_ingest_vs_read_decode", bestOurs, bestPeer);
    } catch (const std::exception& error) {
        fmt::print(stderr, "bench_sidecar_ingest: {}\n", error.what());
        status = 1;
    }
    return status;
}
