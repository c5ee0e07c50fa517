#include "sidecar/format/QuillJSON.h"

#include "core/platform/FileError.h"
#include "sidecar/files/SidecarFiles.h"

namespace quillon::sidecar {

void QuillJSON::write(const std::filesystem::path& path) const {
    std::optional<std::string> existing;
    try {
        existing = SidecarFiles::readRegularFile(path, kMaxFileBytes);
    } catch (const core::FileError&) {
        // Missing or unreadable: written as if absent.
    }
    SidecarFiles::replaceAtomically(path, encodePreservingUnknownKeys(*this, existing));
}

QuillJSON QuillJSON::read(const std::filesystem::path& path) {
    return decode(SidecarFiles::readRegularFile(path, kMaxFileBytes));
}

} // namespace quillon::sidecar
