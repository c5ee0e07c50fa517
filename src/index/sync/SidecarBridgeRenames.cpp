// Renames and moves of media files that carry the clip's sidecars, its index row and its virtual clips.
#include "index/sync/SidecarBridge.h"

#include "core/platform/FileError.h"
#include "core/common/Log.h"
#include "core/common/Text.h"
#include "index/sync/MetadataError.h"
#include "index/tables/timeline/DatabaseVirtualClips.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "sidecar/files/SidecarFileGate.h"
#include "sidecar/files/SidecarIO.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

namespace quillon::index {

namespace {

using sidecar::SidecarFollow;
using sidecar::SidecarIO;

// Moves one file on the lane of its path under the lanes' deadline, so a volume that stops answering
// stalls nobody for long; the lane's Failure (or the move's own error) is thrown.
void laneMove(const std::filesystem::path& from, const std::filesystem::path& to) {
    SidecarIO::run(core::IOLanes::Op::write, from, [from, to](const core::IOLanes::Operation& operation) {
        if (!operation.lost()) SidecarFollow::moveSafely(from, to);
    });
}

SidecarBridge::SidecarMoveOperation moveOrDefault(const SidecarBridge::SidecarMoveOperation& move) {
    return move ? move : SidecarBridge::SidecarMoveOperation(laneMove);
}

// The extension of the last path component: the text after its last dot, empty when it has none.
std::string extensionOf(const std::filesystem::path& url) {
    const std::string name = url.filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::vector<std::string> gatePaths(const std::filesystem::path& current, const std::filesystem::path& next) {
    std::vector<std::string> paths;
    for (const auto* media : {&current, &next})
        for (const auto& path : SidecarFollow::wholeClipSidecars(*media))
            paths.push_back(path.string());
    return paths;
}

// The first path the rename would land on that another file holds: the new media path, then each new
// sidecar whose current counterpart exists (paired by position). Runs on the lane of the media path.
std::optional<std::filesystem::path> firstCollision(const std::filesystem::path& current,
                                                    const std::filesystem::path& next) {
    return SidecarIO::run(
        core::IOLanes::Op::exists, current,
        [current, next](const core::IOLanes::Operation&) -> std::optional<std::filesystem::path> {
            if (SidecarFollow::realCollision(next, current)) return next;
            const auto from = SidecarFollow::wholeClipSidecars(current);
            const auto to = SidecarFollow::wholeClipSidecars(next);
            for (std::size_t i = 0; i < std::min(from.size(), to.size()); ++i) {
                std::error_code ec;
                if (!std::filesystem::exists(std::filesystem::symlink_status(from[i], ec))) continue;
                if (SidecarFollow::realCollision(to[i], from[i])) return to[i];
            }
            return std::nullopt;
        });
}

} // namespace

sidecar::SidecarFollow::Result SidecarBridge::followSidecars(const std::filesystem::path& from,
                                                        const std::filesystem::path& to,
                                                        const SidecarMoveOperation& move) {
    SidecarFollow::Result result;
    try {
        if (move) {
            // Planning lists the folder: on the lane too, under the deadline.
            const auto plan =
                SidecarIO::run(core::IOLanes::Op::exists, from, [from, to](const core::IOLanes::Operation&) {
                    return SidecarFollow::plan(from, to);
                });
            result = SidecarFollow::perform(plan, move);
        } else {
            // The plan, its existence tests and the moves in one lane operation under the deadline; a
            // body that has lost its deadline moves nothing more.
            result = SidecarIO::run(
                core::IOLanes::Op::write, from, [from, to](const core::IOLanes::Operation& operation) {
                    return SidecarFollow::perform(
                        SidecarFollow::plan(from, to), [&operation](const std::filesystem::path& source,
                                                                    const std::filesystem::path& target) {
                            if (operation.lost())
                                throw core::FileError::failed("move sidecar", source, ETIMEDOUT);
                            SidecarFollow::moveSafely(source, target);
                        });
                });
        }
    } catch (const std::exception& error) {
        result.refused.push_back(from.filename().string() + ": " + error.what());
    }
    for (const auto& entry : result.refused)
        core::log::info("{}", "Quillon move: a sidecar could not follow the media — " + entry);
    return result;
}

std::filesystem::path SidecarBridge::renameAssetFile(const core::AssetID& assetID, const std::string& baseName,
                                                const std::filesystem::path& fileURL,
                                                const SidecarMoveOperation& move) {
    std::string cleaned;
    cleaned.reserve(baseName.size());
    for (const char c : baseName)
        if (c != '/' && c != '\\') cleaned.push_back(c);
    cleaned = core::text::trimmed(cleaned);
    // A NUL would cut the name short at the file system while the index keeps the whole text.
    if (cleaned.empty() || cleaned.find('\0') != std::string::npos)
        throw MetadataError::invalidName(baseName);

    const std::string extension = extensionOf(fileURL);
    const auto bytes =
        static_cast<std::int64_t>(cleaned.size() + (extension.empty() ? 0 : 1 + extension.size()));
    if (bytes > kMaxFileNameBytes) throw MetadataError::nameTooLong(bytes, kMaxFileNameBytes);

    const std::filesystem::path next =
        fileURL.parent_path() / (extension.empty() ? cleaned : cleaned + "." + extension);
    if (next.native() == fileURL.native()) return fileURL;

    core::PathGate::Hold hold(sidecar::SidecarFileGate::shared(), gatePaths(fileURL, next));
    if (const auto collision = firstCollision(fileURL, next))
        throw MetadataError::renameTargetExists(*collision);

    const SidecarMoveOperation mover = moveOrDefault(move);
    mover(fileURL, next);
    followSidecars(fileURL, next, move);
    {
        Database::Access access(database_);
        DatabaseAssets::updateAssetURL(access, assetID, next);
        access.changed(TableGroup::clips, {assetID});
    }
    DatabaseVirtualClips(database_).followVirtualClipsAfterParentMove(assetID, fileURL, next, mover);
    return next;
}

SidecarBridge::SidecarFollowOutcome SidecarBridge::followSidecarsAfterBatchMove(const std::filesystem::path& from,
                                                                      const std::filesystem::path& to,
                                                                      const SidecarMoveOperation& move) {
    core::PathGate::Hold hold(sidecar::SidecarFileGate::shared(), gatePaths(from, to));
    auto followed = followSidecars(from, to, move);
    SidecarFollowOutcome outcome{std::nullopt, std::move(followed.moved), std::move(followed.refused)};

    const core::AssetID oldID(from.string());
    std::optional<core::MediaAsset> asset;
    try {
        asset = DatabaseAssets(database_).fetchAsset(oldID);
    } catch (const std::exception&) {
        // A lookup that fails counts as no clip.
    }
    if (!asset) return outcome;
    try {
        Database::Access access(database_);
        DatabaseAssets::updateAssetURL(access, oldID, to);
        access.changed(TableGroup::clips, {oldID});
    } catch (const std::exception& error) {
        core::log::warning("[move] the index row of {} still points at its old path: {}", from.string(),
                           error.what());
    }
    DatabaseVirtualClips(database_).followVirtualClipsAfterParentMove(oldID, from, to, moveOrDefault(move));
    outcome.assetID = oldID;
    return outcome;
}

} // namespace quillon::index
