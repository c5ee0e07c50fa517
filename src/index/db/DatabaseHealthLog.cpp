#include "index/db/DatabaseHealthLog.h"

#include "core/platform/AppPaths.h"
#include "core/platform/FileIO.h"
#include "core/common/Json.h"
#include "core/common/Log.h"
#include "core/time/IsoDate.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace quillon::index {

DatabaseHealthLog& DatabaseHealthLog::shared() {
    static DatabaseHealthLog instance;
    return instance;
}

std::filesystem::path DatabaseHealthLog::logFileURL() const {
    std::lock_guard guard(lock_);
    const std::filesystem::path folder =
        overrideDirectory_ ? *overrideDirectory_ : core::AppPaths::applicationSupport();
    return folder / kFileName;
}

void DatabaseHealthLog::setDirectoryOverride(std::optional<std::filesystem::path> directory) {
    std::lock_guard guard(lock_);
    overrideDirectory_ = std::move(directory);
}

std::string DatabaseHealthLog::encodeLine(const Event& event) {
    nlohmann::json j = {{"at", core::formatIsoDate(event.at)}, {"event", event.event},
                        {"dbPath", event.dbPath},           {"code", event.code},
                        {"detail", event.detail},           {"context", event.context}};
    return core::json::encode(j) + "\n";
}

std::optional<DatabaseHealthLog::Event> DatabaseHealthLog::decodeLine(std::string_view line) {
    const auto parsed = core::json::parse(line);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& j = *parsed;
    for (const char* key : {"at", "event", "dbPath", "detail", "context"})
        if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
    if (!j.contains("code") || !j["code"].is_number_integer()) return std::nullopt;
    const auto code = j["code"].get<std::int64_t>();
    if (code < std::numeric_limits<std::int32_t>::min() || code > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    const auto at = core::parseIsoDateTime(j["at"].get<std::string>(), true);
    if (!at) return std::nullopt;
    return Event{*at,
                 j["event"].get<std::string>(),
                 j["dbPath"].get<std::string>(),
                 static_cast<std::int32_t>(code),
                 j["detail"].get<std::string>(),
                 j["context"].get<std::string>()};
}

void DatabaseHealthLog::record(std::string_view event, std::string_view dbPath, std::int32_t code,
                               std::string_view detail, std::string_view context) {
    const Event entry{std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()),
                      std::string(event),
                      std::string(dbPath),
                      code,
                      std::string(detail),
                      std::string(context)};
    core::log::warning("[DatabaseHealth] {} rc={} db={} context={}: {}", event, code, dbPath, context,
                       detail);
    const std::filesystem::path file = logFileURL();
    std::lock_guard guard(lock_);
    try {
        const std::string line = encodeLine(entry);
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) throw std::filesystem::filesystem_error("create folder", file.parent_path(), ec);
        if (std::filesystem::exists(file, ec))
            core::appendToFile(file, line);
        else
            core::atomicWriteFile(file, line);
    } catch (const std::exception& error) {
        core::log::error("[DatabaseHealth] could not persist event: {}", error.what());
    }
}

std::vector<DatabaseHealthLog::Event> DatabaseHealthLog::events() const {
    std::vector<Event> out;
    std::optional<std::string> bytes;
    try {
        bytes = core::readFileIfExists(logFileURL());
    } catch (const std::exception&) {
        return out;
    }
    if (!bytes) return out;
    std::string_view rest(*bytes);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty()) continue;
        if (auto event = decodeLine(line)) out.push_back(std::move(*event));
    }
    return out;
}

} // namespace quillon::index
