#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// Typed settings under the application's keys ("Quillon.<name>" and a few older ones), kept in one JSON file
// written atomically after every change. Thread-safe; the lock is never held across file I/O.
class UserDefaults {
public:
    // The file could not be used as it was: it was set aside (renamed beside itself) and reported.
    struct LoadProblem {
        std::filesystem::path file;
        std::filesystem::path setAsideAs; // empty when it could not be renamed either
        std::string reason;
    };

    // $XDG_CONFIG_HOME/Quillon/defaults.json, opened once.
    static UserDefaults& standard();
    static std::unique_ptr<UserDefaults> openFile(const std::filesystem::path& file);
    static std::unique_ptr<UserDefaults> inMemory();
    ~UserDefaults();

    bool contains(std::string_view key) const;
    // Typed reads: empty when the key is missing or holds another type (an integer reads as a double,
    // and an integral double as an integer).
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    // An object whose values are all strings.
    std::optional<std::map<std::string, std::string>> stringMap(std::string_view key) const;
    // Any stored value as canonical JSON text (for structured values the owners decode themselves).
    std::optional<std::string> jsonText(std::string_view key) const;

    // Lenient reads: any number (non-zero is true) and a text whose first significant character is
    // y, t or a digit 1-9 (case-insensitive, after blanks, a sign and leading zeros) read as true; a text
    // reads as its leading decimal number; a Boolean as 1 or 0. Anything else, or a missing key, is false
    // or 0.
    bool plainBool(std::string_view key) const;
    double plainNumber(std::string_view key) const;

    bool boolOr(std::string_view key, bool fallback) const { return boolean(key).value_or(fallback); }
    std::int64_t integerOr(std::string_view key, std::int64_t fallback) const {
        return integer(key).value_or(fallback);
    }
    double numberOr(std::string_view key, double fallback) const { return number(key).value_or(fallback); }
    std::string stringOr(std::string_view key, std::string fallback) const {
        return string(key).value_or(std::move(fallback));
    }

    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setNumber(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    void setStringArray(std::string_view key, const std::vector<std::string>& value);
    void setStringMap(std::string_view key, const std::map<std::string, std::string>& value);
    // Stores a JSON value given as text; false (nothing stored) when the text is not JSON.
    bool setJsonText(std::string_view key, std::string_view json);
    void remove(std::string_view key);
    std::vector<std::string> keys() const;

    // What went wrong when the file was loaded, if anything.
    std::optional<LoadProblem> loadProblem() const;
    // Empty for an in-memory instance.
    const std::filesystem::path& file() const { return file_; }
    // True when the last write to the file failed (the value is still held in memory).
    bool lastWriteFailed() const;

private:
    struct State;
    explicit UserDefaults(std::filesystem::path file);
    void store(std::string_view key, nlohmann::json value);
    void persist();

    std::filesystem::path file_;
    std::unique_ptr<State> state_;
    mutable std::mutex mutex_;
    std::mutex writeMutex_;
};

} // namespace quillon::core
