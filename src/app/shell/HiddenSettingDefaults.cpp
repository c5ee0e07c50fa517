#include "app/shell/HiddenSettingDefaults.h"

#include "core/platform/UserDefaults.h"

namespace quillon::app {

void HiddenSettingDefaults::reclaimKeyboardKillSwitches(core::UserDefaults& defaults) {
    constexpr const char* kFlag = "Quillon.keyboardKillSwitchReclaim.v1";
    if (defaults.boolean(kFlag) == true) return;
    defaults.setBool(kFlag, true);
    for (const char* key : {"Quillon.seekKeysEnabled", "Quillon.cullKeysEnabled", "Quillon.markerKeysEnabled"}) {
        if (defaults.boolean(key) == false) defaults.remove(key);
    }
}

void HiddenSettingDefaults::retireJerseyDetectionMode(core::UserDefaults& defaults) {
    constexpr const char* kFlag = "Quillon.jerseyRetirement.v1";
    if (defaults.boolean(kFlag) == true) return;
    defaults.setBool(kFlag, true);
    defaults.remove("Quillon.jerseyDetectionMode");
}

} // namespace quillon::app
