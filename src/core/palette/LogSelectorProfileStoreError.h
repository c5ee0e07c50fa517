#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace quillon::core {

// A refused profile-store operation.
class LogSelectorProfileStoreError : public std::runtime_error {
public:
    enum class Kind { cannotMutateBuiltin };

    // "cannot save over built-in profile 'NAME' — duplicate it first"
    static LogSelectorProfileStoreError cannotMutateBuiltin(std::string profileName);

    Kind kind() const { return kind_; }
    // The display name of the refused profile.
    const std::string& profileName() const { return profileName_; }

private:
    LogSelectorProfileStoreError(Kind kind, std::string profileName, const std::string& description)
        : std::runtime_error(description), kind_(kind), profileName_(std::move(profileName)) {}

    Kind kind_;
    std::string profileName_;
};

inline LogSelectorProfileStoreError
LogSelectorProfileStoreError::cannotMutateBuiltin(std::string profileName) {
    const std::string description =
        "cannot save over built-in profile '" + profileName + "' \u2014 duplicate it first";
    return LogSelectorProfileStoreError(Kind::cannotMutateBuiltin, std::move(profileName), description);
}

} // namespace quillon::core
