#pragma once

#include "core/palette/LogSelectorProfile.h"
#include "core/palette/ModifierLayer.h"

#include <string_view>

namespace quillon::core {

// The bare "i" and "o" keys: mark the pending segment's in and out points, unless the palette claims
// the key.
struct SegmentKeyFallback {
    enum class Action { markIn, markOut, none };

    static Action action(std::string_view token, ModifierLayer layer, const LogSelectorProfile& profile,
                         bool markerKeysEnabled);
    static Action monitorAction(std::string_view token, bool shiftPressed, bool taggingArmed,
                                const LogSelectorProfile& profile, bool markerKeysEnabled,
                                bool segmentEditorOpen);
};

} // namespace quillon::core
