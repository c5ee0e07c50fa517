#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

class UserDefaults;

// The two modes of the logging workspace.
enum class LogWorkspaceMode {
    suggest, // "suggest", the default
    rename,  // "rename"
};

inline constexpr std::array<LogWorkspaceMode, 2> kAllLogWorkspaceModes{LogWorkspaceMode::suggest,
                                                                       LogWorkspaceMode::rename};

// The user-defaults key under which the mode's raw value is stored.
inline constexpr std::string_view kLogWorkspaceModePersistenceKey = "logRename.mode";

std::string_view toString(LogWorkspaceMode mode);
// Exactly the raw values.
std::optional<LogWorkspaceMode> logWorkspaceModeFromString(std::string_view raw);
// Never fails: exactly "rename" gives rename, anything else (or nothing) suggest.
LogWorkspaceMode logWorkspaceModeFromPersisted(const std::optional<std::string>& stored);

// The stored mode, read and written under kLogWorkspaceModePersistenceKey.
LogWorkspaceMode loadLogWorkspaceMode(const UserDefaults& defaults);
void storeLogWorkspaceMode(UserDefaults& defaults, LogWorkspaceMode mode);

} // namespace quillon::core
