// The write-through of every clip's sidecars after one edit each, against writing the same bytes plainly:
//   ours      writeSidecars for every clip: the XMP rebuilt and replaced, the JSON sidecar by
//             compare-and-swap (gate, lane read, build, merge, verify read, write through a fsynced
//             temporary and rename);
//   cp        the same bytes of both files written to a temporary sibling and renamed over the file, as
//             a copy and a move would, on the caller's thread;
//   fsync     the same, with the temporary flushed before the rename.
// Every clip already has both sidecars (written once, not timed) and carries user metadata, markers,
// tags and log fields. Each repetition first edits every clip's title (not timed), then times the
// write-through, then the peers over the bytes it produced.
// Prints "RATIO sidecar_writethrough_vs_cp <ours/cp>" and "RATIO sidecar_writethrough_vs_fsync_write
// <ours/fsync>" (best of the repetitions) and the times per clip.
// Usage: bench_sidecar_writethrough [clips, default 1000] [repetitions, default 3]
#include "index/Database.h"
#include "sidecar/QuillJSON.h"
#include "sidecar/SidecarPaths.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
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

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

void fillClips(index::Database& db, const std::vector<core::MediaAsset>& clips) {
    int i = 0;
    for (const auto& clip : clips) {
        const std::string id = quoted(clip.id().rawValue());
        db.exec(fmt::format("UPDATE assets SET rating = {}, rating_clock = 1700000100, title = 'Take {}', "
                            "title_clock = 1700000100, notes = 'wide, handheld', notes_clock = 1700000100, "
                            "metadata_updated_at = 1700000200 WHERE id = {}",
                            i % 5 + 1, i, id));
        db.exec(fmt::format("INSERT INTO tags (asset_id, tag, source, applied_at) VALUES "
                            "({0}, 'interview', 'user', 1700000100), ({0}, 'exterior', 'user', 1700000100), "
                            "({0}, 'person', 'ai', 1700000100)",
                            id));
        for (int m = 0; m < 3; ++m)
            db.exec(fmt::format("INSERT INTO markers (id, asset_id, t_ms, created_at, updated_at) VALUES "
                                "('{:08x}-0000-4000-8000-{:012x}', {}, {}, 1700000100, 1700000100)",
                                i, m, id, 1000 * (m + 1)));
        db.exec(fmt::format("INSERT INTO log_fields (asset_id, key, value, updated_at) VALUES ({0}, 'scene', "
                            "'{1}', 1700000100), ({0}, 'take', '{2}', 1700000100)",
                            id, i / 10, i % 10));
        ++i;
    }
}

// Replaces `target` with `bytes` through a temporary sibling, optionally flushed first.
void plainReplace(const fs::path& target, const std::string& bytes, bool flush) {
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".peer.tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("open " + temp.string());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            ::close(fd);
            throw std::runtime_error("write " + temp.string());
        }
        done += static_cast<std::size_t>(n);
    }
    if (flush) ::fsync(fd);
    ::close(fd);
    if (::rename(temp.c_str(), target.c_str()) != 0) throw std::runtime_error("rename " + target.string());
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1'000;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string pattern = (fs::temp_directory_path() / "quillon-bench-writethrough-XXXXXX").string();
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
        auto db = std::make_shared<index::Database>(dir / "index.db", false, nullptr, false, false);
        db->runMigrations();
        db->upsertBatch(clips, std::chrono::system_clock::now());
        fillClips(*db, clips);
        const double setup = secondsOf([&] {
            for (const auto& clip : clips)
                db->writeSidecars(clip.id(), clip.url());
        });
        fmt::print("{} clips' sidecars written in {:.2f} s (setup)\n", count, setup);

        double bestOurs = 1e300;
        double bestCopy = 1e300;
        double bestFlushed = 1e300;
        for (int r = 0; r < repetitions; ++r) {
            for (std::size_t i = 0; i < clips.size(); ++i)
                db->setTitle(fmt::format("Take {} revision {}", i, r + 1), clips[i].id());

            int rounds = 0;
            const double ours = secondsOf([&] {
                for (const auto& clip : clips)
                    rounds += db->writeSidecarsReportingCAS(clip.id(), clip.url(), true, true).attempts;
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
                    plainReplace(path, bytes, false);
            });
            const double flushed = secondsOf([&] {
                for (const auto& [path, bytes] : files)
                    plainReplace(path, bytes, true);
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
        fmt::print("RATIO sidecar_writethrough_vs_cp {:.3f}\n", bestOurs / bestCopy);
        fmt::print("RATIO sidecar_writethrough_vs_fsync_write {:.3f}\n", bestOurs / bestFlushed);
        db->close();
    } catch (const std::exception& error) {
        fmt::print(stderr, "bench_sidecar_writethrough: {}\n", error.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
