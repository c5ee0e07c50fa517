#include "core/media/MetadataExtractor.h"

#include "core/media/MetadataError.h"
#include "core/media/ffmpeg/FFmpegOwners.h"
#include "core/time/IsoDate.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <tuple>
#include <optional>
#include <vector>

namespace quillon::core {

namespace {

// Opens a file by path (never as a URL or an image-sequence pattern) and reads its stream headers.
FormatContextPtr openMedia(const std::filesystem::path& url) {
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "pattern_type", "none", 0);
    AVFormatContext* rawFormat = nullptr;
    const std::string fileURL = "file:" + url.string();
    const int opened = avformat_open_input(&rawFormat, fileURL.c_str(), nullptr, &rawOptions);
    DictionaryPtr leftover(rawOptions);
    if (opened < 0) throw MetadataError::openFailed(url);
    FormatContextPtr format(rawFormat);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) throw MetadataError::openFailed(url);
    return format;
}

// Picture streams, cover art left out.
std::vector<const AVStream*> videoStreams(const AVFormatContext& format) {
    std::vector<const AVStream*> out;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream* stream = format.streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            out.push_back(stream);
    }
    return out;
}

std::optional<std::string> tag(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    if (!entry || !entry->value) return std::nullopt;
    return std::string(entry->value);
}

// The container's camera tag: the QuickTime key first, then the plain one.
std::optional<std::string> cameraTag(const AVDictionary* metadata, const char* quickTimeKey, const char* key) {
    if (auto value = tag(metadata, quickTimeKey)) return value;
    return tag(metadata, key);
}

std::string codecName(const AVCodecParameters& codec) {
    if (codec.codec_tag != 0) {
        const std::uint32_t tag = codec.codec_tag;
        // FFmpeg keeps the first character in the lowest byte.
        return MetadataExtractor::fourCharCode((tag & 0xFFu) << 24 | (tag & 0xFF00u) << 8 | (tag >> 8 & 0xFF00u) |
                                               tag >> 24);
    }
    switch (codec.codec_id) {
    case AV_CODEC_ID_H264: return "avc1";
    case AV_CODEC_ID_HEVC: return "hvc1";
    case AV_CODEC_ID_PRORES:
        switch (codec.profile) {
        case 0: return "apco";
        case 1: return "apcs";
        case 2: return "apcn";
        case 3: return "apch";
        case 4: return "ap4h";
        case 5: return "ap4x";
        default: break;
        }
        break;
    default: break;
    }
    return avcodec_get_name(codec.codec_id);
}

MetadataExtractor::Transform displayTransform(const AVStream& stream) {
    size_t size = 0;
    const auto* matrix =
        reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    if (!matrix || size < 9 * sizeof(std::int32_t)) return {};
    constexpr double kOne = 65536.0; // 16.16 fixed point
    return {matrix[0] / kOne, matrix[1] / kOne, matrix[3] / kOne, matrix[4] / kOne};
}

} // namespace

std::string MetadataExtractor::fourCharCode(std::uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>(code >> shift & 0xFFu);
        if (byte > 0x7F) return {};
        text.push_back(static_cast<char>(byte));
    }
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::pair<std::int64_t, std::int64_t>
MetadataExtractor::resolveDisplayDimensions(std::int64_t codedWidth, std::int64_t codedHeight,
                                            std::pair<double, double> naturalSize, Transform t) {
    const auto [naturalWidth, naturalHeight] = naturalSize;
    const auto rounded = [](double value) -> std::int64_t {
        const double magnitude = std::fabs(value);
        return std::isfinite(magnitude) && magnitude < 9.2e18 ? std::llround(magnitude) : 0;
    };
    std::int64_t width = codedWidth >= 1 ? codedWidth : rounded(naturalWidth);
    std::int64_t height = codedHeight >= 1 ? codedHeight : rounded(naturalHeight);
    if (width > 0 && height > 0 && naturalWidth > 0 && naturalHeight > 0) {
        const double turnedWidth = t.a * naturalWidth + t.c * naturalHeight;
        const double turnedHeight = t.b * naturalWidth + t.d * naturalHeight;
        const bool naturalLandscape = naturalWidth >= naturalHeight;
        const bool turnedLandscape = std::fabs(turnedHeight) <= std::fabs(turnedWidth);
        if (naturalLandscape != turnedLandscape) std::swap(width, height);
    }
    return {width, height};
}

VideoMetadata MetadataExtractor::extractVideo(const std::filesystem::path& url) {
    const auto format = openMedia(url);
    VideoMetadata metadata;
    if (format->duration != AV_NOPTS_VALUE) metadata.durationMs = format->duration / (AV_TIME_BASE / 1000);
    const auto videos = videoStreams(*format);
    if (videos.empty()) return metadata;

    const AVStream& stream = *videos.front();
    const AVCodecParameters& codec = *stream.codecpar;
    const double fps = av_q2d(stream.avg_frame_rate);
    if (std::isfinite(fps) && fps > 0) metadata.fps = fps;
    metadata.codec = codecName(codec);
    if (codec.color_primaries != AVCOL_PRI_UNSPECIFIED && codec.color_primaries != AVCOL_PRI_RESERVED0)
        if (const char* primaries = av_color_primaries_name(codec.color_primaries)) metadata.colorSpace = primaries;
    const std::int64_t codedWidth = std::abs(codec.width);
    const std::int64_t codedHeight = std::abs(codec.height);
    std::tie(metadata.width, metadata.height) =
        resolveDisplayDimensions(codedWidth, codedHeight, {static_cast<double>(codedWidth), static_cast<double>(codedHeight)},
                                 displayTransform(stream));
    metadata.trackCount = static_cast<std::int64_t>(videos.size());
    if (const auto created = tag(format->metadata, "creation_time")) metadata.recordedDate = parseIsoDateTime(*created);
    metadata.cameraMake = cameraTag(format->metadata, "com.apple.quicktime.make", "make");
    metadata.cameraModel = cameraTag(format->metadata, "com.apple.quicktime.model", "model");
    std::int64_t audio = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++audio;
    metadata.audioTrackCount = audio;
    return metadata;
}

ImageMetadata MetadataExtractor::extractImage(const std::filesystem::path& url) {
    const auto format = openMedia(url);
    const auto pictures = videoStreams(*format);
    // A picture whose header gave no size is a file the image reader did not understand.
    if (pictures.empty() || pictures.front()->codecpar->width <= 0 || pictures.front()->codecpar->height <= 0)
        throw MetadataError::propertiesUnavailable(url);
    ImageMetadata metadata;
    metadata.width = pictures.front()->codecpar->width;
    metadata.height = pictures.front()->codecpar->height;
    return metadata;
}

} // namespace quillon::core
