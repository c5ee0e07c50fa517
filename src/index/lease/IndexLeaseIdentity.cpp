#include "index/lease/IndexLeaseIdentity.h"

#include "core/platform/AppPaths.h"
#include "core/platform/FileIO.h"
#include "core/common/Uuid.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <optional>
#include <string_view>

namespace quillon::index {
namespace {

std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> readTrimmed(const std::filesystem::path& file) {
    try {
        const auto bytes = core::readFileIfExists(file);
        if (!bytes) return std::nullopt;
        std::string text = trimmed(*bytes);
        if (text.empty()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The value of KEY=VALUE in an environment-style file, unquoted.
std::optional<std::string> machineInfoValue(std::string_view content, std::string_view key) {
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t end = content.find('\n', at);
        if (end == std::string_view::npos) end = content.size();
        const std::string line = trimmed(content.substr(at, end - at));
        at = end + 1;
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=')
            continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            const char quote = value.front();
            std::string out;
            for (std::size_t i = 1; i + 1 < value.size(); ++i) {
                if (quote == '"' && value[i] == '\\' && i + 2 < value.size()) ++i;
                out.push_back(value[i]);
            }
            value = out;
        }
        value = trimmed(value);
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

} // namespace

std::filesystem::path IndexLeaseIdentity::defaultHostIDStore() {
    return core::AppPaths::applicationSupport() / "host-id";
}

std::string IndexLeaseIdentity::persistentHostID(const std::filesystem::path& store) {
    if (auto existing = readTrimmed(store)) return *existing;
    const std::string made = core::Uuid::random().toString();
    std::error_code ec;
    std::filesystem::create_directories(store.parent_path(), ec);
    try {
        core::atomicWriteFile(store, made);
    } catch (const std::exception&) {
        // This process keeps the id it made; a later process makes another.
    }
    if (auto stored = readTrimmed(store)) return *stored;
    return made;
}

std::string IndexLeaseIdentity::computerName() {
    try {
        if (const auto info = core::readFileIfExists("/etc/machine-info"))
            if (auto pretty = machineInfoValue(*info, "PRETTY_HOSTNAME")) return *pretty;
    } catch (const std::exception&) {
    }
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (::gethostname(name.data(), name.size() - 1) == 0) return std::string(name.data());
    return {};
}

IndexLeaseIdentity IndexLeaseIdentity::current() {
    return IndexLeaseIdentity{persistentHostID(defaultHostIDStore()), computerName(),
                              static_cast<std::int32_t>(::getpid())};
}

} // namespace quillon::index
