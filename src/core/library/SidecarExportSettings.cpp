#include "core/library/SidecarExportSettings.h"

#include "core/platform/UserDefaults.h"

namespace quillon::core {

SidecarExportSettings SidecarExportSettings::read(const UserDefaults& defaults) {
    SidecarExportSettings settings;
    settings.emitXMP = defaults.boolOr(kEmitXMPKey, settings.emitXMP);
    settings.emitQuillJSON = defaults.boolOr(kEmitQuillJSONKey, settings.emitQuillJSON);
    settings.emitResolveCSV = defaults.boolOr(kEmitResolveCSVKey, settings.emitResolveCSV);
    settings.emitFCPXML = defaults.boolOr(kEmitFCPXMLKey, settings.emitFCPXML);
    settings.emitALE = defaults.boolOr(kEmitALEKey, settings.emitALE);
    return settings;
}

} // namespace quillon::core
