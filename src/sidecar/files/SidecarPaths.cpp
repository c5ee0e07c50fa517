#include "sidecar/files/SidecarPaths.h"

#include "core/common/Text.h"
#include "identity/VirtualClipID.h"

namespace quillon::sidecar {

namespace {

// The position of the dot that starts the extension, or npos when the name has none (no dot, or
// only a leading or trailing one).
std::size_t extensionDot(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
    return dot;
}

std::filesystem::path replacingExtension(const std::filesystem::path& media, std::string_view extension) {
    const std::string name = media.filename().string();
    const std::size_t dot = extensionDot(name);
    std::string out = dot == std::string::npos ? name : name.substr(0, dot);
    out.append(".").append(extension);
    return media.parent_path() / out;
}

std::filesystem::path appending(const std::filesystem::path& media, std::string_view suffix) {
    return media.parent_path() / (media.filename().string() + std::string(suffix));
}

} // namespace

const std::set<std::string, std::less<>>& SidecarPaths::stillExtensions() {
    static const std::set<std::string, std::less<>> extensions{
        "jpg", "jpeg", "png", "tif", "tiff", "heic", "heif", "cr2", "cr3", "nef",
        "nrw", "arw",  "raf", "rw2", "dng",  "raw",  "orf",  "pef", "srw", "x3f"};
    return extensions;
}

std::filesystem::path SidecarPaths::quillJSONURL(const std::filesystem::path& media) {
    return appending(media, ".quill.json");
}

std::filesystem::path SidecarPaths::xmpURL(const std::filesystem::path& media) {
    const std::string name = media.filename().string();
    const std::size_t dot = extensionDot(name);
    if (dot != std::string::npos && stillExtensions().contains(core::text::lowercased(name.substr(dot + 1))))
        return replacingExtension(media, "xmp");
    return appending(media, ".xmp");
}

std::filesystem::path SidecarPaths::cdlURL(const std::filesystem::path& media) {
    return replacingExtension(media, "cdl");
}

std::filesystem::path SidecarPaths::legacyStrippedXMPURL(const std::filesystem::path& media) {
    return replacingExtension(media, "xmp");
}

std::optional<std::filesystem::path> SidecarPaths::quillJSONURL(const std::filesystem::path& parentMedia,
                                                                std::string_view segmentID) {
    const auto name = identity::VirtualClipID::sidecarFilename(parentMedia.filename().string(), segmentID);
    if (!name) return std::nullopt;
    return parentMedia.parent_path() / *name;
}

std::optional<std::filesystem::path>
SidecarPaths::quillJSONURLForAssetID(std::string_view assetID, const std::filesystem::path& media) {
    if (const auto segment = identity::VirtualClipID::shortSegmentID(assetID))
        return quillJSONURL(media, *segment);
    return quillJSONURL(media);
}

std::optional<std::filesystem::path> SidecarPaths::xmpURLForAssetID(std::string_view assetID,
                                                                    const std::filesystem::path& media) {
    if (identity::VirtualClipID::isVirtual(assetID)) return std::nullopt;
    return xmpURL(media);
}

} // namespace quillon::sidecar
