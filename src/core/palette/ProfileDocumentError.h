#pragma once

#include "core/common/Error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::core {

// A logging-profile or preset-bundle document that cannot be read: the key path of the fault (such as
// "fields[2].target"), what is wrong there, and the file when the document came from one.
// Domain "QuillonCore.ProfileDocument", no kinds.
class ProfileDocumentError : public Error {
public:
    static constexpr std::string_view kDomain = "QuillonCore.ProfileDocument";

    static ProfileDocumentError invalid(std::string keyPath, std::string fault,
                                        std::filesystem::path file = {});

    const std::string& keyPath() const { return keyPath_; }
    const std::string& fault() const { return fault_; }
    const std::filesystem::path& file() const { return file_; }

    // The same fault, reported for `file`.
    ProfileDocumentError inFile(const std::filesystem::path& file) const;
    // The same fault, one level deeper: `prefix` goes before the key path.
    ProfileDocumentError under(const std::string& prefix) const;

private:
    ProfileDocumentError(std::string keyPath, std::string fault, std::filesystem::path file);
    std::string keyPath_;
    std::string fault_;
    std::filesystem::path file_;
};

} // namespace quillon::core
