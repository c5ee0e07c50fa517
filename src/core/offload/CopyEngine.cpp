#include "core/offload/CopyEngine.h"

namespace quillon::core {

std::string_view toString(CopyEngine::VerifyMode mode) {
    switch (mode) {
    case CopyEngine::VerifyMode::sizeOnly:
        return "sizeOnly";
    case CopyEngine::VerifyMode::destination:
        return "destination";
    case CopyEngine::VerifyMode::sourceAndDestination:
        return "sourceAndDestination";
    }
    return "sourceAndDestination";
}

std::optional<CopyEngine::VerifyMode> verifyModeFromString(std::string_view text) {
    for (auto mode : {CopyEngine::VerifyMode::sizeOnly, CopyEngine::VerifyMode::destination,
                      CopyEngine::VerifyMode::sourceAndDestination}) {
        if (toString(mode) == text) return mode;
    }
    return std::nullopt;
}

} // namespace quillon::core
