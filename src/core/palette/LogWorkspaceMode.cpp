#include "core/palette/LogWorkspaceMode.h"

#include "core/platform/UserDefaults.h"

namespace quillon::core {

std::string_view toString(LogWorkspaceMode mode) {
    return mode == LogWorkspaceMode::rename ? "rename" : "suggest";
}

std::optional<LogWorkspaceMode> logWorkspaceModeFromString(std::string_view raw) {
    if (raw == "suggest") return LogWorkspaceMode::suggest;
    if (raw == "rename") return LogWorkspaceMode::rename;
    return std::nullopt;
}

LogWorkspaceMode logWorkspaceModeFromPersisted(const std::optional<std::string>& stored) {
    return stored && *stored == "rename" ? LogWorkspaceMode::rename : LogWorkspaceMode::suggest;
}

LogWorkspaceMode loadLogWorkspaceMode(const UserDefaults& defaults) {
    return logWorkspaceModeFromPersisted(defaults.string(kLogWorkspaceModePersistenceKey));
}

void storeLogWorkspaceMode(UserDefaults& defaults, LogWorkspaceMode mode) {
    defaults.setString(kLogWorkspaceModePersistenceKey, toString(mode));
}

} // namespace quillon::core
