#include "core/media/ffmpeg/AudioTrackDrain.h"

#include "core/media/PeakAccumulator.h"
#include "core/media/WaveformError.h"
#include "core/media/ffmpeg/FFmpegOwners.h"
#include "core/media/ffmpeg/LocalMedia.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillon::core {

namespace {

constexpr int kMaxChannels = 16;

// The file opened for reading; `error` gets FFmpeg's text when it cannot be.
FormatContextPtr openMedia(const std::filesystem::path& url, std::string& error) {
    int code = 0;
    FormatContextPtr format = openLocalMedia(url, &code);
    if (!format) error = ffmpegErrorText(code);
    return format;
}

std::vector<int> audioStreams(const AVFormatContext& format) {
    std::vector<int> streams;
    for (unsigned i = 0; i < format.nb_streams; ++i)
        if (format.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) streams.push_back(static_cast<int>(i));
    return streams;
}

int channelCount(const AVCodecParameters& par) {
    return std::clamp(par.ch_layout.nb_channels, 1, kMaxChannels);
}

std::optional<std::string> trackLabel(const AVStream& stream) {
    const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0);
    if (!language || !language->value) return std::nullopt;
    std::string code = language->value;
    if (code.empty() || code == "und") return std::nullopt;
    return code;
}

// One read track: its decoder, its conversion to interleaved float at the drain's rate, and what its
// channels measured so far.
struct Lane {
    int stream = 0;
    std::int64_t trackIndex = 0;
    int channels = 1;
    std::optional<std::string> label;
    CodecContextPtr codec;
    SwrContextPtr swr;
    std::vector<std::unique_ptr<PeakAccumulator>> accs; // empty when the track is not accumulated
    std::vector<float> probes;
};

SwrContextPtr makeConverter(const AVCodecContext& codec, int channels, int outRate) {
    AVChannelLayout in{};
    if (codec.ch_layout.nb_channels > 0 && av_channel_layout_check(&codec.ch_layout))
        av_channel_layout_copy(&in, &codec.ch_layout);
    else
        av_channel_layout_default(&in, std::max(codec.ch_layout.nb_channels, 1));
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels);
    SwrContext* raw = nullptr;
    const int made = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, outRate, &in, codec.sample_fmt,
                                         codec.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    SwrContextPtr swr(raw);
    if (made < 0 || !swr || swr_init(swr.get()) < 0) return nullptr;
    return swr;
}

void openLane(Lane& lane, const AVStream& stream, int downsampleRate) {
    const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder) throw WaveformError::readerInitFailed("reader cannot add PCM output");
    lane.codec.reset(avcodec_alloc_context3(decoder));
    if (!lane.codec || avcodec_parameters_to_context(lane.codec.get(), stream.codecpar) < 0)
        throw WaveformError::readerInitFailed("reader cannot add PCM output");
    lane.codec->thread_count = 1;
    if (const int opened = avcodec_open2(lane.codec.get(), decoder, nullptr); opened < 0)
        throw WaveformError::readerInitFailed(ffmpegErrorText(opened));
    if (lane.codec->sample_rate <= 0) throw WaveformError::readerInitFailed("reader cannot add PCM output");
    // The requested rate, else the track's own.
    lane.swr = makeConverter(*lane.codec, lane.channels, downsampleRate);
    if (!lane.swr) lane.swr = makeConverter(*lane.codec, lane.channels, lane.codec->sample_rate);
    if (!lane.swr) throw WaveformError::readerInitFailed("reader cannot add PCM output");
}

// Feeds `frames` interleaved frames to the lane's probes and accumulators.
void take(Lane& lane, const std::vector<float>& pcm, int frames, std::vector<float>& channelScratch) {
    if (frames <= 0) return;
    const int channels = lane.channels;
    if (static_cast<int>(channelScratch.size()) < frames) channelScratch.assign(static_cast<std::size_t>(frames), 0.0F);
    for (int c = 0; c < channels; ++c) {
        float peak = lane.probes[static_cast<std::size_t>(c)];
        for (int f = 0; f < frames; ++f) {
            const float sample = pcm[static_cast<std::size_t>(f * channels + c)];
            channelScratch[static_cast<std::size_t>(f)] = sample;
            peak = std::max(peak, std::fabs(sample));
        }
        lane.probes[static_cast<std::size_t>(c)] = peak;
        if (!lane.accs.empty()) lane.accs[static_cast<std::size_t>(c)]->add(channelScratch.data(), frames);
    }
}

class Drain {
public:
    Drain(std::int64_t bucketCount) : bucketCount_(bucketCount) {}

    std::vector<DrainedChannel> run(const AudioDecodeBox& box, int downsampleRate,
                                    const std::vector<std::int64_t>& outputs,
                                    const std::set<std::int64_t>& accumulated) {
        std::string error;
        FormatContextPtr format = openMedia(box.url, error);
        if (!format) throw WaveformError::readerInitFailed(error);
        const auto streams = audioStreams(*format);
        std::vector<Lane> lanes;
        for (const auto index : outputs) {
            if (index < 0 || index >= static_cast<std::int64_t>(streams.size()))
                throw WaveformError::readerInitFailed("reader cannot add PCM output");
            Lane lane;
            lane.stream = streams[static_cast<std::size_t>(index)];
            lane.trackIndex = index;
            const auto& described = box.tracks.size() > static_cast<std::size_t>(index)
                                        ? box.tracks[static_cast<std::size_t>(index)]
                                        : AudioDecodeBox::Track{};
            lane.channels = described.channels;
            lane.label = described.label;
            openLane(lane, *format->streams[lane.stream], downsampleRate);
            lane.probes.assign(static_cast<std::size_t>(lane.channels), 0.0F);
            if (accumulated.count(index))
                for (int c = 0; c < lane.channels; ++c)
                    lane.accs.push_back(std::make_unique<PeakAccumulator>(bucketCount_));
            lanes.push_back(std::move(lane));
        }
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const bool read = std::any_of(lanes.begin(), lanes.end(), [&](const Lane& l) { return l.stream == static_cast<int>(i); });
            format->streams[i]->discard = read ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }

        PacketPtr packet(av_packet_alloc());
        FramePtr frame(av_frame_alloc());
        if (!packet || !frame) throw WaveformError::readerInitFailed("startReading returned false");
        for (;;) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read == AVERROR_EOF) break;
            if (read < 0) throw WaveformError::readFailed(ffmpegErrorText(read));
            const auto lane = std::find_if(lanes.begin(), lanes.end(), [&](const Lane& l) { return l.stream == packet->stream_index; });
            if (lane != lanes.end()) {
                const int sent = avcodec_send_packet(lane->codec.get(), packet.get());
                av_packet_unref(packet.get());
                // A damaged packet is skipped, as a decoder does; anything else ends the read.
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                    throw WaveformError::readFailed(ffmpegErrorText(sent));
                receive(*lane, *frame);
            } else {
                av_packet_unref(packet.get());
            }
        }
        for (auto& lane : lanes) {
            avcodec_send_packet(lane.codec.get(), nullptr);
            receive(lane, *frame);
            convert(lane, nullptr);
        }

        std::vector<DrainedChannel> drained;
        for (auto& lane : lanes) {
            for (int c = 0; c < lane.channels; ++c) {
                DrainedChannel channel;
                channel.trackIndex = lane.trackIndex;
                channel.channelInTrack = c;
                channel.label = AudioTrackDrain::channelLabel(lane.label, lane.channels, c);
                channel.peak = lane.probes[static_cast<std::size_t>(c)];
                if (!lane.accs.empty()) channel.buckets = lane.accs[static_cast<std::size_t>(c)]->finish();
                drained.push_back(std::move(channel));
            }
        }
        return drained;
    }

private:
    void receive(Lane& lane, AVFrame& frame) {
        for (;;) {
            const int got = avcodec_receive_frame(lane.codec.get(), &frame);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            if (got < 0) throw WaveformError::readFailed(ffmpegErrorText(got));
            convert(lane, &frame);
            av_frame_unref(&frame);
        }
    }

    // Converts one decoded frame (or, with none, what the converter still holds) and takes it.
    void convert(Lane& lane, const AVFrame* frame) {
        for (;;) {
            const int inSamples = frame ? frame->nb_samples : 0;
            const int room = swr_get_out_samples(lane.swr.get(), inSamples) + 32;
            if (room <= 0) return;
            const auto needed = static_cast<std::size_t>(room) * static_cast<std::size_t>(lane.channels);
            if (pcm_.size() < needed) pcm_.assign(needed, 0.0F);
            auto* out = reinterpret_cast<std::uint8_t*>(pcm_.data());
            const int frames = swr_convert(lane.swr.get(), &out, room, frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                           inSamples);
            if (frames < 0) throw WaveformError::readFailed(ffmpegErrorText(frames));
            take(lane, pcm_, frames, channelScratch_);
            if (frame || frames == 0) return;
        }
    }

    std::int64_t bucketCount_;
    std::vector<float> pcm_;
    std::vector<float> channelScratch_;
};

} // namespace

AudioDecodeBox AudioTrackDrain::loadDecodeBox(const std::filesystem::path& url) {
    std::string error;
    FormatContextPtr format = openMedia(url, error);
    if (!format) throw WaveformError::unreadable(error);
    AudioDecodeBox box;
    box.url = url;
    for (const int stream : audioStreams(*format))
        box.tracks.push_back({channelCount(*format->streams[stream]->codecpar), trackLabel(*format->streams[stream])});
    if (format->duration > 0) {
        const double seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
        if (std::isfinite(seconds)) box.durationSeconds = seconds;
    }
    return box;
}

std::vector<DrainedChannel> AudioTrackDrain::singlePassDrain(const AudioDecodeBox& box, std::int64_t bucketCount,
                                                             int downsampleRate, const DrainPlan& plan) {
    std::vector<std::int64_t> outputs;
    if (plan.outputTrackIndices) {
        outputs = *plan.outputTrackIndices;
    } else {
        for (std::size_t i = 0; i < box.tracks.size(); ++i)
            outputs.push_back(static_cast<std::int64_t>(i));
    }
    return Drain(bucketCount).run(box, downsampleRate, outputs, plan.accumulatedTrackIndices);
}

std::vector<DrainedChannel> AudioTrackDrain::legacyPerTrackDrain(const AudioDecodeBox& box, std::int64_t bucketCount,
                                                                 int downsampleRate) {
    std::vector<DrainedChannel> drained;
    for (std::size_t i = 0; i < box.tracks.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        try {
            auto channels = Drain(bucketCount).run(box, downsampleRate, {index}, {index});
            drained.insert(drained.end(), channels.begin(), channels.end());
        } catch (const WaveformError&) {
            // This track is skipped; the others may still read.
        }
    }
    if (drained.empty())
        throw WaveformError::unreadable("no audio track could be read from " + box.url.filename().string());
    return drained;
}

std::optional<std::string> AudioTrackDrain::channelLabel(const std::optional<std::string>& trackLabel, int channels,
                                                         int channel) {
    if (channels <= 1) return trackLabel;
    if (trackLabel) return *trackLabel + " ch" + std::to_string(channel + 1);
    return "Ch " + std::to_string(channel + 1);
}

} // namespace quillon::core
