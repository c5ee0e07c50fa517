#pragma once

#include <string_view>

namespace quillon::core {

class UserDefaults;

// Which sidecars are written beside the media, and which folder manifests into the open folder.
struct SidecarExportSettings {
    static constexpr std::string_view kEmitXMPKey = "Quillon.sidecar.emitXMP";
    static constexpr std::string_view kEmitQuillJSONKey = "Quillon.sidecar.emitQuillJSON";
    static constexpr std::string_view kEmitResolveCSVKey = "Quillon.sidecar.emitResolveCSV";
    static constexpr std::string_view kEmitFCPXMLKey = "Quillon.sidecar.emitFCPXML";
    static constexpr std::string_view kEmitALEKey = "Quillon.sidecar.emitALE";

    bool emitXMP = false;
    bool emitQuillJSON = true;
    bool emitResolveCSV = false;
    bool emitFCPXML = false;
    bool emitALE = false;

    // The switches as stored now; an absent or mistyped key reads as its default.
    static SidecarExportSettings read(const UserDefaults& defaults);
    bool operator==(const SidecarExportSettings&) const = default;
};

} // namespace quillon::core
