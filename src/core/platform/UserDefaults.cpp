#include "core/platform/UserDefaults.h"

#include "core/platform/AppPaths.h"
#include "core/platform/FileIO.h"
#include "core/common/Json.h"
#include "core/common/Log.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace quillon::core {

struct UserDefaults::State {
    nlohmann::json values = nlohmann::json::object();
    std::uint64_t version = 0; // bumped by every change
    bool toFile = false;       // changes are written to file_
    bool writeFailed = false;  // the latest change is not in the file
    std::optional<LoadProblem> problem;
    std::uint64_t writtenVersion = 0; // guarded by writeMutex_
};

namespace {

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return std::string(buffer, n);
}

// Renames an unusable file beside itself, never over another file. Empty when it cannot be renamed;
// `error` then says why.
std::filesystem::path setAside(const std::filesystem::path& file, std::string& error) {
    const std::string stem = file.filename().string() + ".corrupt-" + timeStamp();
    for (int n = 1; n <= 1000; ++n) {
        const std::filesystem::path candidate =
            file.parent_path() / (n == 1 ? stem : stem + "-" + std::to_string(n));
        try {
            moveNoReplace(file, candidate);
            return candidate;
        } catch (const FileError& e) {
            if (e.errorNumber() == EEXIST) continue;
            error = e.what();
            return {};
        }
    }
    error = "every set-aside name is taken";
    return {};
}

} // namespace

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), state_(std::make_unique<State>()) {
    if (file_.empty()) return;
    state_->toFile = true;

    std::string reason;
    try {
        std::optional<std::string> text = readFileIfExists(file_);
        if (!text) return; // no file yet: an empty store
        std::string parseError;
        std::optional<nlohmann::json> parsed = json::parse(*text, json::kDefaultMaxDepth, &parseError);
        if (!parsed) {
            reason = "not JSON: " + parseError;
        } else if (!parsed->is_object()) {
            reason = "not a JSON object";
        } else {
            state_->values = std::move(*parsed);
            return;
        }
    } catch (const FileError& e) {
        reason = std::string("unreadable: ") + e.what();
    }

    // Never emptied or overwritten: the file is moved aside, or left alone and the store kept in memory.
    std::string renameError;
    LoadProblem problem{file_, setAside(file_, renameError), reason};
    if (!problem.setAsideAs.empty()) {
        log::error("[defaults] {} could not be used ({}); set aside as {}", file_.string(), reason,
                   problem.setAsideAs.string());
    } else {
        state_->toFile = false;
        log::error(
            "[defaults] {} could not be used ({}) nor set aside ({}); settings stay in memory only and the "
            "file is left as it is",
            file_.string(), reason, renameError);
    }
    state_->problem = std::move(problem);
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    static const std::unique_ptr<UserDefaults> instance = openFile(AppPaths::config() / "defaults.json");
    return *instance;
}

std::unique_ptr<UserDefaults> UserDefaults::openFile(const std::filesystem::path& file) {
    if (file.empty()) return inMemory();
    return std::unique_ptr<UserDefaults>(new UserDefaults(file));
}

std::unique_ptr<UserDefaults> UserDefaults::inMemory() {
    return std::unique_ptr<UserDefaults>(new UserDefaults(std::filesystem::path{}));
}

bool UserDefaults::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return state_->values.contains(key);
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = state_->values.find(key);
    if (it == state_->values.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = state_->values.find(key);
    if (it == state_->values.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // [-2^63, 2^63): the doubles that convert to an int64 exactly.
        constexpr double kLimit = 9223372036854775808.0;
        if (std::isfinite(d) && d == std::trunc(d) && d >= -kLimit && d < kLimit)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::number(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = state_->values.find(key);
    if (it == state_->values.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = state_->values.find(key);
    if (it == state_->values.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = state_->values.find(key);
    if (it == state_->values.end() || !it->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(it->size());
    for (const auto& item : *it) {
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::optional<std::map<std::string, std::string>> UserDefaults::stringMap(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = state_->values.find(key);
    if (it == state_->values.end() || !it->is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [name, item] : it->items()) {
        if (!item.is_string()) return std::nullopt;
        out.emplace(name, item.get<std::string>());
    }
    return out;
}

bool UserDefaults::plainBool(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = state_->values.find(key);
    if (it == state_->values.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (!it->is_string()) return false;
    const auto& text = it->get_ref<const std::string&>();
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i == text.size()) return false;
    const char c = text[i];
    return c == 'y' || c == 'Y' || c == 't' || c == 'T' || (c >= '1' && c <= '9');
}

double UserDefaults::plainNumber(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = state_->values.find(key);
    if (it == state_->values.end()) return 0;
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_number()) return it->get<double>();
    if (!it->is_string()) return 0;
    const auto& text = it->get_ref<const std::string&>();
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    return error == std::errc() && std::isfinite(value) ? value : 0;
}

std::optional<std::string> UserDefaults::jsonText(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = state_->values.find(key);
    if (it == state_->values.end()) return std::nullopt;
    return json::encode(*it);
}

void UserDefaults::setBool(std::string_view key, bool value) {
    store(key, value);
}
void UserDefaults::setInteger(std::string_view key, std::int64_t value) {
    store(key, value);
}

// A value that is not finite has no JSON form; it is held as the null the file would hold.
void UserDefaults::setNumber(std::string_view key, double value) {
    store(key, std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr));
}

void UserDefaults::setString(std::string_view key, std::string_view value) {
    store(key, std::string(value));
}

void UserDefaults::setStringArray(std::string_view key, const std::vector<std::string>& value) {
    store(key, nlohmann::json(value));
}

void UserDefaults::setStringMap(std::string_view key, const std::map<std::string, std::string>& value) {
    store(key, nlohmann::json(value));
}

bool UserDefaults::setJsonText(std::string_view key, std::string_view text) {
    std::optional<nlohmann::json> value = json::parse(text);
    if (!value) return false;
    store(key, std::move(*value));
    return true;
}

void UserDefaults::remove(std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        auto it = state_->values.find(key);
        if (it == state_->values.end()) return;
        state_->values.erase(it);
        ++state_->version;
    }
    persist();
}

std::vector<std::string> UserDefaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(state_->values.size());
    for (auto it = state_->values.begin(); it != state_->values.end(); ++it)
        out.push_back(it.key());
    return out;
}

std::optional<UserDefaults::LoadProblem> UserDefaults::loadProblem() const {
    std::lock_guard lock(mutex_);
    return state_->problem;
}

bool UserDefaults::lastWriteFailed() const {
    std::lock_guard lock(mutex_);
    return state_->writeFailed;
}

void UserDefaults::store(std::string_view key, nlohmann::json value) {
    {
        std::lock_guard lock(mutex_);
        auto it = state_->values.find(key);
        if (it != state_->values.end() && *it == value && it->type() == value.type()) return;
        state_->values[std::string(key)] = std::move(value);
        ++state_->version;
    }
    persist();
}

// Writers queue on writeMutex_; each takes the newest state under the lock and writes it outside it,
// so a writer that finds its change already written by a later one has nothing to do.
void UserDefaults::persist() {
    if (file_.empty()) return;
    std::lock_guard writeLock(writeMutex_);
    std::string text;
    std::uint64_t version = 0;
    {
        std::lock_guard lock(mutex_);
        if (!state_->toFile) {
            state_->writeFailed = true; // the file could not be set aside: changes are not saved
            return;
        }
        version = state_->version;
        if (version <= state_->writtenVersion) return;
        text = json::encodePretty(state_->values);
    }
    std::string error;
    try {
        if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path());
        atomicWriteFile(file_, text);
    } catch (const std::exception& e) {
        error = e.what();
    }
    bool reportFailure = false;
    {
        std::lock_guard lock(mutex_);
        if (error.empty()) {
            state_->writtenVersion = version;
            state_->writeFailed = false;
        } else {
            reportFailure = !state_->writeFailed;
            state_->writeFailed = true;
        }
    }
    if (reportFailure)
        log::error("[defaults] cannot write {}: {}; the change is kept in memory", file_.string(), error);
}

} // namespace quillon::core
