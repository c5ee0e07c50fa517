#include "core/timeline/SegmentInteraction.h"

namespace quillon::core {

namespace {

SegmentKeyFallback::Action forToken(std::string_view token) {
    if (token == "i") return SegmentKeyFallback::Action::markIn;
    if (token == "o") return SegmentKeyFallback::Action::markOut;
    return SegmentKeyFallback::Action::none;
}

} // namespace

SegmentKeyFallback::Action SegmentKeyFallback::action(std::string_view token, ModifierLayer layer,
                                                      const LogSelectorProfile& profile,
                                                      bool markerKeysEnabled) {
    if (!markerKeysEnabled || layer != ModifierLayer::base) return Action::none;
    const Action result = forToken(token);
    if (result == Action::none || profile.binding(ModifierLayer::base, token)) return Action::none;
    return result;
}

SegmentKeyFallback::Action SegmentKeyFallback::monitorAction(std::string_view token, bool shiftPressed,
                                                             bool taggingArmed,
                                                             const LogSelectorProfile& profile,
                                                             bool markerKeysEnabled, bool segmentEditorOpen) {
    if (segmentEditorOpen || !markerKeysEnabled || shiftPressed) return Action::none;
    const Action result = forToken(token);
    if (result != Action::none && taggingArmed && profile.binding(ModifierLayer::base, token))
        return Action::none;
    return result;
}

} // namespace quillon::core
