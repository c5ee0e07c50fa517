#pragma once

#include <optional>
#include <string_view>

namespace quillon::core {

// The offload copy engine. For now only its verification choices, which the library model keeps as a
// preference.
struct CopyEngine {
    // What a copy is checked against once written.
    enum class VerifyMode { sizeOnly, destination, sourceAndDestination };
};

// The case name, which is the stored form.
std::string_view toString(CopyEngine::VerifyMode mode);
std::optional<CopyEngine::VerifyMode> verifyModeFromString(std::string_view text);

} // namespace quillon::core
