#pragma once

#include "core/media/MediaAsset.h"
#include "core/media/MediaKind.h"
#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "sidecar/files/SidecarPaths.h"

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
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace quillon::bench {

// Runs a program, its standard input from `input` (none: inherited) and its standard output into
// `output` (none: discarded); its exit status, -1 when it could not start or did not exit.
inline int runProgram(const std::vector<std::string>& argv, const std::filesystem::path& input = {},
                      const std::filesystem::path& output = {}) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The `position`th command-line argument as a count of at least 1, or `fallback` when absent.
inline int countArgument(int argc, char** argv, int position, int fallback) {
    return argc > position ? std::max(1, std::atoi(argv[position])) : fallback;
}

inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `text` as an SQL string literal.
inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

inline std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Prints "RATIO <name> <ours/peer>".
inline void printRatio(const std::string& name, double ours, double peer) {
    fmt::print("RATIO {} {:.3f}\n", name, ours / peer);
}

// A fresh folder under the temporary folder, removed with everything in it. Empty when it could
// not be made (the reason is printed).
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
        else
            std::perror("mkdtemp");
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool empty() const { return path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// `count` camera-named media files in `folder` (made when missing), as clips.
inline std::vector<core::MediaAsset> makeMediaFiles(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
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

// Gives every clip what a logged clip carries: user metadata, tags, three markers and two log fields.
inline void fillLoggedClips(index::Database& db, const std::vector<core::MediaAsset>& clips) {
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

// Fills a private index's clips with what a logged clip carries and four transcript lines each, then
// writes every clip's JSON sidecar beside its media file.
inline void exportLoggedSidecars(const std::vector<core::MediaAsset>& clips) {
    auto source = index::Database::inMemory();
    source->runMigrations();
    index::DatabaseAssets(*source).upsertBatch(clips, std::chrono::system_clock::now());
    fillLoggedClips(*source, clips);
    for (const auto& clip : clips) {
        const std::string id = quoted(clip.id().rawValue());
        for (int s = 0; s < 4; ++s)
            source->exec(
                fmt::format("INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) "
                            "VALUES ({}, 'en', 'base', {}, {}, 'line {} of the interview')",
                            id, s * 2000, s * 2000 + 1800, s));
        index::SidecarBridge(*source).exportQuillJSON(clip.id(), sidecar::SidecarPaths::quillJSONURL(clip.url()));
    }
}

} // namespace quillon::bench
