#pragma once

#include "LibraryViewModelFixture.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/SidecarWriteThrough.h"
#include "app/shell/Diagnostics.h"
#include "core/diagnostics/BreadcrumbLine.h"
#include "core/diagnostics/RollingJournal.h"
#include "core/palette/FieldDef.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app::test {

using IDs = std::vector<AssetID>;

inline core::FieldDef field(std::string key, core::FieldKind kind, std::optional<core::FieldTarget> target = std::nullopt) {
    core::FieldDef::Init init;
    init.key = key;
    init.label = key;
    init.kind = kind;
    init.target = target;
    return core::FieldDef(std::move(init));
}

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A load of volume A whose grid also holds a clip of volume B with B's own index, and a clip of an
// offline volume that has no writable index.
class LibraryViewModelEditsFixture : public LibraryViewModelFixture {
protected:
    void SetUp() override {
        LibraryViewModelFixture::SetUp();
        local = id(card / "A002.mov");
        member = id(volB / "B001.mov");
        offline = id(volB / "Gone" / "C003.mov");
        model.reset();
        diagnostics.emplace(Diagnostics::Setup{dir / "diagnostics", dir / "reports", defaults.get(), "1.0"});
        model = std::make_unique<LibraryViewModel>(
            LibraryViewModel::Services{.defaults = *defaults, .volumes = locator.get(), .diagnostics = &*diagnostics});
        ffmpeg("-f lavfi -i testsrc=size=64x36:rate=25 -t 1 -c:v mpeg4", volB / "B001.mov");
        open({card});
        primary = model->state().database;
        ASSERT_TRUE(primary);
        const auto now = std::chrono::system_clock::now();
        auto& state = model->mutableState();
        for (const auto& clip : {member, offline}) {
            const core::MediaAsset record(clip, clip.rawValue(), core::MediaKind::video, 1, {}, now);
            state.assetByID.emplace(clip, record);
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
    bool breadcrumbWritten(const std::string& event) {
        return pumpUntil([&] {
            const auto events = breadcrumbs();
            return std::find(events.begin(), events.end(), event) != events.end();
        });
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
    std::size_t countOf(const std::string& event) {
        const auto events = breadcrumbs();
        return std::count(events.begin(), events.end(), event);
    }
    std::optional<Diagnostics> diagnostics;
    AssetID local, member, offline; // set once the volumes exist
    std::shared_ptr<index::Database> primary, own;

    // The clips waiting for their sidecars, sorted.
    std::vector<std::string> pendingSidecars() const {
        auto copy = model->sidecarWriteThrough().coalescer();
        return copy.drain();
    }
};


} // namespace quillon::app::test
