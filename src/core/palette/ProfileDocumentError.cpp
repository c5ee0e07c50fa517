#include "core/palette/ProfileDocumentError.h"

#include <utility>

namespace quillon::core {

namespace {

std::string describe(const std::string& keyPath, const std::string& fault,
                     const std::filesystem::path& file) {
    std::string out;
    if (!file.empty()) out += file.string() + ": ";
    out += keyPath.empty() ? std::string("document") : keyPath;
    out += ": ";
    out += fault;
    return out;
}

} // namespace

ProfileDocumentError::ProfileDocumentError(std::string keyPath, std::string fault, std::filesystem::path file)
    : Error(kDomain, 0, describe(keyPath, fault, file)), keyPath_(std::move(keyPath)),
      fault_(std::move(fault)), file_(std::move(file)) {}

ProfileDocumentError ProfileDocumentError::invalid(std::string keyPath, std::string fault,
                                                   std::filesystem::path file) {
    return ProfileDocumentError(std::move(keyPath), std::move(fault), std::move(file));
}

ProfileDocumentError ProfileDocumentError::inFile(const std::filesystem::path& file) const {
    return ProfileDocumentError(keyPath_, fault_, file);
}

ProfileDocumentError ProfileDocumentError::under(const std::string& prefix) const {
    std::string path = prefix;
    if (!keyPath_.empty()) {
        if (!path.empty() && keyPath_.front() != '[') path += '.';
        path += keyPath_;
    }
    return ProfileDocumentError(std::move(path), fault_, file_);
}

} // namespace quillon::core
