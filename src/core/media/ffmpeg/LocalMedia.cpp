#include "core/media/ffmpeg/LocalMedia.h"

extern "C" {
#include <libavutil/error.h>
}

namespace quillon::core {

FormatContextPtr openLocalMedia(const std::filesystem::path& file, int* error) {
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "pattern_type", "none", 0);
    AVFormatContext* rawFormat = nullptr;
    const std::string url = "file:" + file.string();
    const int opened = avformat_open_input(&rawFormat, url.c_str(), nullptr, &rawOptions);
    DictionaryPtr leftover(rawOptions);
    if (opened < 0) {
        if (error) *error = opened;
        return nullptr;
    }
    FormatContextPtr format(rawFormat);
    if (const int found = avformat_find_stream_info(format.get(), nullptr); found < 0) {
        if (error) *error = found;
        return nullptr;
    }
    return format;
}

std::string ffmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace quillon::core
