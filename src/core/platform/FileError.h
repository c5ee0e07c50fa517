#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillon::core {

// A file-system call that failed: what was attempted, on which path, and the errno it gave.
class FileError : public std::runtime_error {
public:
    FileError(std::string operation, std::filesystem::path path, int errorNumber);
    const std::string& operation() const { return operation_; }
    const std::filesystem::path& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

private:
    std::string operation_;
    std::filesystem::path path_;
    int errorNumber_;
};

} // namespace quillon::core
