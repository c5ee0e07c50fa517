// The write-through of every clip's sidecars after one edit each, against writing the same bytes plainly:
//   ours      writeSidecars for every clip: the XMP rebuilt and replaced, the JSON sidecar by
//             compare-and-swap (gate, lane read, build, merge, verify read, write through a fsynced
//             temporary and rename);
//   cp        the same bytes of both files written to a temporary sibling and renamed over the file, as
//             a copy and a move would, on the caller's thread;
//   fsync     the same bytes written as the write-through writes each file: a temporary sibling
//             written and fsynced, renamed over the file, then the folder fsynced.
// Every clip already has both sidecars (written once, not timed) and carries user metadata, markers,
// tags and log fields. Each repetition first edits every clip's title (not timed), then times the
// write-through, then the peers over the bytes it produced.
// Prints "RATIO sidecar_writethrough_vs_cp <ours/cp>" and "RATIO sidecar_writethrough_vs_fsync_write
// <ours/fsync>" (best of the repetitions) and the times per clip.
// Usage: bench_sidecar_writethrough [clips, default 1000] [repetitions, default 3]
#include "BenchSupport.h"
#include "core/platform/FileIO.h"
#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "sidecar/format/QuillJSON.h"
#include "sidecar/files/SidecarPaths.h"
#include "sidecar/format/QuillJSON.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;
using bench::readWhole;
using bench::secondsOf;

namespace {

// Replaces `target` with `bytes` through a temporary sibling, nothing flushed.
void plainReplace(const fs::path& target, const std::string& bytes) {
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".peer.tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("open " + temp.string());
    try {
        core::writeAll(fd, bytes, temp);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) throw std::runtime_error("rename " + target.string());
}

} // namespace

int main(int argc, char** argv) {
    const int count = bench::countArgument(argc, argv, 1, 1'000);
    const int repetitions = bench::countArgument(argc, argv, 2, 3);
    const bench::ScratchFolder scratch("quillon-bench-writethrough");
    if (scratch.empty()) return 1;
    const fs::path& dir = scratch.path();

    int status = 0;
    try {
        const auto clips = bench::makeMediaFiles(dir / "CARD_A", count);
        auto db = std::make_shared<index::Database>(dir / "index.db",
                                                    index::Database::Options{.walCheckpointOnOpen = false});
        db->runMigrations();
        index::DatabaseAssets(*db).upsertBatch(clips, std::chrono::system_clock::now());
        bench::fillLoggedClips(*db, clips);
        const double setup = secondsOf([&] {
            for (const auto& clip : clips)
                index::SidecarBridge(*db).writeSidecars(clip.id(), clip.url());
        });
        fmt::print("{} clips' sidecars written in {:.2f} s (setup)\n", count, setup);

        double bestOurs = 1e300;
        double bestCopy = 1e300;
        double bestFlushed = 1e300;
        for (int r = 0; r < repetitions; ++r) {
            for (std::size_t i = 0; i < clips.size(); ++i)
                index::DatabaseUserScalars(*db).setTitle(fmt::format("Take {} revision {}", i, r + 1),
                                                         clips[i].id());

            int rounds = 0;
            const double ours = secondsOf([&] {
                for (const auto& clip : clips)
                    rounds += index::SidecarBridge(*db).writeSidecarsReportingCAS(clip.id(), clip.url(), true, true).attempts;
            });
            if (rounds != count) {
                fmt::print(stderr, "{} merge rounds for {} clips: something else wrote the sidecars\n",
                           rounds, count);
                status = 1;
            }

            // What the write-through produced, checked and kept for the peers.
            std::vector<std::pair<fs::path, std::string>> files;
            files.reserve(clips.size() * 2);
            for (std::size_t i = 0; i < clips.size(); ++i) {
                const fs::path json = sidecar::SidecarPaths::quillJSONURL(clips[i].url());
                const fs::path xmp = sidecar::SidecarPaths::xmpURL(clips[i].url());
                files.emplace_back(json, readWhole(json));
                files.emplace_back(xmp, readWhole(xmp));
                const auto doc = sidecar::QuillJSON::decode(files[files.size() - 2].second);
                if (!doc.user || doc.user->title != fmt::format("Take {} revision {}", i, r + 1)) {
                    fmt::print(stderr, "the sidecar of clip {} does not hold its edit\n", i);
                    status = 1;
                }
            }
            const double copy = secondsOf([&] {
                for (const auto& [path, bytes] : files)
                    plainReplace(path, bytes);
            });
            const double flushed = secondsOf([&] {
                for (const auto& [path, bytes] : files)
                    core::atomicWriteFile(path, bytes, core::AtomicWriteTemporary{"", ".peer.tmp"});
            });
            fmt::print(
                "run {}: write-through {:.3f} s ({:.1f} us/clip), write+rename {:.3f} s ({:.1f} us/clip), "
                "write+fsync+rename {:.3f} s ({:.1f} us/clip)\n",
                r + 1, ours, ours * 1e6 / count, copy, copy * 1e6 / count, flushed, flushed * 1e6 / count);
            bestOurs = std::min(bestOurs, ours);
            bestCopy = std::min(bestCopy, copy);
            bestFlushed = std::min(bestFlushed, flushed);
        }
        fmt::print("sidecar_writethrough {} clips: best {:.3f} s ({:.1f} us/clip); write+rename {:.3f} s; "
                   "write+fsync+rename {:.3f} s\n",
                   count, bestOurs, bestOurs * 1e6 / count, bestCopy, bestFlushed);
        bench::printRatio("sidecar_writethrough_vs_cp", bestOurs, bestCopy);
        bench::printRatio("sidecar_writethrough_vs_fsync_write", bestOurs, bestFlushed);
        db->close();
    } catch (const std::exception& error) {
        fmt::print(stderr, "bench_sidecar_writethrough: {}\n", error.what());
        status = 1;
    }
    return status;
}
