#pragma once

#include "core/common/Error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::core {

// A file-system call that failed: what was attempted, on which path, and the errno it gave.
// Domain "QuillonCore.File", no kinds.
class FileError : public Error {
public:
    static constexpr std::string_view kDomain = "QuillonCore.File";

    static FileError failed(std::string operation, std::filesystem::path path, int errorNumber);

    const std::string& operation() const { return operation_; }
    const std::filesystem::path& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

private:
    FileError(std::string operation, std::filesystem::path path, int errorNumber);
    std::string operation_;
    std::filesystem::path path_;
    int errorNumber_;
};

} // namespace quillon::core
