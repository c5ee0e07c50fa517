#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quillon::sidecar {

// Where a media file's sidecars lie: all beside it, in its folder. Pure path arithmetic; nothing here
// touches the disk.
struct SidecarPaths {
    // The 20 lower-case still-image extensions whose XMP sidecar replaces the extension.
    static const std::set<std::string, std::less<>>& stillExtensions();

    // N + ".quill.json".
    static std::filesystem::path quillJSONURL(const std::filesystem::path& media);
    // Stills: the extension replaced by "xmp"; everything else: N + ".xmp".
    static std::filesystem::path xmpURL(const std::filesystem::path& media);
    // The extension replaced by "cdl".
    static std::filesystem::path cdlURL(const std::filesystem::path& media);
    // The extension replaced by "xmp" for every media kind.
    static std::filesystem::path legacyStrippedXMPURL(const std::filesystem::path& media);

    // N + ".v-" + short segment id + ".quill.json" beside the parent media; absent when the short id
    // or the parent's file name is not one plain name (empty, ".", "..", or holding "/" or NUL).
    static std::optional<std::filesystem::path> quillJSONURL(const std::filesystem::path& parentMedia,
                                                             std::string_view segmentID);
    // A virtual clip's id gives its own sidecar beside the media, named from its segment part (absent
    // when that cannot name a file);
    // any other id the media's sidecar.
    static std::optional<std::filesystem::path> quillJSONURLForAssetID(std::string_view assetID,
                                                                       const std::filesystem::path& media);
    // Absent for a virtual clip (it has no XMP sidecar); otherwise xmpURL(media).
    static std::optional<std::filesystem::path> xmpURLForAssetID(std::string_view assetID,
                                                                 const std::filesystem::path& media);
};

} // namespace quillon::sidecar
