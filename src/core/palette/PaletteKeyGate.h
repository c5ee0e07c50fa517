#pragma once

#include "core/palette/ModifierLayer.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Whether a key press may stamp a palette binding, and the reason when it may not.
struct PaletteKeyGate {
    enum class Refusal {
        textFieldFocused,
        markerEditorOpen,
        segmentEditorOpen,
        commandLayerReserved,
        noCaptureSurface,
        unmappableKey,
        noBindingInProfile,
    };

    static constexpr std::array<Refusal, 7> allRefusals{
        Refusal::textFieldFocused,     Refusal::markerEditorOpen, Refusal::segmentEditorOpen,
        Refusal::commandLayerReserved, Refusal::noCaptureSurface, Refusal::unmappableKey,
        Refusal::noBindingInProfile};

    // `refusal` absent means fire.
    struct Decision {
        std::optional<Refusal> refusal;

        static Decision fire() { return {}; }
        static Decision refuse(Refusal reason) { return {reason}; }
        bool isFire() const { return !refusal.has_value(); }

        bool operator==(const Decision&) const = default;
    };

    struct Inputs {
        std::optional<std::string> token; // the binding token of the key, absent when it has none
        ModifierLayer layer = ModifierLayer::base;
        bool captureSurfacePresent = false; // a clip is open to log to
        bool firstResponderIsText = false;  // a text view holds keyboard focus
        bool markerEditorOpen = false;
        bool segmentEditorOpen = false;
        bool codeEntryActive = false;   // a code is being typed on a code layer
        bool profileBindsToken = false; // the active profile binds the token on this layer
    };

    static Decision decide(const Inputs& in);

    // The layer's glyphs and the key's name ("⇧A", "⌘⇧Space", "Num7", "key" for no token).
    static std::string keyLabel(const std::optional<std::string>& token, ModifierLayer layer);
};

// The persisted raw value ("textFieldFocused", ...).
std::string_view toString(PaletteKeyGate::Refusal refusal);
std::optional<PaletteKeyGate::Refusal> paletteKeyRefusalFromString(std::string_view raw);
// "a marker editor is open", ...
std::string_view explanation(PaletteKeyGate::Refusal refusal);
// Refusals that are shown on screen as well as logged.
bool isUserVisible(PaletteKeyGate::Refusal refusal);

// Encoded as the raw value; decoding any other string throws DecodingError.
void to_json(nlohmann::json& j, PaletteKeyGate::Refusal refusal);
void from_json(const nlohmann::json& j, PaletteKeyGate::Refusal& refusal);

} // namespace quillon::core
