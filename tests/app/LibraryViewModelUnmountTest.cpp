#include "app/library/LibraryViewModelUnmount.h"

#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModelRouting.h"
#include "index/db/Database.h"

namespace quillon::app {
namespace {

using namespace test;

class LibraryViewModelUnmountTest : public LibraryViewModelFixture {
protected:
    // A clip of volume B brought into the grid of a load of volume A, written through B's index.
    std::weak_ptr<index::Database> writeHandleOfB() {
        const AssetID foreign((volB / "B001.mov").string());
        auto& state = model->mutableState();
        state.assetByID.emplace(foreign, core::MediaAsset(foreign, foreign.rawValue(), core::MediaKind::video, 1, {},
                                                          std::chrono::system_clock::now()));
        state.materializedMemberVolume[foreign] = volB;
        const auto write = model->routing().resolveWriteDatabase(foreign);
        if (!write || write->db->url() != volB / ".quillon" / "index.db") return {};
        return write->db;
    }
};

TEST_F(LibraryViewModelUnmountTest, AVolumeAboutToGoOrGoneLosesItsMemberHandles) {
    ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", volB / "B001.mov");
    open({card});
    const auto primary = model->state().database;
    ASSERT_TRUE(primary);

    // Announced by the desktop before the eject.
    auto handle = writeHandleOfB();
    ASSERT_FALSE(handle.expired());
    model->unmount().volumeWillUnmount(volA);
    EXPECT_FALSE(handle.expired()) << "another volume's unmount leaves it";
    model->unmount().volumeWillUnmount(volB);
    EXPECT_TRUE(handle.expired()) << "closed before the volume goes";
    EXPECT_EQ(model->state().database, primary);
    EXPECT_TRUE(primary->isOpen()) << "the primary index is not a member handle";

    // Gone from the mount table without notice: the watch the model started drains it.
    handle = writeHandleOfB();
    ASSERT_FALSE(handle.expired()) << "opened again while the volume is back";
    writeFile(dir / "mountinfo", "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                 "30 20 8:17 / " + volA.string() + " rw,relatime shared:2 - ext4 /dev/sdb1 rw\n");
    locator->refresh();
    EXPECT_TRUE(handle.expired());
}

} // namespace
} // namespace quillon::app
