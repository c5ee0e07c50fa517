#include "core/platform/AccessStore.h"

#include "core/concurrency/BlockingWorkPool.h"
#include "core/concurrency/Deadline.h"
#include "core/common/Json.h"
#include "core/common/Log.h"
#include "core/common/Text.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/VolumeLocator.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>

namespace quillon::core {

namespace {

using Json = nlohmann::json;

// A stored grant: {"path": "<folder>", "volume": "<volume identity>"}. A path that is not valid UTF-8
// is kept byte for byte as "pathBytes" (hexadecimal) instead.
std::optional<std::string> rawStoredPath(const Json& bookmark) {
    if (!bookmark.is_object()) return std::nullopt;
    if (auto it = bookmark.find("path"); it != bookmark.end() && it->is_string()) {
        std::string path = it->get<std::string>();
        if (!path.empty()) return path;
        return std::nullopt;
    }
    if (auto it = bookmark.find("pathBytes"); it != bookmark.end() && it->is_string()) {
        const std::string& hex = it->get_ref<const std::string&>();
        if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
        std::string bytes;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            int value = 0;
            for (char c : hex.substr(i, 2)) {
                value <<= 4;
                if (c >= '0' && c <= '9')
                    value |= c - '0';
                else if (c >= 'a' && c <= 'f')
                    value |= c - 'a' + 10;
                else
                    return std::nullopt;
            }
            bytes.push_back(static_cast<char>(value));
        }
        return bytes;
    }
    return std::nullopt;
}

std::optional<std::string> storedPath(const Json& bookmark) {
    auto raw = rawStoredPath(bookmark);
    if (!raw) return std::nullopt;
    return AccessStore::canonicalPath(*raw);
}

std::optional<std::string> volumeIdentity(const std::filesystem::path& folder) {
    auto volume = VolumeLocator::shared().volumeFor(folder);
    if (!volume) return std::nullopt;
    return volume->identity();
}

Json bookmarkFor(const std::filesystem::path& folder) {
    Json bookmark = Json::object();
    const std::string& path = folder.native();
    if (text::isValidUtf8(path)) {
        bookmark["path"] = path;
    } else {
        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : path) {
            hex.push_back(digits[c >> 4]);
            hex.push_back(digits[c & 0xF]);
        }
        bookmark["pathBytes"] = hex;
    }
    if (auto identity = volumeIdentity(folder)) bookmark["volume"] = *identity;
    return bookmark;
}

struct Probe {
    bool exists = false;
    bool listable = false;
};

Probe probe(const std::filesystem::path& folder) {
    struct stat st {};
    Probe result;
    if (::stat(folder.c_str(), &st) != 0) return result;
    result.exists = true;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        result.listable = true;
        ::close(fd);
    }
    return result;
}

struct Resolution {
    bool resolved = false;
    std::filesystem::path url;
    bool granted = false;
    std::optional<Json> fresh; // a new grant when the stored one names another volume
};

// One stored grant: does its folder still exist, can it be listed, is its volume identity current.
Resolution resolveAndAccess(const Json& bookmark) {
    Resolution result;
    auto path = rawStoredPath(bookmark);
    if (!path) return result;
    const Probe p = probe(*path);
    if (!p.exists) return result;
    result.resolved = true;
    result.url = *path;
    result.granted = p.listable;
    std::optional<std::string> stored;
    if (auto it = bookmark.find("volume"); it != bookmark.end() && it->is_string())
        stored = it->get<std::string>();
    if (stored != volumeIdentity(result.url)) result.fresh = bookmarkFor(result.url);
    return result;
}

std::vector<Json> readList(const UserDefaults& defaults, const std::string& key) {
    auto text = defaults.jsonText(key);
    if (!text) return {};
    auto value = json::parse(*text);
    if (!value || !value->is_array()) return {};
    std::vector<Json> list;
    for (const Json& element : *value) {
        if (!element.is_object()) return {}; // not a list of grants: read as none
        list.push_back(element);
    }
    return list;
}

void saveList(UserDefaults& defaults, const std::string& key, const std::vector<Json>& list) {
    if (list.empty()) {
        defaults.remove(key);
        return;
    }
    defaults.setJsonText(key, json::encode(Json(list)));
}

// Index in `list` of the occurrence-th element equal to `bookmark` (0 = the first).
std::optional<std::size_t> locate(const std::vector<Json>& list, const Json& bookmark,
                                  std::size_t occurrence) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] != bookmark) continue;
        if (occurrence == 0) return i;
        --occurrence;
    }
    return std::nullopt;
}

} // namespace

AccessStore::AccessStore(UserDefaults& defaults, std::string key)
    : defaults_(defaults), key_(std::move(key)) {}

std::string AccessStore::canonicalPath(const std::filesystem::path& path) {
    const std::string& s = path.native();
    for (std::string_view prefix : {"/private/var/", "/private/tmp/", "/private/etc/"})
        if (s.starts_with(prefix)) return s.substr(8);
    return s;
}

std::filesystem::path AccessStore::standardized(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path p = path;
    if (p.empty())
        p = std::filesystem::current_path(ec);
    else if (!p.is_absolute())
        p = std::filesystem::absolute(p, ec);
    if (ec) p = path;
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
}

std::filesystem::path AccessStore::add(const std::filesystem::path& folder) {
    const std::filesystem::path target = standardized(folder);
    // The check may meet a drive that does not answer: a folder that could not be checked in time is
    // still granted (its volume is slow, not gone), but its access is not recorded as started.
    const std::optional<Probe> checked =
        Deadline::bounded(kGrantCheckSeconds, [target] { return probe(target); });
    const bool bookmarkable = !checked || checked->exists;
    const bool listable = checked && checked->listable;
    if (bookmarkable) {
        const Json bookmark = bookmarkFor(target);
        const std::string canonical = canonicalPath(target);
        std::lock_guard lock(listMutex_);
        std::vector<Json> list = readList(defaults_, key_);
        std::erase_if(list, [&](const Json& b) { return storedPath(b) == canonical; });
        list.push_back(bookmark);
        saveList(defaults_, key_, list);
    }
    if (listable) {
        std::lock_guard lock(accessMutex_);
        accessing_.insert(target);
    }
    return target;
}

void AccessStore::remove(const std::filesystem::path& folder) {
    const std::filesystem::path target = standardized(folder);
    const std::string canonical = canonicalPath(target);
    {
        std::lock_guard lock(listMutex_);
        std::vector<Json> list = readList(defaults_, key_);
        const std::size_t before = list.size();
        std::erase_if(list, [&](const Json& b) { return storedPath(b) == canonical; });
        if (list.size() != before) saveList(defaults_, key_, list);
    }
    std::lock_guard lock(accessMutex_);
    accessing_.erase(target);
}

void AccessStore::removeAll() {
    {
        std::lock_guard lock(listMutex_);
        saveList(defaults_, key_, {});
    }
    std::lock_guard lock(accessMutex_);
    accessing_.clear();
}

std::vector<std::filesystem::path> AccessStore::migrateLegacyPins(const std::vector<std::string>& paths) {
    std::vector<std::filesystem::path> out;
    out.reserve(paths.size());
    for (const std::string& path : paths)
        out.push_back(add(path));
    return out;
}

std::vector<std::filesystem::path> AccessStore::migrateLegacyPinsFromDefaults(std::string_view legacyKey) {
    if (!defaults_.contains(legacyKey)) return {};
    // A value of another shape holds no paths; the key is deleted all the same.
    const std::vector<std::string> paths =
        defaults_.stringArray(legacyKey).value_or(std::vector<std::string>{});
    auto migrated = migrateLegacyPins(paths);
    defaults_.remove(legacyKey);
    log::info("[access] migrated {} pinned folder(s) from {}", migrated.size(), legacyKey);
    return migrated;
}

std::vector<std::filesystem::path> AccessStore::resolveGrantedBounded(double perItemSeconds,
                                                                      bool dropUnresolvable) {
    std::vector<Json> stored;
    {
        std::lock_guard lock(listMutex_);
        stored = readList(defaults_, key_);
    }
    if (stored.empty()) return {};
    log::info("[access] resolving {} grant(s) under {}", stored.size(), key_);

    const auto results =
        BlockingWorkPool::bookmarkResolve().map(stored, [perItemSeconds](const Json& bookmark) {
            return Deadline::bounded(perItemSeconds, [bookmark] { return resolveAndAccess(bookmark); });
        });

    // Apply the outcome to the list as it is now, so grants added or removed meanwhile survive: a
    // grant that is no longer stored is neither refreshed nor returned, and nothing is put back.
    std::vector<std::filesystem::path> urls;
    std::vector<std::filesystem::path> granted;
    {
        std::lock_guard lock(listMutex_);
        std::vector<Json> current = readList(defaults_, key_);
        // Where each grant that was resolved sits now (found before anything is replaced).
        std::vector<std::optional<std::size_t>> positions(stored.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            std::size_t occurrence = 0;
            for (std::size_t j = 0; j < i; ++j)
                if (stored[j] == stored[i]) ++occurrence;
            positions[i] = locate(current, stored[i], occurrence);
        }
        std::vector<bool> dropped(current.size(), false);
        bool changed = false;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const auto& result = results[i];
            if (!result) continue; // ran out of time: kept as it is
            const auto at = positions[i];
            if (!result->resolved) {
                if (dropUnresolvable && at) {
                    dropped[*at] = true;
                    changed = true;
                }
                continue;
            }
            if (!at) {
                // Replaced meanwhile by a new grant of the same folder: still granted, so returned.
                const auto canonical = canonicalPath(result->url);
                if (std::none_of(current.begin(), current.end(),
                                 [&](const Json& b) { return storedPath(b) == canonical; }))
                    continue;
            } else if (result->fresh) {
                current[*at] = *result->fresh;
                changed = true;
            }
            if (result->granted) granted.push_back(result->url);
            urls.push_back(result->url);
        }
        if (changed) {
            std::vector<Json> kept;
            for (std::size_t i = 0; i < current.size(); ++i)
                if (!dropped[i]) kept.push_back(std::move(current[i]));
            saveList(defaults_, key_, kept);
        }
    }
    std::lock_guard lock(accessMutex_);
    accessing_.insert(granted.begin(), granted.end());
    return urls;
}

std::set<std::filesystem::path> AccessStore::accessing() const {
    std::lock_guard lock(accessMutex_);
    return accessing_;
}

} // namespace quillon::core
