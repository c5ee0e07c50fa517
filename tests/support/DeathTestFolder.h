#pragma once

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace quillon::test {

// A temporary folder shared by a death test and the fresh run of the binary that executes its statement (the
// "threadsafe" style runs the test body again there): the parent makes it and names it in the environment,
// the child finds it there. Removed, and unnamed, with the parent's object.
class DeathTestFolder {
public:
    DeathTestFolder() {
        if (const char* given = std::getenv(kVariable)) {
            path_ = given;
            return;
        }
        owned_.emplace();
        path_ = owned_->path();
        ::setenv(kVariable, path_.c_str(), 1);
    }
    ~DeathTestFolder() {
        if (owned_) ::unsetenv(kVariable);
    }
    DeathTestFolder(const DeathTestFolder&) = delete;
    DeathTestFolder& operator=(const DeathTestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    static constexpr const char* kVariable = "QUILLON_TEST_DEATH_FOLDER";
    std::optional<TempDir> owned_;
    std::filesystem::path path_;
};

} // namespace quillon::test
