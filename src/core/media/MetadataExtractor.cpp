#include "core/media/MetadataExtractor.h"

#include "core/common/Caught.h"
#include "core/common/Log.h"
#include "core/media/MetadataError.h"
#include "core/media/ffmpeg/FFmpegOwners.h"
#include "core/media/ffmpeg/LocalMedia.h"
#include "core/time/IsoDate.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace quillon::core {

namespace {

// Opens a file by path (never as a URL or an image-sequence pattern) and reads its stream headers.
FormatContextPtr openMedia(const std::filesystem::path& url) {
    FormatContextPtr format = openLocalMedia(url);
    if (!format) throw MetadataError::openFailed(url);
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

// The image library's process-wide set-up, once: a lock for its XMP parser, which is not thread-safe on
// its own, and its messages sent to the debug log instead of stderr. The lock is never destroyed, so a
// read still running at exit finds it.
void prepareExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        static auto* xmpLock = new std::mutex;
        Exiv2::XmpParser::initialize(
            [](void* data, bool lock) {
                auto* mutex = static_cast<std::mutex*>(data);
                if (lock)
                    mutex->lock();
                else
                    mutex->unlock();
            },
            xmpLock);
        Exiv2::LogMsg::setHandler([](int, const char* message) {
            std::string_view line(message ? message : "");
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
            log::debug("[metadata] exiv2: {}", line);
        });
    });
}

const Exiv2::Value* exifValue(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? nullptr : &found->value();
}

std::optional<std::string> asciiText(const Exiv2::Value* value) {
    if (!value || value->typeId() != Exiv2::asciiString) return std::nullopt;
    return value->toString();
}

bool isInteger(Exiv2::TypeId type) {
    switch (type) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong: return true;
    default: return false;
    }
}

// Component `index` of a numeric value; none for another type, a missing component, a zero denominator or
// a value that is not finite.
std::optional<double> numberAt(const Exiv2::Value* value, long index = 0) {
    if (!value || index >= value->count()) return std::nullopt;
    const auto ratio = [](auto pair) -> std::optional<double> {
        if (pair.second == 0) return std::nullopt;
        return static_cast<double>(pair.first) / static_cast<double>(pair.second);
    };
    const auto at = static_cast<std::size_t>(index);
    std::optional<double> number;
    const Exiv2::TypeId type = value->typeId();
    if (type == Exiv2::unsignedRational)
        number = ratio(static_cast<const Exiv2::URationalValue*>(value)->value_.at(at));
    else if (type == Exiv2::signedRational)
        number = ratio(static_cast<const Exiv2::RationalValue*>(value)->value_.at(at));
    else if (isInteger(type))
        number = static_cast<double>(value->toLong(index));
    else if (type == Exiv2::tiffFloat || type == Exiv2::tiffDouble)
        number = static_cast<double>(value->toFloat(index));
    if (number && !std::isfinite(*number)) return std::nullopt;
    return number;
}

// The first integer of a list of integers (an empty list gives none).
std::optional<std::int64_t> firstInteger(const Exiv2::Value* value) {
    if (!value || value->count() < 1 || !isInteger(value->typeId())) return std::nullopt;
    return static_cast<std::int64_t>(value->toLong(0));
}

// Degrees, minutes and seconds as decimal degrees, negated when the reference is exactly `negative`.
std::optional<double> gpsDegrees(const Exiv2::ExifData& exif, const char* key, const char* refKey,
                                 const char* negative) {
    const Exiv2::Value* value = exifValue(exif, key);
    if (!value || value->count() < 1) return std::nullopt;
    double degrees = 0;
    double unit = 1;
    for (long i = 0; i < std::min(value->count(), 3L); ++i, unit *= 60) {
        const auto part = numberAt(value, i);
        if (!part) return std::nullopt;
        degrees += *part / unit;
    }
    if (asciiText(exifValue(exif, refKey)) == negative) degrees = -degrees;
    return degrees;
}

// `metadata` with the camera, lens, exposure, date and position of the file's EXIF and XMP. Throws when
// the file's metadata cannot be read.
ImageMetadata withEmbeddedMetadata(const std::filesystem::path& url, ImageMetadata metadata) {
    prepareExiv2();
    // An absolute path, so that no name is taken for a URL.
    auto image = Exiv2::ImageFactory::open(std::filesystem::absolute(url).string(), false);
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const Exiv2::XmpData& xmp = image->xmpData();

    metadata.cameraMake = asciiText(exifValue(exif, "Exif.Image.Make"));
    metadata.cameraModel = asciiText(exifValue(exif, "Exif.Image.Model"));
    metadata.lens = asciiText(exifValue(exif, "Exif.Photo.LensModel"));
    if (!metadata.lens) {
        const auto auxLens = xmp.findKey(Exiv2::XmpKey("Xmp.aux.Lens"));
        if (auxLens != xmp.end() && auxLens->typeId() == Exiv2::xmpText) metadata.lens = auxLens->toString();
    }
    metadata.fNumber = numberAt(exifValue(exif, "Exif.Photo.FNumber"));
    metadata.focalLengthMm = numberAt(exifValue(exif, "Exif.Photo.FocalLength"));
    metadata.exposureSeconds = numberAt(exifValue(exif, "Exif.Photo.ExposureTime"));
    metadata.iso = firstInteger(exifValue(exif, "Exif.Photo.ISOSpeedRatings"));
    // An unreadable original date gives none; the file's own date is used only when there is no original.
    if (const auto original = asciiText(exifValue(exif, "Exif.Photo.DateTimeOriginal")))
        metadata.captureDate = MetadataExtractor::parseExifDate(*original);
    else if (const auto changed = asciiText(exifValue(exif, "Exif.Image.DateTime")))
        metadata.captureDate = MetadataExtractor::parseExifDate(*changed);
    metadata.latitude = gpsDegrees(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", "S");
    metadata.longitude = gpsDegrees(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", "W");
    return metadata;
}

} // namespace

std::optional<std::chrono::system_clock::time_point> MetadataExtractor::parseExifDate(std::string_view text) {
    constexpr std::string_view pattern = "dddd:dd:dd dd:dd:dd";
    if (text.size() != pattern.size()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // The clock's nanosecond ticks span the years 1678 to 2261.
    if (!date.ok() || year < 1678 || year > 2261 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    errno = 0;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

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
    // Unreadable metadata keeps the size alone.
    if (auto withMetadata = caught([&] { return withEmbeddedMetadata(url, metadata); })) return *withMetadata;
    return metadata;
}

} // namespace quillon::core
