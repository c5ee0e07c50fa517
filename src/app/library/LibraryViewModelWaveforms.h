#pragma once

#include "app/library/LibraryTasks.h"
#include "core/media/MediaAsset.h"

#include <functional>
#include <memory>

namespace quillon::core {
class WaveformGenerator;
}

namespace quillon::app {

class LibraryViewModel;

// The clips' waveforms in memory (waveformByAsset), the clips whose waveform is being produced
// (waveformPending) and those whose production failed (waveformFailedByAsset). Only video and audio clips
// have waveforms. Main thread; the generator's file work runs in the model's tasks.
class LibraryViewModelWaveforms {
public:
    explicit LibraryViewModelWaveforms(LibraryViewModel& model);
    ~LibraryViewModelWaveforms();

    // The generator the model owns: its disk cache under the caches folder, 2000 buckets, tombstones
    // of 600 s, silence at 0.001, tracks grouped in pairs.
    core::WaveformGenerator& waveformGenerator();

    // Answers on the main thread whether a waveform of the clip is in memory afterwards: at once for a
    // clip that has no waveform or already has one in memory, else after taking it from the generator's
    // disk cache (which generates nothing). The handle is empty when the answer came at once.
    LibraryTasks::Handle hydrateCachedWaveform(const core::MediaAsset& asset, std::function<void(bool)> answer);
    // Produces the clip's waveform through the generator and records it in waveformByAsset, or the clip
    // in waveformFailedByAsset; the clip is in waveformPending meanwhile.
    LibraryTasks::Handle extractWaveform(const core::MediaAsset& asset);
    // Forgets the generator's remembered failure for the clip's file, drops the clip from both maps and
    // extracts again.
    LibraryTasks::Handle retryWaveform(const core::MediaAsset& asset);

private:
    void markPending(const core::AssetID& id);
    // Blocking, on a task: the generator's answer, recorded on the main thread.
    void produceAndRecord(const core::MediaAsset& asset);

    LibraryViewModel& model_;
    std::unique_ptr<core::WaveformGenerator> generator_;
};

} // namespace quillon::app
