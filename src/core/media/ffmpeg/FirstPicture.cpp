#include "core/media/ffmpeg/FirstPicture.h"

#include "core/media/ffmpeg/LocalMedia.h"

#include <cstdint>
#include <string>

namespace quillon::core {

namespace {

// Larger pictures are refused rather than decoded (about 134 megapixels).
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 27;
// Packets read while looking for the first picture before giving up.
constexpr int kMaxPackets = 256;

} // namespace

FramePtr decodeFirstPicture(const std::filesystem::path& file) {
    FormatContextPtr format = openLocalMedia(file);
    if (!format) return nullptr;

    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return nullptr;
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec) return nullptr;
    if (avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar) < 0) return nullptr;
    codec->thread_count = 1;
    codec->max_pixels = kMaxPixels;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return nullptr;

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame) return nullptr;
    auto receive = [&]() -> bool { return avcodec_receive_frame(codec.get(), frame.get()) >= 0; };
    for (int read = 0; read < kMaxPackets; ++read) {
        if (av_read_frame(format.get(), packet.get()) < 0) break;
        const bool ours = packet->stream_index == stream;
        const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        if (ours && sent < 0 && sent != AVERROR(EAGAIN)) return nullptr;
        if (ours && receive()) return frame;
    }
    avcodec_send_packet(codec.get(), nullptr);
    if (receive()) return frame;
    return nullptr;
}

} // namespace quillon::core
