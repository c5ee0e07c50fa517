#pragma once

namespace quillon::core {
class UserDefaults;
}

namespace quillon::app {

// One-time repairs of stored settings, run before the library model reads them.
struct HiddenSettingDefaults {
    // Once per settings store: removes a stored false (a Boolean) under the seek, cull and marker key
    // switches, so they read their default, on. Other values stay.
    static void reclaimKeyboardKillSwitches(core::UserDefaults& defaults);
    // Once per settings store: forgets the retired jersey-detection mode.
    static void retireJerseyDetectionMode(core::UserDefaults& defaults);
};

} // namespace quillon::app
