#include "core/palette/PaletteKeyJournal.h"

namespace quillon::core {

namespace {

constexpr std::string_view kDash = " \u2014 ";

bool isQuiet(PaletteKeyGate::Refusal r) {
    using R = PaletteKeyGate::Refusal;
    return r == R::textFieldFocused || r == R::commandLayerReserved || r == R::noCaptureSurface ||
           r == R::unmappableKey;
}

} // namespace

PaletteKeyJournal::Emission PaletteKeyJournal::record(std::string_view key,
                                                      const PaletteKeyGate::Decision& decision) {
    if (decision.isFire()) {
        lastRefusal_.reset();
        return Emission::silent();
    }
    const PaletteKeyGate::Refusal r = *decision.refusal;
    const std::optional<PaletteKeyGate::Refusal> previous = lastRefusal_;
    lastRefusal_ = r;
    if (isQuiet(r) && previous == r) return Emission::silent();

    std::string breadcrumb = "palette key ";
    breadcrumb.append(key).append(kDash).append("no stamp: ").append(explanation(r));
    breadcrumb.append(" [").append(toString(r)).append("]");
    if (isQuiet(r)) return Emission{std::nullopt, std::move(breadcrumb)};

    std::string flash(key);
    flash.append(kDash).append(explanation(r));
    return Emission{std::move(flash), std::move(breadcrumb)};
}

} // namespace quillon::core
