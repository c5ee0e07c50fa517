#pragma once

#include "core/common/AssetID.h"
#include "identity/ClipRef.h"
#include "index/db/Database.h"
#include "index/tables/timeline/VirtualClipRow.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// Virtual clips: the browse projection of promoted segments, one `virtual_clips` row per promoted
// segment, keyed by the virtual clip's own id. The authored parent key is written once: no upsert
// replaces a stored one. When closed: writers do nothing, readers answer empty.
class DatabaseVirtualClips {
public:
    explicit DatabaseVirtualClips(Database& database) : database_(database) {}

    void upsertVirtualClip(const VirtualClipRow& row);
    // Never throw; a failure leaves the rows as they were. Neither touches `assets`.
    void deleteVirtualClip(const core::AssetID& id) noexcept;
    void setVirtualClipParentContentKey(const std::optional<std::string>& key,
                                        const core::AssetID& parent) noexcept;
    // The parent's rows by t_in_ms, then id.
    std::vector<VirtualClipRow> virtualClips(const core::AssetID& parent);
    std::optional<VirtualClipRow> virtualClip(const core::AssetID& id);
    // The first row whose current parent key and span equal the reference's; none for a whole-clip
    // reference.
    std::optional<VirtualClipRow> virtualClip(const identity::ClipRef& matching);
    // Every row by parent_id, t_in_ms, id.
    std::vector<VirtualClipRow> allVirtualClips();
    // Rows whose parent path lies under any of the folders, each row once, in folder order.
    std::vector<VirtualClipRow> virtualClips(const std::vector<std::string>& underRootPrefixes);
    // Recomputes the parent's rows from its live promoted segments: writes one row (and an `assets`
    // row when the parent has one) per such segment and deletes the parent's rows no longer backed by
    // one. Returns the rows written, in segment order; empty for a virtual parent. Every read it
    // depends on throws before anything is written; no transaction of its own.
    std::vector<VirtualClipRow> rebuildVirtualClips(const core::AssetID& parent,
                                                    const std::optional<std::string>& parentContentKey);
    // The upsert inside the caller's operation; throws on failure.
    static void upsertVirtualClip(Database::Access& access, const VirtualClipRow& row);

    // Following a parent that was renamed or moved.
    struct RekeyedVirtualClip {
        core::AssetID oldID;
        core::AssetID newID;
        bool operator==(const RekeyedVirtualClip&) const = default;
    };
    // Moves each virtual clip sidecar of the parent to the name built from the new file name (an
    // existing destination is logged and left alone; a failed move is ignored; moves are not undone),
    // then, in one transaction, gives each virtual clip of the old parent path its id on the new path
    // and carries its `assets` row and every asset-keyed row along. Never throws: any failure gives an
    // empty list and leaves the index as it was. An empty `move` is SidecarFollow::moveSafely.
    std::vector<RekeyedVirtualClip>
    followVirtualClipsAfterParentMove(const core::AssetID& parent, const std::filesystem::path& from,
                                      const std::filesystem::path& to,
                                      const Database::SidecarMoveOperation& move = {});
    // Moves the `virtual_clips` rows of one parent onto another (new ids, updated_at = wall clock).
    // Empty when closed or when the target parent is virtual. No transaction of its own.
    std::vector<RekeyedVirtualClip> rekeyVirtualClips(const core::AssetID& fromParent,
                                                      const core::AssetID& toParent);

private:
    static std::vector<VirtualClipRow> queryVirtualClips(Database::Access& access, std::string_view condition,
                                                         const std::function<void(Statement&)>& bind);
    static std::vector<RekeyedVirtualClip> rekeyVirtualClips(Database::Access& access,
                                                             const core::AssetID& fromParent,
                                                             const core::AssetID& toParent);
    // Copies one `assets` row to a new id and path, moves every asset-keyed row, deletes the old row.
    static void rekeyAssetRow(Database::Access& access, const core::AssetID& from, const core::AssetID& to,
                              const std::filesystem::path& url);
    // Tables with a column named exactly asset_id, in name order. Throws when the schema cannot be read.
    static std::vector<std::string> vcAssetKeyedTables(Database::Access& access);

    Database& database_;
};

} // namespace quillon::index
