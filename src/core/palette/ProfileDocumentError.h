#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillon::core {

// A logging-profile or preset-bundle document that cannot be read: the key path of the fault (such as
// "fields[2].target"), what is wrong there, and the file when the document came from one.
class ProfileDocumentError : public std::runtime_error {
public:
    ProfileDocumentError(std::string keyPath, std::string fault, std::filesystem::path file = {});

    const std::string& keyPath() const { return keyPath_; }
    const std::string& fault() const { return fault_; }
    const std::filesystem::path& file() const { return file_; }

    // The same fault, reported for `file`.
    ProfileDocumentError inFile(const std::filesystem::path& file) const;
    // The same fault, one level deeper: `prefix` goes before the key path.
    ProfileDocumentError under(const std::string& prefix) const;

private:
    std::string keyPath_;
    std::string fault_;
    std::filesystem::path file_;
};

} // namespace quillon::core
