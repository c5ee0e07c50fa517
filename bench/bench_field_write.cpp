// A palette field write to a selection of clips through the library model, and the sidecar write-through
// it queues, against plain peers:
//   field_write_1000_vs_sqlite3   fireFieldWrite of one text field to every clip, from the call to every
//                                 row landed in the clips' index; against the same upserts of the
//                                 log_fields rows through the sqlite3 tool in one transaction;
//   writethrough_vs_fsync_write   the write-through's batch of those clips once they are due (the quiet
//                                 period is not timed: the batch is started by flush()), per clip; against
//                                 writing the bytes it produced to a temporary sibling, fsyncing it,
//                                 renaming it over the file and fsyncing the folder.
// The folder is a volume of its own (a mount table of the benchmark's), so its index lives in it.
// Best wall time of the repetitions. Usage: bench_field_write [clips, default 1000] [repetitions, default 3]
#include "BenchModel.h"
#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelOpening.h"
#include "app/library/SidecarWriteThrough.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/platform/FileIO.h"
#include "core/platform/UserDefaults.h"
#include "core/projects/ClipProject.h"
#include "index/db/Database.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/FieldWrite.h"
#include "sidecar/files/SidecarPaths.h"

#include <QCoreApplication>

#include <fmt/format.h>

#include <chrono>
#include <limits>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

core::LogSelectorProfile scenePalette() {
    core::FieldDef::Init scene;
    scene.key = "scene";
    scene.label = "Scene";
    scene.kind = core::FieldKind::text;
    scene.target = core::FieldTarget::logField;
    core::LogSelectorProfile::Init palette;
    palette.id = "bench";
    palette.name = "Bench";
    palette.fields = {core::FieldDef(scene)};
    return core::LogSelectorProfile(palette);
}

// Clips whose "scene" row holds `value` in the index.
int landedRows(index::Database& db, const std::vector<core::AssetID>& ids, const std::string& value) {
    int landed = 0;
    for (const auto& id : ids) {
        const auto fields = index::DatabaseLogFields(db).logFields(id);
        const auto scene = fields.find("scene");
        if (scene != fields.end() && scene->second.value.text() && *scene->second.value.text() == value) ++landed;
    }
    return landed;
}

} // namespace

int main(int argc, char** argv) {
    const int clips = bench::countArgument(argc, argv, 1, 1000);
    const int repetitions = bench::countArgument(argc, argv, 2, 3);
    QCoreApplication app(argc, argv);
    bench::ScratchFolder scratch("quillon-bench-field-write");
    if (scratch.empty()) return 1;
    const auto [volume, folder] = bench::makeCardOnVolume(scratch.path(), clips);
    core::VolumeLocator locator(bench::mountedVolume(scratch.path(), volume));
    auto defaults = core::UserDefaults::inMemory();
    app::LibraryViewModel model(app::LibraryViewModel::Services{*defaults, &locator});
    const auto load = model.opening().loadRoots({folder});
    bench::pumpUntil([&] { return load.isFinished(); });
    bench::pumpUntil([&] { return model.activity().activities().empty(); });
    const auto db = model.state().database;
    std::vector<core::AssetID> ids;
    for (const auto& asset : model.state().assets) ids.push_back(asset.id());
    if (!db || static_cast<int>(ids.size()) != clips) {
        fmt::print(stderr, "the folder opened with {} clips\n", ids.size());
        return 1;
    }
    const auto palette = scenePalette();
    {
        auto& state = model.mutableState();
        state.logProfiles = {palette};
        state.activeLogProfileID = palette.id;
        core::ClipProject::Init project;
        project.id = "bench";
        project.name = "Bench";
        state.projects.emplace("bench", core::ClipProject(project));
        state.activeProjectID = "bench";
    }

    double bestWrite = std::numeric_limits<double>::infinity(), bestSQL = bestWrite;
    double bestThrough = bestWrite, bestFsync = bestWrite;
    for (int r = 0; r < repetitions; ++r) {
        // The field write, from the call to the last row landed.
        const std::string value = fmt::format("Scene {}", r + 1);
        const index::FieldWrite write{*palette.field("scene"), index::FieldValue::scalar(value), sidecar::LogSource::user, true};
        std::size_t landed = 0;
        const auto start = std::chrono::steady_clock::now();
        const auto task = model.tasks().start("bench field write", [&](std::stop_token) {
            landed = model.fieldWrites().fireFieldWrite(write, ids).size();
        });
        bench::pumpUntil([&] { return task.isFinished(); });
        const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (static_cast<int>(landed) != clips || landedRows(*db, ids, value) != clips) {
            fmt::print(stderr, "{} of {} clips landed\n", landed, clips);
            return 1;
        }

        // The same rows upserted by the sqlite3 tool in one transaction.
        const std::string peerValue = fmt::format("Peer {}", r + 1);
        const fs::path sql = scratch.path() / "upserts.sql";
        {
            std::ofstream out(sql);
            out << "BEGIN;\n";
            for (const auto& id : ids)
                out << fmt::format(
                    "INSERT INTO log_fields (asset_id, key, value, is_array, source, confidence, confirmed, deleted, "
                    "updated_at, profile_id) VALUES ({}, 'scene', {}, 0, 'user', NULL, 1, 0, {}, 'bench') "
                    "ON CONFLICT(asset_id, key) DO UPDATE SET value = excluded.value, is_array = excluded.is_array, "
                    "source = excluded.source, confidence = excluded.confidence, confirmed = excluded.confirmed, "
                    "deleted = excluded.deleted, updated_at = excluded.updated_at, "
                    "profile_id = COALESCE(excluded.profile_id, log_fields.profile_id);\n",
                    bench::quoted(id.rawValue()), bench::quoted(peerValue), 1'700'000'000 + r);
            out << "COMMIT;\n";
        }
        const double peer = bench::secondsOf([&] {
            if (bench::runProgram({"sqlite3", "-cmd", ".timeout 5000", db->url().native()}, sql) != 0)
                throw std::runtime_error("sqlite3 failed");
        });
        if (landedRows(*db, ids, peerValue) != clips) {
            fmt::print(stderr, "the sqlite3 upserts did not land\n");
            return 1;
        }

        // The write-through of the clips the field write marked, once due.
        auto& through = model.sidecarWriteThrough();
        if (static_cast<int>(through.coalescer().pendingCount()) != clips) {
            fmt::print(stderr, "{} clips queued for their sidecars\n", through.coalescer().pendingCount());
            return 1;
        }
        const double flushed = bench::secondsOf([&] {
            const auto flush = through.flush();
            bench::pumpUntil([&] { return flush.isFinished(); });
        });
        if (!through.stranded().empty()) {
            fmt::print(stderr, "{} sidecar writes stranded\n", through.stranded().size());
            return 1;
        }
        std::vector<std::pair<fs::path, std::string>> files;
        for (const auto& asset : model.state().assets) {
            const fs::path json = sidecar::SidecarPaths::quillJSONURL(asset.url());
            files.emplace_back(json, bench::readWhole(json));
            // The write-through writes what the index holds now: the peer's upsert came last.
            if (files.back().second.find(peerValue) == std::string::npos) {
                fmt::print(stderr, "the sidecar of {} does not hold the write\n", asset.url().string());
                return 1;
            }
        }
        const double fsynced = bench::secondsOf([&] {
            for (const auto& [path, bytes] : files)
                core::atomicWriteFile(path, bytes, core::AtomicWriteTemporary{"", ".peer.tmp"});
        });
        fmt::print("run {}: field write {:.3f} s (sqlite3 {:.3f} s); write-through {:.3f} s ({:.1f} us/clip), "
                   "write+fsync+rename {:.3f} s ({:.1f} us/clip)\n",
                   r + 1, ours, peer, flushed, flushed * 1e6 / clips, fsynced, fsynced * 1e6 / clips);
        bestWrite = std::min(bestWrite, ours);
        bestSQL = std::min(bestSQL, peer);
        bestThrough = std::min(bestThrough, flushed);
        bestFsync = std::min(bestFsync, fsynced);
    }
    bench::printRatio("field_write_1000_vs_sqlite3", bestWrite, bestSQL);
    bench::printRatio("writethrough_vs_fsync_write", bestThrough, bestFsync);
    model.tasks().shutdown();
    return 0;
}
