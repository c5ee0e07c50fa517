#pragma once

#include "core/common/Error.h"

#include <string>
#include <string_view>
#include <utility>

namespace quillon::core {

// A refused profile-store operation. Domain "QuillonCore.LogSelectorProfileStore", kind: Kind.
class LogSelectorProfileStoreError : public Error {
public:
    static constexpr std::string_view kDomain = "QuillonCore.LogSelectorProfileStore";

    enum class Kind { cannotMutateBuiltin };

    // "cannot save over built-in profile 'NAME' — duplicate it first"
    static LogSelectorProfileStoreError cannotMutateBuiltin(std::string profileName);

    Kind kind() const { return kind_; }
    // The display name of the refused profile.
    const std::string& profileName() const { return profileName_; }

private:
    LogSelectorProfileStoreError(Kind kind, std::string profileName, const std::string& description)
        : Error(kDomain, static_cast<int>(kind), description), kind_(kind),
          profileName_(std::move(profileName)) {}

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
