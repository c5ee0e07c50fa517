#include "app/library/LibraryViewModelLogColour.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelAssertions.h"
#include "app/library/LibraryViewModelPreferences.h"
#include "app/library/LibraryViewModelRouting.h"
#include "app/library/SidecarWriteThrough.h"
#include "core/media/CanonicalFrameNormalizer.h"
#include "core/media/LogFormatGate.h"
#include "core/media/LogMetadataGate.h"
#include "core/platform/AppPaths.h"
#include "core/platform/FileIO.h"
#include "index/tables/logging/DatabaseNativeFields.h"

#include <system_error>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;
using Verdict = core::LogMetadataVerdict;

template <class Map> const typename Map::mapped_type* entry(const Map& map, const core::AssetID& id) {
    const auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

// The value of the "log_profile" assertion for an override: none when cleared, "none" for "off".
std::optional<core::KSAssertionValue> logProfileAssertion(const std::optional<std::string>& override) {
    if (!override) return std::nullopt;
    return core::KSAssertionValue(*override == "off" ? std::string("none") : *override);
}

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
    if (override) return;
    // Back to automatic: detect again from the metadata, then from the stored measurement.
    const auto* asset = entry(state.assetByID, id);
    if (!asset) return;
    const core::MediaAsset clip = *asset;
    detectLogFormat(clip);
    if (state.logFormatByAsset.contains(id)) return;
    if (const auto* measurement = entry(state.logDetectionByAsset, id)) {
        const index::LogDetectionRow row = *measurement;
        applyPixelVerdict(row, clip);
    }
}

core::LogMetadataVerdict LibraryViewModelLogColour::metadataLogVerdict(const core::MediaAsset& asset) const {
    const auto& state = model_.state();
    const auto* quick = entry(state.videoMetadataByAsset, asset.id());
    const auto* deep = entry(state.deepMetadataByAsset, asset.id());
    const auto track = deep ? deep->primaryVideo() : std::nullopt;
    core::LogMetadataGate::Facts facts;
    if (quick) {
        facts.colorSpace = quick->colorSpace;
        facts.codec = quick->codec;
        facts.cameraMake = quick->cameraMake;
    }
    if (const auto name = asset.url().filename().string(); !name.empty()) facts.fileName = name;
    if (track) {
        facts.transfer = track->color.transfer;
        facts.primaries = track->color.primaries;
        facts.bitDepth = track->bitDepth;
        facts.colorRange = track->color.range;
    }
    if (!facts.primaries) facts.primaries = facts.colorSpace;
    if (deep) facts.extraTags = deep->colourRelevantTags();
    return core::LogMetadataGate::verdict(facts);
}

core::LogPixelRungVerdict LibraryViewModelLogColour::pixelRungVerdict(const core::MediaAsset& asset) const {
    const auto* row = entry(model_.state().logDetectionByAsset, asset.id());
    // A measurement without a white ceiling never saw real pixels.
    if (!row || !(row->whiteCeiling > 0)) return core::LogPixelRungVerdict::notRun();
    if (!row->isLog) return core::LogPixelRungVerdict::notLog();
    const auto flavor = row->flavor ? core::logFormatFromString(*row->flavor) : std::nullopt;
    if (!flavor) return core::LogPixelRungVerdict::notRun();
    return core::LogPixelRungVerdict::log(*flavor, row->confidence);
}

core::ResolvedPerceptionFormat LibraryViewModelLogColour::resolvedLogFormat(const core::MediaAsset& asset) const {
    const auto notEvaluated = Verdict::ambiguous(Verdict::Ambiguity::notEvaluated);
    if (asset.kind() != core::MediaKind::video)
        return {.format = std::nullopt,
                .source = core::ResolvedPerceptionFormat::Source::assumed,
                .metadata = notEvaluated};
    if (const auto* override = entry(model_.state().logOverrideByAsset, asset.id()))
        return core::CanonicalFrameNormalizer::resolve(*override, notEvaluated, core::LogPixelRungVerdict::notRun());
    return core::CanonicalFrameNormalizer::resolve(std::nullopt, metadataLogVerdict(asset), pixelRungVerdict(asset));
}

bool LibraryViewModelLogColour::isDeliveryWhitelisted(const core::AssetID& id) const {
    const auto& state = model_.state();
    if (const auto* asset = entry(state.assetByID, id); asset && metadataLogVerdict(*asset).isNotLog()) return true;
    const auto* deep = entry(state.deepMetadataByAsset, id);
    const auto track = deep ? deep->primaryVideo() : std::nullopt;
    if (!track) return false;
    return core::LogFormatGate::isDeliveryWhitelisted(track->bitDepth, track->color.range, track->color.primaries);
}

void LibraryViewModelLogColour::applyPixelVerdict(const index::LogDetectionRow& row, const core::MediaAsset& asset) {
    const auto id = asset.id();
    const auto& state = model_.state();
    if (state.logOverrideByAsset.contains(id)) return;
    const auto* approximated = entry(state.logApproximatedByAsset, id);
    const bool fromPixels = approximated && *approximated;
    if (state.logFormatByAsset.contains(id) && !fromPixels) return;

    auto detections = state.logDetectionByAsset;
    detections.insert_or_assign(id, row);
    model_.assign(&LibraryState::logDetectionByAsset, std::move(detections), Property::logDetectionByAsset);

    const auto resolved = resolvedLogFormat(asset);
    if (resolved.source != core::ResolvedPerceptionFormat::Source::heuristic || !resolved.format) return;
    const auto* current = entry(state.logFormatByAsset, id);
    if (current && *current == *resolved.format && fromPixels) return;
    auto formats = state.logFormatByAsset;
    formats.insert_or_assign(id, *resolved.format);
    auto approximatedMap = state.logApproximatedByAsset;
    approximatedMap.insert_or_assign(id, true);
    model_.assign(&LibraryState::logFormatByAsset, std::move(formats), Property::logFormatByAsset);
    model_.assign(&LibraryState::logApproximatedByAsset, std::move(approximatedMap), Property::logApproximatedByAsset);
    model_.bump(&LibraryState::logCorrectionRevision, Property::logCorrectionRevision);
}

void LibraryViewModelLogColour::detectLogFormat(const core::MediaAsset& asset) {
    if (asset.kind() != core::MediaKind::video) return;
    const auto id = asset.id();
    const auto& state = model_.state();
    std::optional<core::LogFormat> format;
    if (const auto* override = entry(state.logOverrideByAsset, id)) {
        if (*override != "off") format = core::logFormatFromString(*override);
        auto formats = state.logFormatByAsset;
        if (format)
            formats.insert_or_assign(id, *format);
        else
            formats.erase(id);
        model_.assign(&LibraryState::logFormatByAsset, std::move(formats), Property::logFormatByAsset);
        return;
    }
    if (state.logFormatByAsset.contains(id)) return;
    format = metadataLogVerdict(asset).logFormat();
    if (!format) return;
    auto formats = state.logFormatByAsset;
    formats.emplace(id, *format);
    model_.assign(&LibraryState::logFormatByAsset, std::move(formats), Property::logFormatByAsset);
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
        model_.assertions().pushAssertion("log_profile", logProfileAssertion(override), id);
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
