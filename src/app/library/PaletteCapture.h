#pragma once

#include "core/palette/ModifierLayer.h"

#include <string>

class QWindow;

namespace quillon::app {

// The surface that receives palette keys while logging is armed.
class PaletteCapture {
public:
    virtual ~PaletteCapture() = default;

    // The window hosting the capture; none when it has gone.
    virtual QWindow* hostWindow() const = 0;
    // A code is being typed on a code layer.
    virtual bool hasCodeEntry() const = 0;
    // `qtKey` is the Qt key; true when the key was consumed, false at once on the command layer.
    virtual bool handleKeyDown(int qtKey, const std::string& chars, core::ModifierLayer layer) = 0;
};

} // namespace quillon::app
