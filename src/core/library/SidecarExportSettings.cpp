#include "core/library/SidecarExportSettings.h"

#include "core/platform/UserDefaults.h"

namespace quillon::core {

SidecarExportSettings SidecarExportSettings::read(const UserDefaults& defaults) {
    const SidecarExportSettings fallback;
    return {defaults.boolOr(kEmitXMPKey, fallback.emitXMP), defaults.boolOr(kEmitQuillJSONKey, fallback.emitQuillJSON)};
}

} // namespace quillon::core
