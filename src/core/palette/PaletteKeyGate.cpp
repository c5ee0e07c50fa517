#include "core/palette/PaletteKeyGate.h"

#include "core/common/DecodingError.h"
#include "core/common/Text.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

PaletteKeyGate::Decision PaletteKeyGate::decide(const Inputs& in) {
    if (in.firstResponderIsText) return Decision::refuse(Refusal::textFieldFocused);
    if (in.markerEditorOpen) return Decision::refuse(Refusal::markerEditorOpen);
    if (in.segmentEditorOpen) return Decision::refuse(Refusal::segmentEditorOpen);
    if (in.layer == ModifierLayer::command) return Decision::refuse(Refusal::commandLayerReserved);
    if (!in.captureSurfacePresent) return Decision::refuse(Refusal::noCaptureSurface);
    if (in.codeEntryActive) return Decision::fire(); // the key feeds the code entry
    if (!in.token) return Decision::refuse(Refusal::unmappableKey);
    return in.profileBindsToken ? Decision::fire() : Decision::refuse(Refusal::noBindingInProfile);
}

std::string PaletteKeyGate::keyLabel(const std::optional<std::string>& token, ModifierLayer layer) {
    std::string label(glyphs(layer));
    if (!token || token->empty()) {
        label += "key";
    } else if (*token == "space") {
        label += "Space";
    } else if (token->rfind("num", 0) == 0 && text::graphemeCount(*token) == 4) {
        label += "Num" + token->substr(3);
    } else {
        label += text::uppercased(*token);
    }
    return label;
}

std::string_view toString(PaletteKeyGate::Refusal refusal) {
    using R = PaletteKeyGate::Refusal;
    switch (refusal) {
    case R::textFieldFocused:
        return "textFieldFocused";
    case R::markerEditorOpen:
        return "markerEditorOpen";
    case R::segmentEditorOpen:
        return "segmentEditorOpen";
    case R::commandLayerReserved:
        return "commandLayerReserved";
    case R::noCaptureSurface:
        return "noCaptureSurface";
    case R::unmappableKey:
        return "unmappableKey";
    case R::noBindingInProfile:
        return "noBindingInProfile";
    }
    return "unmappableKey";
}

std::optional<PaletteKeyGate::Refusal> paletteKeyRefusalFromString(std::string_view raw) {
    for (PaletteKeyGate::Refusal r : PaletteKeyGate::allRefusals)
        if (toString(r) == raw) return r;
    return std::nullopt;
}

std::string_view explanation(PaletteKeyGate::Refusal refusal) {
    using R = PaletteKeyGate::Refusal;
    switch (refusal) {
    case R::textFieldFocused:
        return "a text field has keyboard focus";
    case R::markerEditorOpen:
        return "a marker editor is open";
    case R::segmentEditorOpen:
        return "a segment editor is open";
    case R::commandLayerReserved:
        return "\u2318 is reserved for menu commands";
    case R::noCaptureSurface:
        return "no clip is open to log to";
    case R::unmappableKey:
        return "that key can't carry a palette binding";
    case R::noBindingInProfile:
        return "no binding for that key in this palette";
    }
    return "";
}

bool isUserVisible(PaletteKeyGate::Refusal refusal) {
    using R = PaletteKeyGate::Refusal;
    return refusal == R::markerEditorOpen || refusal == R::segmentEditorOpen ||
           refusal == R::noBindingInProfile;
}

void to_json(nlohmann::json& j, PaletteKeyGate::Refusal refusal) {
    j = std::string(toString(refusal));
}

void from_json(const nlohmann::json& j, PaletteKeyGate::Refusal& refusal) {
    if (!j.is_string()) throw DecodingError::dataCorrupted("palette key refusal is not a string");
    const auto raw = j.get<std::string>();
    auto parsed = paletteKeyRefusalFromString(raw);
    if (!parsed) throw DecodingError::dataCorrupted("not a palette key refusal: " + raw);
    refusal = *parsed;
}

} // namespace quillon::core
