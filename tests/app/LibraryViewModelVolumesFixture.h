#pragma once

#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "core/diagnostics/BreadcrumbLine.h"
#include "core/diagnostics/RollingJournal.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace quillon::app::test {

// A load of volume A whose grid also holds a clip of volume B with B's own index, and a clip of an
// offline volume with no writable index; breadcrumbs journalled in the test folder.
class LibraryViewModelVolumesFixture : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        local = id(card / "A002.mov");
        member = id(volB / "B001.mov");
        offline = id(volB / "Gone" / "C003.mov");
        model.reset();
        diagnostics.emplace(Diagnostics::Setup{dir / "diagnostics", dir / "reports", defaults.get(), "1.0"});
        model = std::make_unique<LibraryViewModel>(LibraryViewModel::Services{
            .defaults = *defaults, .volumes = locator.get(), .diagnostics = &*diagnostics});
        ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", volB / "B001.mov");
        open({card});
        primary = model->state().database;
        ASSERT_TRUE(primary);
        const auto now = std::chrono::system_clock::now();
        auto& state = model->mutableState();
        for (const auto& clip : {member, offline}) {
            state.assetByID.emplace(
                clip, core::MediaAsset(clip, clip.rawValue(), core::MediaKind::video, 1, {}, now));
            state.materializedMemberVolume[clip] = volB;
        }
        state.offlineAssetIDs.insert(offline);
        const auto write = model->routing().resolveWriteDatabase(member);
        ASSERT_TRUE(write);
        own = write->db;
        ASSERT_NE(own, primary);
    }
    void TearDown() override {
        LibraryViewModelFixture::TearDown();
        diagnostics.reset();
    }

    std::vector<std::string> breadcrumbs() {
        std::vector<std::string> events;
        for (const auto& line : core::RollingJournal::readLines(diagnostics->breadcrumbsURL()))
            if (const auto parsed = core::BreadcrumbLine::parse(line)) events.push_back(parsed->event);
        return events;
    }
    // Whether the journal ends with `expected`, once the pump wrote it.
    bool lastBreadcrumbsAre(const std::vector<std::string>& expected) {
        return pumpUntil([&] {
            const auto all = breadcrumbs();
            return all.size() >= expected.size() &&
                   std::equal(expected.begin(), expected.end(),
                              all.end() - static_cast<std::ptrdiff_t>(expected.size()));
        });
    }
    std::int64_t pendingSidecars() { return model->sidecarWriteThrough().coalescer().pendingCount(); }

    std::optional<Diagnostics> diagnostics;
    AssetID local, member, offline;
    std::shared_ptr<index::Database> primary, own;
};

} // namespace quillon::app::test
