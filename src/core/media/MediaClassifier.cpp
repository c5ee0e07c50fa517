#include "core/media/MediaClassifier.h"

#include "core/common/Text.h"

#include <unordered_map>

namespace quillon::core {

namespace {

using ExtensionSet = std::unordered_set<std::string>;

const ExtensionSet& videoSet() {
    static const ExtensionSet set{"mov", "mp4", "m4v", "mxf",  "avi", "mkv",   "webm",  "braw",  "r3d",
                                  "ari", "arx", "mts", "m2ts", "ts",  "dnxhr", "dnxhd", "prores"};
    return set;
}
const ExtensionSet& rawImageSet() {
    static const ExtensionSet set{"cr2", "cr3", "crw", "arw", "nef", "nrw", "raf", "orf",
                                  "rw2", "dng", "pef", "srw", "x3f", "iiq", "3fr"};
    return set;
}
const ExtensionSet& imageSet() {
    static const ExtensionSet set{"jpg", "jpeg", "png",  "heic", "heif", "tif", "tiff",
                                  "bmp", "gif",  "webp", "exr",  "dpx",  "cin"};
    return set;
}
const ExtensionSet& audioSet() {
    static const ExtensionSet set{"wav", "aif", "aiff", "mp3", "m4a", "aac", "flac", "ogg", "opus", "caf"};
    return set;
}
const ExtensionSet& sidecarSet() {
    static const ExtensionSet set{"xmp", "cdl", "quill", "json", "ale", "edl", "fcpxml", "drx"};
    return set;
}

// Every extension of the five sets with its kind: one lookup per file.
const std::unordered_map<std::string, MediaKind>& kindByExtension() {
    static const auto table = [] {
        std::unordered_map<std::string, MediaKind> t;
        const std::pair<const ExtensionSet*, MediaKind> order[] = {{&videoSet(), MediaKind::video},
                                                                   {&rawImageSet(), MediaKind::rawImage},
                                                                   {&imageSet(), MediaKind::image},
                                                                   {&audioSet(), MediaKind::audio},
                                                                   {&sidecarSet(), MediaKind::sidecar}};
        for (const auto& [set, kind] : order)
            for (const auto& ext : *set)
                t.emplace(ext, kind);
        return t;
    }();
    return table;
}

// The longest extension of any set; a longer one (after lower-casing) cannot match.
constexpr std::size_t kLongestExtension = 6;

} // namespace

const ExtensionSet& MediaClassifier::videoExt() {
    return videoSet();
}
const ExtensionSet& MediaClassifier::rawImageExt() {
    return rawImageSet();
}
const ExtensionSet& MediaClassifier::imageExt() {
    return imageSet();
}
const ExtensionSet& MediaClassifier::audioExt() {
    return audioSet();
}
const ExtensionSet& MediaClassifier::sidecarExt() {
    return sidecarSet();
}

MediaKind MediaClassifier::classifyExtension(std::string_view extension) {
    if (extension.empty()) return MediaKind::unknown;
    std::string lower;
    bool ascii = true;
    for (const char c : extension)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) {
        // Only ASCII letters can match; a long ASCII extension is not in any set.
        if (extension.size() > kLongestExtension) return MediaKind::unknown;
        lower.assign(extension);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else {
        // Full lower-casing can map a non-ASCII letter to ASCII (KELVIN SIGN to "k").
        lower = text::lowercased(extension);
    }
    const auto& table = kindByExtension();
    const auto hit = table.find(lower);
    return hit == table.end() ? MediaKind::unknown : hit->second;
}

MediaKind MediaClassifier::classifyFileName(std::string_view name) {
    if (name.starts_with("._")) return MediaKind::unknown;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return MediaKind::unknown;
    return classifyExtension(name.substr(dot + 1));
}

MediaKind MediaClassifier::classify(const std::filesystem::path& url) {
    std::string_view path = url.native();
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return classifyFileName(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace quillon::core
