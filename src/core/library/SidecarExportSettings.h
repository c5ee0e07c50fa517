#pragma once

#include <string_view>

namespace quillon::core {

class UserDefaults;

// Whether the XMP and the JSON sidecar are written beside the media.
struct SidecarExportSettings {
    static constexpr std::string_view kEmitXMPKey = "Quillon.sidecar.emitXMP";
    static constexpr std::string_view kEmitQuillJSONKey = "Quillon.sidecar.emitQuillJSON";

    bool emitXMP = false;
    bool emitQuillJSON = true;

    // The switches as stored now; an absent or mistyped key reads as its default.
    static SidecarExportSettings read(const UserDefaults& defaults);
    bool operator==(const SidecarExportSettings&) const = default;
};

} // namespace quillon::core
