#include "app/library/LibraryViewModelMetadata.h"

#include "app/library/LibraryViewModel.h"
#include "core/common/Caught.h"
#include "core/common/Uuid.h"
#include "core/media/CameraSidecarParser.h"
#include "core/media/MetadataExtractor.h"
#include "core/precache/PrecacheCoordinator.h"
#include "core/rename/SlateParser.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseMetadata.h"

#include <chrono>
#include <fmt/format.h>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

bool isImageKind(core::MediaKind kind) {
    return kind == core::MediaKind::image || kind == core::MediaKind::rawImage;
}

// `current` with the entries of `found` whose ids it lacks.
template <class Map> Map mergedMissing(const Map& current, Map found) {
    Map merged = current;
    for (auto& [id, value] : found)
        merged.try_emplace(id, std::move(value));
    return merged;
}

std::string_view sourceWord(core::ResolvedPerceptionFormat::Source source) {
    using Source = core::ResolvedPerceptionFormat::Source;
    switch (source) {
    case Source::manualOverride: return "override";
    case Source::metadata: return "metadata";
    case Source::heuristic: return "heuristic";
    case Source::assumed: return "assumed";
    case Source::undetermined: return "undetermined";
    }
    return "undetermined";
}

} // namespace

LibraryViewModelMetadata::Decoded
LibraryViewModelMetadata::decodeBasicMetadata(const std::vector<core::MediaAsset>& assets,
                                              const std::unordered_map<core::AssetID, std::string>& rows) {
    Decoded out;
    for (const auto& asset : assets) {
        const auto row = rows.find(asset.id());
        if (row == rows.end()) continue;
        if (asset.kind() == core::MediaKind::video) {
            if (auto video = core::VideoMetadata::decode(row->second))
                out.video.insert_or_assign(asset.id(), *video);
        } else if (isImageKind(asset.kind())) {
            if (auto image = core::ImageMetadata::decode(row->second))
                out.image.insert_or_assign(asset.id(), *image);
        }
    }
    return out;
}

void LibraryViewModelMetadata::hydrateBasicMetadata(const std::shared_ptr<index::Database>& db,
                                                    std::int64_t generation) {
    if (!db) return;
    const auto assets = model_.tasks().onMain([&] { return model_.state().assets; });
    if (assets.empty()) return;
    const auto rows = core::caught([&] { return index::DatabaseMetadata(*db).allBasicJSON(); });
    if (!rows || rows->empty()) return;
    auto decoded = decodeBasicMetadata(assets, *rows);
    model_.tasks().onMain([&] {
        if (!model_.isLoadCurrent(generation)) return;
        const auto& state = model_.state();
        if (!decoded.video.empty())
            model_.assign(&LibraryState::videoMetadataByAsset,
                          mergedMissing(state.videoMetadataByAsset, std::move(decoded.video)),
                          Property::videoMetadataByAsset);
        if (!decoded.image.empty())
            model_.assign(&LibraryState::imageMetadataByAsset,
                          mergedMissing(state.imageMetadataByAsset, std::move(decoded.image)),
                          Property::imageMetadataByAsset);
    });
}

std::vector<core::PrecacheSubmission> LibraryViewModelMetadata::missingMetadataSubmissions(
    const std::vector<core::MediaAsset>& assets,
    const std::unordered_map<core::AssetID, core::VideoMetadata>& video,
    const std::unordered_map<core::AssetID, core::ImageMetadata>& image) {
    std::vector<core::PrecacheSubmission> out;
    for (const auto& asset : assets) {
        const bool missing = asset.kind() == core::MediaKind::video ? !video.contains(asset.id())
                             : isImageKind(asset.kind())            ? !image.contains(asset.id())
                                                                    : false;
        if (!missing) continue;
        const auto mtime =
            std::chrono::duration_cast<std::chrono::seconds>(asset.modifiedAt().time_since_epoch());
        out.push_back({asset.urlText(),
                       core::PrecacheArtifactKind::metadata,
                       core::PrecacheTier::background,
                       {asset.size(), static_cast<std::int64_t>(mtime.count())}});
    }
    return out;
}

void LibraryViewModelMetadata::startHydrateAllMetadata(std::int64_t generation) {
    // The generation is not consulted: the submission carries the one current when it is made.
    model_.tasks().start("metadata " + std::to_string(generation),
                         [this](std::stop_token) { hydrateAllMetadata(); });
}

void LibraryViewModelMetadata::hydrateAllMetadata() {
    auto& tasks = model_.tasks();
    const auto activity = core::Uuid::random();
    std::uint64_t token = 0;
    const auto submissions = tasks.onMain([&] {
        const auto& state = model_.state();
        auto batch =
            missingMetadataSubmissions(state.assets, state.videoMetadataByAsset, state.imageMetadataByAsset);
        if (batch.empty()) return batch;
        model_.activity().start({activity, "Reading metadata\u2026",
                                 core::ActivityCenter::Activity::Kind::other,
                                 std::chrono::system_clock::now(), 0, 0, 0});
        token = core::PrecacheCoordinator::generationToken(state.loadGeneration, state.precacheGeneration);
        return batch;
    });
    if (submissions.empty()) return;
    model_.precache().submitBatch(submissions, token);
    tasks.onMain([&] { model_.activity().finish(activity); });
}

std::optional<core::VideoMetadata> LibraryViewModelMetadata::probeVideo(const std::filesystem::path& url) {
    return core::caught([&] { return core::MetadataExtractor::extractVideo(url); });
}

std::optional<core::ImageMetadata> LibraryViewModelMetadata::probeImage(const std::filesystem::path& url) {
    return core::caught([&] { return core::MetadataExtractor::extractImage(url); });
}

core::CameraExposure LibraryViewModelMetadata::probeCameraExposure(const std::filesystem::path& url) {
    auto exposure = core::CameraSidecarParser::parse(url).value_or(core::CameraExposure{});
    if (exposure.scene && exposure.shot && exposure.take) return exposure;
    auto slate = core::SlateParser::parse(url.filename().string());
    if (!exposure.scene) exposure.scene = std::move(slate.scene);
    if (!exposure.shot) exposure.shot = std::move(slate.shot);
    if (!exposure.take) exposure.take = std::move(slate.take);
    return exposure;
}

std::string
LibraryViewModelMetadata::gateDetectedSummary(const std::vector<core::LogFormatGate::ClipResolution>& resolutions) {
    const auto counts = core::LogFormatGate::resolvedCounts(resolutions);
    if (counts.empty()) return {};
    constexpr std::size_t kShown = 4;
    std::string summary = "Detected: ";
    for (std::size_t i = 0; i < counts.size() && i < kShown; ++i) {
        const auto& entry = counts[i];
        if (i > 0) summary += " \u00b7 ";
        const bool displayReady = !entry.format || *entry.format == core::LogFormat::rec709;
        summary += displayReady ? fmt::format("{} display-ready ({})", entry.count, sourceWord(entry.source))
                                : fmt::format("{} {} ({})", entry.count, core::displayLabel(*entry.format),
                                              sourceWord(entry.source));
    }
    if (counts.size() > kShown) summary += " \u00b7 \u2026";
    return summary;
}

} // namespace quillon::app
