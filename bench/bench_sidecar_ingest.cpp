// Reading the JSON sidecars found by a scan into a fresh index, against reading and decoding the same
// files without the index:
//   ingest    ingestSidecarIfNewer for every clip (gate, lane read, decode, build, merge, apply);
//   baseline  the same files read whole and decoded as sidecar documents, on the caller's thread.
// The sidecars are exported first from a source index whose clips carry user metadata, markers, log
// fields and a transcript (not timed); each run ingests into a fresh index holding only the clip rows.
// Prints "RATIO sidecar_ingest_vs_read_decode <ours/baseline>" (best of the repetitions) and the
// absolute times.
// Usage: bench_sidecar_ingest [clips, default 10000] [repetitions, default 3]
#include "index/Database.h"
#include "sidecar/QuillJSON.h"
#include "sidecar/SidecarPaths.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::vector<core::MediaAsset> makeClips(const fs::path& folder, int count) {
    std::vector<core::MediaAsset> clips;
    clips.reserve(static_cast<std::size_t>(count));
    const auto base = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    for (int i = 0; i < count; ++i) {
        const std::string path =
            (folder / fmt::format("A{:03}C{:04}_230{:03}_R1AB.MP4", i / 1000, i % 1000, i % 997)).string();
        std::ofstream(path, std::ios::binary) << "media";
        clips.emplace_back(core::AssetID(path), path, core::MediaKind::video, 50'000'000 + i * 37,
                           std::nullopt, base + std::chrono::milliseconds(i * 1371));
    }
    return clips;
}

// Fills every clip of the source index with what a logged clip carries, then writes its sidecar.
void exportSidecars(const std::vector<core::MediaAsset>& clips) {
    auto source = index::Database::inMemory();
    source->runMigrations();
    source->upsertBatch(clips, std::chrono::system_clock::now());
    int i = 0;
    for (const auto& clip : clips) {
        const std::string id = quoted(clip.id().rawValue());
        source->exec(
            fmt::format("UPDATE assets SET rating = {}, rating_clock = 1700000100, title = 'Take {}', "
                        "title_clock = 1700000100, notes = 'wide, handheld', notes_clock = 1700000100, "
                        "metadata_updated_at = 1700000200 WHERE id = {}",
                        i % 5 + 1, i, id));
        source->exec(
            fmt::format("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES "
                        "({0}, 'interview', 'user', 1700000100), ({0}, 'exterior', 'user', 1700000100), "
                        "({0}, 'person', 'ai', 1700000100)",
                        id));
        for (int m = 0; m < 3; ++m)
            source->exec(
                fmt::format("INSERT INTO markers (id, asset_id, t_ms, created_at, updated_at) VALUES "
                            "('{:08x}-0000-4000-8000-{:012x}', {}, {}, 1700000100, 1700000100)",
                            i, m, id, 1000 * (m + 1)));
        source->exec(
            fmt::format("INSERT INTO log_fields (asset_id, key, value, updated_at) VALUES ({0}, 'scene', "
                        "'{1}', 1700000100), ({0}, 'take', '{2}', 1700000100)",
                        id, i / 10, i % 10));
        for (int s = 0; s < 4; ++s)
            source->exec(
                fmt::format("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) "
                            "VALUES ({}, 'en', 'base', {}, {}, 'line {} of the interview')",
                            id, s * 2000, s * 2000 + 1800, s));
        source->exportQuillJSON(clip.id(), sidecar::SidecarPaths::quillJSONURL(clip.url()));
        ++i;
    }
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10'000;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string pattern = (fs::temp_directory_path() / "quillon-bench-sidecar-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const fs::path media = dir / "CARD_A";
    fs::create_directories(media);

    int status = 0;
    try {
        const auto clips = makeClips(media, count);
        const double exportTime = secondsOf([&] { exportSidecars(clips); });
        fmt::print("{} sidecars written in {:.2f} s (setup)\n", count, exportTime);

        double bestOurs = 1e300;
        double bestPeer = 1e300;
        for (int r = 0; r < repetitions; ++r) {
            const fs::path dbPath = dir / fmt::format("index-{}.db", r);
            auto db = std::make_shared<index::Database>(dbPath, false, nullptr, false, false);
            db->runMigrations();
            db->upsertBatch(clips, std::chrono::system_clock::now());

            int taken = 0;
            const double ours = secondsOf([&] {
                for (const auto& clip : clips)
                    taken += db->ingestSidecarIfNewer(clip.id(), clip.url()) ? 1 : 0;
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
        fmt::print("RATIO sidecar_ingest_vs_read_decode {:.3f}\n", bestOurs / bestPeer);
    } catch (const std::exception& error) {
        fmt::print(stderr, "bench_sidecar_ingest: {}\n", error.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
