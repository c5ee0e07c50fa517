#pragma once

#include "core/media/MediaAsset.h"
#include "core/media/MediaKind.h"
#include "index/db/Database.h"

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
#include <system_error>
#include <vector>

namespace quillon::bench {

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

} // namespace quillon::bench
