#include "app/library/LibraryViewModelWaveforms.h"

#include "app/library/LibraryViewModel.h"
#include "core/media/WaveformGenerator.h"
#include "core/media/WaveformSilence.h"

#include <optional>

namespace quillon::app {

namespace {

bool hasWaveform(const core::MediaAsset& asset) {
    return asset.kind() == core::MediaKind::video || asset.kind() == core::MediaKind::audio;
}

} // namespace

LibraryViewModelWaveforms::LibraryViewModelWaveforms(LibraryViewModel& model)
    : model_(model),
      generator_(std::make_unique<core::WaveformGenerator>(core::WaveformGenerator::defaultCacheRoot(), 2000, 600.0,
                                                           core::WaveformSilence::defaultThreshold, 2,
                                                           core::BoundedFileIdentity::shared())) {}

LibraryViewModelWaveforms::~LibraryViewModelWaveforms() = default;

core::WaveformGenerator& LibraryViewModelWaveforms::waveformGenerator() {
    return *generator_;
}

LibraryTasks::Handle LibraryViewModelWaveforms::hydrateCachedWaveform(const core::MediaAsset& asset,
                                                                      std::function<void(bool)> answer) {
    auto reply = [&answer](bool inMemory) {
        if (answer) answer(inMemory);
    };
    if (!hasWaveform(asset)) {
        reply(false);
        return {};
    }
    if (model_.state().waveformByAsset.count(asset.id())) {
        reply(true);
        return {};
    }
    return model_.tasks().start("hydrateCachedWaveform", [this, asset, answer = std::move(answer)](std::stop_token) {
        auto cached = generator_->cached(asset.url());
        model_.tasks().onMain([&] {
            const auto& id = asset.id();
            if (cached) {
                auto inMemory = model_.state().waveformByAsset;
                inMemory[id] = std::move(*cached);
                model_.assign(&LibraryState::waveformByAsset, std::move(inMemory),
                              LibraryViewModel::Property::waveformByAsset);
                auto failed = model_.state().waveformFailedByAsset;
                failed.erase(id);
                model_.assign(&LibraryState::waveformFailedByAsset, std::move(failed),
                              LibraryViewModel::Property::waveformFailedByAsset);
            }
            if (answer) answer(model_.state().waveformByAsset.count(id) > 0);
        });
    });
}

LibraryTasks::Handle LibraryViewModelWaveforms::extractWaveform(const core::MediaAsset& asset) {
    if (!hasWaveform(asset)) return {};
    markPending(asset.id());
    return model_.tasks().start("extractWaveform", [this, asset](std::stop_token) { produceAndRecord(asset); });
}

LibraryTasks::Handle LibraryViewModelWaveforms::retryWaveform(const core::MediaAsset& asset) {
    return model_.tasks().start("retryWaveform", [this, asset](std::stop_token) {
        generator_->clearFailure(asset.url());
        const bool extract = model_.tasks().onMain([&] {
            auto failed = model_.state().waveformFailedByAsset;
            failed.erase(asset.id());
            model_.assign(&LibraryState::waveformFailedByAsset, std::move(failed),
                          LibraryViewModel::Property::waveformFailedByAsset);
            auto inMemory = model_.state().waveformByAsset;
            inMemory.erase(asset.id());
            model_.assign(&LibraryState::waveformByAsset, std::move(inMemory),
                          LibraryViewModel::Property::waveformByAsset);
            if (!hasWaveform(asset)) return false;
            markPending(asset.id());
            return true;
        });
        if (extract) produceAndRecord(asset);
    });
}

void LibraryViewModelWaveforms::markPending(const core::AssetID& id) {
    auto pending = model_.state().waveformPending;
    pending.insert(id);
    model_.assign(&LibraryState::waveformPending, std::move(pending), LibraryViewModel::Property::waveformPending);
}

void LibraryViewModelWaveforms::produceAndRecord(const core::MediaAsset& asset) {
    std::optional<core::WaveformAsset> produced;
    try {
        produced = generator_->waveform(asset.url());
    } catch (const std::exception&) {
        // Recorded as failed below; the generator remembers why.
    }
    model_.tasks().onMain([&] {
        const auto& id = asset.id();
        auto failed = model_.state().waveformFailedByAsset;
        if (produced) {
            auto inMemory = model_.state().waveformByAsset;
            inMemory[id] = std::move(*produced);
            model_.assign(&LibraryState::waveformByAsset, std::move(inMemory),
                          LibraryViewModel::Property::waveformByAsset);
            failed.erase(id);
        } else {
            failed.insert(id);
        }
        model_.assign(&LibraryState::waveformFailedByAsset, std::move(failed),
                      LibraryViewModel::Property::waveformFailedByAsset);
        auto pending = model_.state().waveformPending;
        pending.erase(id);
        model_.assign(&LibraryState::waveformPending, std::move(pending), LibraryViewModel::Property::waveformPending);
    });
}

} // namespace quillon::app
