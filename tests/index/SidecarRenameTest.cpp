#include "index/db/Database.h"
#include "index/sync/SidecarBridge.h"

#include "core/platform/FileError.h"
#include "index/SidecarTestSupport.h"
#include "index/sync/MetadataError.h"
#include "index/tables/timeline/DatabaseVirtualClips.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "sidecar/files/SidecarFileGate.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>

namespace quillon::index {
namespace {

namespace fs = std::filesystem;

class SidecarRenameTest : public testing::IndexFixture {
protected:
    void SetUp() override { openIndex(); }

    std::string urlOf(const fs::path& id) {
        return rows("SELECT url FROM assets WHERE id = '" + id.string() + "'");
    }

    // A media file with the given sidecars (JSON, XMP, colour decision list by suffix), indexed.
    fs::path makeClip(const fs::path& folder, const std::string& name,
                      const std::vector<std::string>& sidecars = {".quill.json", ".xmp", "cdl"}) {
        fs::create_directories(folder);
        const fs::path media = folder / name;
        for (const auto& suffix : sidecars) {
            if (suffix == "cdl")
                testing::writeBytes(fs::path(media).replace_extension("cdl"), "cdl");
            else
                testing::writeBytes(folder / (name + suffix), "sidecar" + suffix);
        }
        testing::indexMediaFile(*db, media, "media " + name);
        return media;
    }

    testing::TempDir dir;
};

TEST_F(SidecarRenameTest, NamesAreCleanedAndLimited) {
    const std::string e = "\xC3\xA9"; // two bytes
    std::string twoByte120, twoByte121;
    for (int i = 0; i < 120; ++i)
        twoByte120 += e;
    twoByte121 = twoByte120 + e;
    struct Case {
        std::string file;
        std::string baseName;
        std::optional<std::string> newName; // none: refused
        std::optional<MetadataError::Kind> error;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"clip.mov", "a/b\\c", "abc.mov", {}, {}},
        {"clip.mov", " \t new name \n", "new name.mov", {}, {}},
        {"clip.mov", "   ", {}, MetadataError::Kind::invalidName, "invalid file name: \"   \""},
        {"clip.mov", "/\\ ", {}, MetadataError::Kind::invalidName, "invalid file name: \"/\\ \""},
        {"clip.mov", std::string("ab\0cd", 5), {}, MetadataError::Kind::invalidName, {}},
        {"clip.mov", std::string(236, 'a'), std::string(236, 'a') + ".mov", {}, {}},
        {"clip.mov", std::string(237, 'a'), {}, MetadataError::Kind::nameTooLong, {}},
        {"clip", twoByte120, twoByte120, {}, {}},
        {"clip", twoByte121, {}, MetadataError::Kind::nameTooLong, {}},
        {"clip.tar.mov", "x", "x.mov", {}, {}},
        {"clip.mov", "Clip", "Clip.mov", {}, {}},
        {"clip.", "x", "x", {}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path folder = dir / ("case" + std::to_string(n++));
        const fs::path media = makeClip(folder, c.file);
        const auto before = testing::fileNames(folder);
        const core::AssetID id(media.string());
        if (c.newName) {
            const fs::path renamed = SidecarBridge(*db).renameAssetFile(id, c.baseName, media);
            EXPECT_EQ(renamed, folder / *c.newName) << c.baseName;
            EXPECT_TRUE(fs::exists(renamed)) << c.baseName;
            EXPECT_FALSE(fs::exists(media)) << c.baseName;
            EXPECT_EQ(urlOf(media), renamed.string() + "\n") << "id kept, url moved: " << c.baseName;
            continue;
        }
        try {
            SidecarBridge(*db).renameAssetFile(id, c.baseName, media);
            ADD_FAILURE() << "accepted " << c.baseName;
        } catch (const MetadataError& error) {
            EXPECT_EQ(error.kind(), *c.error) << c.baseName;
            if (error.kind() == MetadataError::Kind::invalidName) {
                EXPECT_EQ(error.name(), c.baseName) << "the name as passed";
            }
            if (!c.description.empty()) {
                EXPECT_EQ(error.description(), c.description);
            }
        }
        EXPECT_EQ(testing::fileNames(folder), before) << c.baseName;
        EXPECT_EQ(urlOf(media), media.string() + "\n") << c.baseName;
    }
}

TEST_F(SidecarRenameTest, NameTooLongCarriesTheCount) {
    const fs::path media = makeClip(dir.path(), "clip.mov");
    try {
        SidecarBridge(*db).renameAssetFile(core::AssetID(media.string()), std::string(237, 'a'), media);
        FAIL() << "accepted";
    } catch (const MetadataError& error) {
        EXPECT_EQ(error.bytes(), 241);
        EXPECT_EQ(error.limit(), 240);
        EXPECT_NE(error.description().find("241"), std::string::npos);
        EXPECT_NE(error.description().find("240"), std::string::npos);
    }
}

TEST_F(SidecarRenameTest, RenameCarriesSidecarsRowAndVirtualClips) {
    const fs::path media = makeClip(dir.path(), "clip.mov");
    const fs::path virtualSidecar = dir / "clip.mov.v-0a1b2c3d.quill.json";
    testing::writeBytes(virtualSidecar, "virtual");
    const std::string virtualID = media.string() + "#v=0a1b2c3d";
    DatabaseAssets(*db).upsert(testing::clip(virtualID), Database::Clock::now());
    VirtualClipRow row;
    row.id = core::AssetID(virtualID);
    row.parentID = core::AssetID(media.string());
    row.segmentID = "0a1b2c3d-1111-2222-3333-444455556666";
    row.tInMs = 0;
    row.tOutMs = 100;
    DatabaseVirtualClips(*db).upsertVirtualClip(row);
    testing::writeBytes(dir / "other.mov", "unrelated");

    const fs::path renamed = SidecarBridge(*db).renameAssetFile(core::AssetID(media.string()), "take 2", media);

    EXPECT_EQ(renamed, dir / "take 2.mov");
    EXPECT_EQ(testing::fileNames(dir.path()),
              (std::vector<std::string>{"other.mov", "take 2.cdl", "take 2.mov", "take 2.mov.quill.json",
                                        "take 2.mov.v-0a1b2c3d.quill.json", "take 2.mov.xmp"}));
    EXPECT_EQ(testing::readBytes(renamed), "media clip.mov");
    EXPECT_EQ(testing::readBytes(dir / "take 2.mov.quill.json"), "sidecar.quill.json");
    EXPECT_EQ(urlOf(media), renamed.string() + "\n");
    EXPECT_EQ(rows("SELECT count(*) FROM assets WHERE id = '" + renamed.string() + "'"), "0\n");
    const auto virtualClips = DatabaseVirtualClips(*db).allVirtualClips();
    ASSERT_EQ(virtualClips.size(), 1u);
    EXPECT_EQ(virtualClips[0].id.rawValue(), renamed.string() + "#v=0a1b2c3d");
}

TEST_F(SidecarRenameTest, CollisionsMoveNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> ownSidecars;
        std::vector<std::string> occupied; // files already at the new name
        std::optional<std::string> collision;
    };
    const std::vector<Case> cases = {
        {"media", {".quill.json", ".xmp"}, {"new.mov"}, "new.mov"},
        {"JSON sidecar", {".quill.json"}, {"new.mov.quill.json"}, "new.mov.quill.json"},
        {"XMP sidecar", {".quill.json", ".xmp"}, {"new.mov.xmp"}, "new.mov.xmp"},
        {"colour decision list", {"cdl"}, {"new.cdl"}, "new.cdl"},
        {"an XMP the clip does not have is no obstacle", {".quill.json"}, {"new.mov.xmp"}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path folder = dir / ("case" + std::to_string(n++));
        const fs::path media = makeClip(folder, "clip.mov", c.ownSidecars);
        for (const auto& name : c.occupied)
            testing::writeBytes(folder / name, "someone else's");
        const auto before = testing::fileNames(folder);
        const core::AssetID id(media.string());
        if (!c.collision) {
            EXPECT_EQ(SidecarBridge(*db).renameAssetFile(id, "new", media), folder / "new.mov") << c.what;
            for (const auto& name : c.occupied)
                EXPECT_EQ(testing::readBytes(folder / name), "someone else's") << c.what;
            continue;
        }
        try {
            SidecarBridge(*db).renameAssetFile(id, "new", media);
            ADD_FAILURE() << "renamed over " << c.what;
        } catch (const MetadataError& error) {
            EXPECT_EQ(error.kind(), MetadataError::Kind::renameTargetExists) << c.what;
            EXPECT_EQ(error.url(), folder / *c.collision) << c.what;
        }
        EXPECT_EQ(testing::fileNames(folder), before) << c.what;
        EXPECT_EQ(urlOf(media), media.string() + "\n") << c.what;
    }
}

TEST_F(SidecarRenameTest, SameNameDoesNothingAndTakesNoGate) {
    const fs::path media = makeClip(dir.path(), "clip.mov");
    std::vector<std::string> held;
    for (const auto& path : sidecar::SidecarFollow::wholeClipSidecars(media))
        held.push_back(path.string());
    auto& gate = sidecar::SidecarFileGate::shared();
    gate.acquire(held);
    auto rename = std::async(std::launch::async, [&] {
        return SidecarBridge(*db).renameAssetFile(core::AssetID(media.string()), " clip ", media);
    });
    const bool finished = rename.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    gate.release(held);
    EXPECT_TRUE(finished) << "waited for the gate";
    EXPECT_EQ(rename.get(), media);
    EXPECT_TRUE(fs::exists(media));
}

TEST_F(SidecarRenameTest, WaitsForTheGateOfEverySidecarPath) {
    auto& gate = sidecar::SidecarFileGate::shared();
    for (const char* heldName : {"clip.mov.quill.json", "new.mov.xmp"}) {
        const fs::path folder = dir / heldName;
        const fs::path media = makeClip(folder, "clip.mov");
        const std::string held = (folder / heldName).string();
        gate.acquire(held);
        auto rename = std::async(std::launch::async, [&] {
            return SidecarBridge(*db).renameAssetFile(core::AssetID(media.string()), "new", media);
        });
        const bool waited = rename.wait_for(std::chrono::milliseconds(300)) == std::future_status::timeout;
        const bool untouched = fs::exists(media);
        gate.release(held);
        EXPECT_TRUE(waited) << heldName;
        EXPECT_TRUE(untouched) << heldName;
        EXPECT_EQ(rename.get(), folder / "new.mov") << heldName;
        for (const auto& path : sidecar::SidecarFollow::wholeClipSidecars(media))
            EXPECT_FALSE(gate.isHeld(path.string())) << path;
        for (const auto& path : sidecar::SidecarFollow::wholeClipSidecars(folder / "new.mov"))
            EXPECT_FALSE(gate.isHeld(path.string())) << path;
    }
}

TEST_F(SidecarRenameTest, FailuresAtEachStage) {
    // The media move fails: its error, nothing changed.
    {
        const fs::path folder = dir / "media-fails";
        const fs::path media = makeClip(folder, "clip.mov");
        const auto before = testing::fileNames(folder);
        const auto failing = [](const fs::path& from, const fs::path&) {
            throw core::FileError::failed("move", from, EACCES);
        };
        EXPECT_THROW(SidecarBridge(*db).renameAssetFile(core::AssetID(media.string()), "new", media, failing),
                     core::FileError);
        EXPECT_EQ(testing::fileNames(folder), before);
        EXPECT_EQ(urlOf(media), media.string() + "\n");
    }
    // A sidecar cannot follow: the rename goes on without it.
    {
        const fs::path folder = dir / "xmp-fails";
        const fs::path media = makeClip(folder, "clip.mov");
        const auto refuseXMP = [](const fs::path& from, const fs::path& to) {
            if (from.extension() == ".xmp") throw core::FileError::failed("move", from, EACCES);
            sidecar::SidecarFollow::moveSafely(from, to);
        };
        EXPECT_EQ(SidecarBridge(*db).renameAssetFile(core::AssetID(media.string()), "new", media, refuseXMP),
                  folder / "new.mov");
        EXPECT_EQ(testing::fileNames(folder),
                  (std::vector<std::string>{"clip.mov.xmp", "new.cdl", "new.mov", "new.mov.quill.json"}));
        EXPECT_EQ(urlOf(media), (folder / "new.mov").string() + "\n");
    }
    // The index update fails: its error, files moved, row still on the old path.
    {
        const fs::path folder = dir / "index-fails";
        const fs::path media = makeClip(folder, "clip.mov");
        sql("CREATE TRIGGER refuse_url BEFORE UPDATE OF url ON assets BEGIN SELECT RAISE(ABORT, 'no'); END");
        EXPECT_THROW(SidecarBridge(*db).renameAssetFile(core::AssetID(media.string()), "new", media), DatabaseError);
        sql("DROP TRIGGER refuse_url");
        EXPECT_EQ(testing::fileNames(folder),
                  (std::vector<std::string>{"new.cdl", "new.mov", "new.mov.quill.json", "new.mov.xmp"}));
        EXPECT_EQ(urlOf(media), media.string() + "\n");
    }
}

TEST_F(SidecarRenameTest, FollowAfterBatchMove) {
    // An indexed clip moved by the caller into another folder.
    const fs::path media = makeClip(dir / "a", "clip.mov");
    const fs::path target = dir / "b" / "clip.mov";
    fs::create_directories(target.parent_path());
    fs::rename(media, target);
    const auto outcome = SidecarBridge(*db).followSidecarsAfterBatchMove(media, target);
    EXPECT_EQ(outcome.assetID, core::AssetID(media.string()));
    EXPECT_EQ(outcome.moved, (std::vector<std::string>{"clip.mov.quill.json", "clip.mov.xmp", "clip.cdl"}));
    EXPECT_TRUE(outcome.refused.empty());
    EXPECT_EQ(testing::fileNames(dir / "a"), std::vector<std::string>{});
    EXPECT_EQ(urlOf(media), target.string() + "\n");

    // A file the index never saw, with one sidecar whose destination another file holds.
    const fs::path loose = dir / "c" / "loose.mov";
    fs::create_directories(loose.parent_path());
    testing::writeBytes(loose, "loose");
    testing::writeBytes(dir / "c" / "loose.mov.quill.json", "json");
    testing::writeBytes(dir / "c" / "loose.mov.xmp", "xmp");
    testing::writeBytes(dir / "c" / "renamed.mov.xmp", "someone else's");
    fs::rename(loose, dir / "c" / "renamed.mov");
    const auto looseOutcome = SidecarBridge(*db).followSidecarsAfterBatchMove(loose, dir / "c" / "renamed.mov");
    EXPECT_EQ(looseOutcome.assetID, std::nullopt);
    EXPECT_EQ(looseOutcome.moved, std::vector<std::string>{"renamed.mov.quill.json"});
    ASSERT_EQ(looseOutcome.refused.size(), 1u);
    EXPECT_EQ(looseOutcome.refused[0].rfind("loose.mov.xmp", 0), 0u) << looseOutcome.refused[0];
    EXPECT_EQ(testing::readBytes(dir / "c" / "renamed.mov.xmp"), "someone else's");
    EXPECT_EQ(testing::readBytes(dir / "c" / "loose.mov.xmp"), "xmp");
}

} // namespace
} // namespace quillon::index
