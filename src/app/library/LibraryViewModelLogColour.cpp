#include "app/library/LibraryViewModelLogColour.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/SidecarWriteThrough.h"
#include "core/platform/AppPaths.h"
#include "core/platform/FileIO.h"
#include "index/tables/logging/DatabaseNativeFields.h"

#include <system_error>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

} // namespace

std::optional<std::filesystem::path> LibraryViewModelLogColour::userLUTDirectory() {
    const auto data = core::AppPaths::userDataHome();
    if (!data) return std::nullopt;
    return *data / "Quillon" / "LUTs";
}

std::optional<std::filesystem::path> LibraryViewModelLogColour::userLUTURL(core::LogFormat format) {
    const auto folder = userLUTDirectory();
    if (!folder) return std::nullopt;
    return *folder / (std::string(core::toString(format)) + "_rec709.cube");
}

bool LibraryViewModelLogColour::hasUserLUT(core::LogFormat format) {
    const auto url = userLUTURL(format);
    if (!url) return false;
    std::error_code error;
    std::filesystem::create_directories(url->parent_path(), error);
    return std::filesystem::exists(*url, error);
}

void LibraryViewModelLogColour::applyLogOverrideObservable(const std::optional<std::string>& override,
                                                           const core::AssetID& id) {
    const auto& state = model_.state();
    auto overrides = state.logOverrideByAsset;
    auto formats = state.logFormatByAsset;
    auto approximated = state.logApproximatedByAsset;
    if (override) {
        overrides[id] = *override;
        if (const auto format = *override == "off" ? std::nullopt : core::logFormatFromString(*override))
            formats[id] = *format;
        else
            formats.erase(id);
    } else {
        overrides.erase(id);
        formats.erase(id);
    }
    approximated[id] = false;
    model_.assign(&LibraryState::logOverrideByAsset, std::move(overrides), Property::logOverrideByAsset);
    model_.assign(&LibraryState::logFormatByAsset, std::move(formats), Property::logFormatByAsset);
    model_.assign(&LibraryState::logApproximatedByAsset, std::move(approximated),
                  Property::logApproximatedByAsset);
}

LibraryTasks::Handle LibraryViewModelLogColour::setLogOverride(std::optional<std::string> override,
                                                               const core::AssetID& id) {
    applyLogOverrideObservable(override, id);
    model_.bump(&LibraryState::logCorrectionRevision, Property::logCorrectionRevision);
    return model_.tasks().start("setLogOverride", [this, override, id](std::stop_token) {
        // A failed or refused write leaves the picture as the edit set it.
        writeRouted(model_.routing(), id, [&](index::Database& db) {
            index::DatabaseNativeFields(db).setLogOverride(override, id);
        });
        model_.tasks().onMain(
            [&] { model_.sidecarWriteThrough().mark(id, core::SidecarCarrier::jsonAndXMP); });
    });
}

LibraryTasks::Handle LibraryViewModelLogColour::importLogLUT(const std::filesystem::path& source,
                                                             const core::AssetID& id) {
    const auto& formats = model_.state().logFormatByAsset;
    const auto format = formats.find(id);
    if (format == formats.end()) return {};
    const auto destination = userLUTURL(format->second);
    auto finish = [this] {
        model_.preferences().set(&LibraryState::logViewEnabled, true);
        model_.bump(&LibraryState::logCorrectionRevision, Property::logCorrectionRevision);
    };
    if (!destination) {
        finish();
        return {};
    }
    return model_.tasks().start(
        "importLogLUT", [this, source, destination = *destination, finish](std::stop_token) {
            // The file is not checked here: a LUT that does not parse counts as none where it is read.
            try {
                std::filesystem::create_directories(destination.parent_path());
                core::atomicWriteFile(
                    destination, core::readFile(source),
                    core::AtomicWriteTemporary{.prefix = ".", .suffix = ".lutimport", .exclusive = true});
            } catch (const std::exception&) {
            }
            model_.tasks().onMain(finish);
        });
}

} // namespace quillon::app
