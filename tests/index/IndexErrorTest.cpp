#include "core/common/AssetID.h"
#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"
#include "index/sync/MetadataError.h"
#include "index/sync/SidecarCASError.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "support/CaughtError.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon::index {
namespace {

// The index's error types are caught by one catch of core::Error with their domain, kind and text.
TEST(IndexError, EveryIndexFailureIsCaughtAsOneErrorWithDomainKindAndText) {
    const std::string dash = " \xE2\x80\x94 ";
    auto open = Database::inMemory();
    auto closed = Database::inMemory();
    closed->close();
    const core::AssetID id("/v/clip.mov");

    test::expectEachCaught({
        {"closed index",
         [&] { DatabaseAssets(*closed).assetCount(); },
         {"QuillonIndex.Database", 1,
          "sqlite exec failed (-1): db closed" + dash + "SELECT COUNT(*) FROM assets"}},
        {"bad statement",
         [&] { open->queryInt("SELEKT 1"); },
         {"QuillonIndex.Database", 2,
          "sqlite prepare failed (1): near \"SELEKT\": syntax error" + dash + "SELEKT 1"}},
        {"blank name",
         [&] { SidecarBridge(*open).renameAssetFile(id, "   ", "/v/clip.mov"); },
         {"QuillonIndex.Metadata", 0, "invalid file name: \"   \""}},
        {"long name",
         [&] { SidecarBridge(*open).renameAssetFile(id, std::string(237, 'a'), "/v/clip.mov"); },
         {"QuillonIndex.Metadata", 2,
          "file name is 241 bytes" + dash + "the limit is 240 (Windows/NAS-safe); shorten the name"}},
        {"vanished sidecar",
         [] { throw SidecarCASError::baselineVanished("/v/clip.quill.json"); },
         {"QuillonIndex.SidecarCAS", 1,
          "sidecar CAS: the sidecar at /v/clip.quill.json was readable at the start of the write cycle and "
          "unreadable at the verify; refusing to overwrite what cannot be re-read"}},
    });
}

} // namespace
} // namespace quillon::index
