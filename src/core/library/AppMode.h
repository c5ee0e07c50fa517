#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// The modes of the main window. A new window opens in `browser`; the mode is not stored.
enum class AppMode { browser, reel, rename, ingest, duplicates };

// In declaration order, the order of the mode switcher.
inline constexpr std::array<AppMode, 5> allAppModes{AppMode::browser, AppMode::reel, AppMode::rename,
                                                     AppMode::ingest, AppMode::duplicates};

// "browser", "reel", "rename", "ingest" or "duplicates": the form the breadcrumb journal carries.
std::string_view toString(AppMode mode);
// The raw value's mode; none for any other text.
std::optional<AppMode> appModeFromString(std::string_view text);

} // namespace quillon::core
