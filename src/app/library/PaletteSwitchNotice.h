#pragma once

#include "core/common/Uuid.h"

#include <string>

namespace quillon::app {

// The user picked a logging profile while the active project's palette keeps driving logging: the
// palette-owning project's name and its palette's name and id. A fresh `id` for every notice.
struct PaletteSwitchNotice {
    core::Uuid id;
    std::string projectName;
    std::string paletteName;
    std::string paletteID;
    bool operator==(const PaletteSwitchNotice&) const = default;
};

} // namespace quillon::app
