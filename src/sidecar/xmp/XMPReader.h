#pragma once

#include "core/common/Error.h"
#include "sidecar/xmp/XMPDocument.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace quillon::sidecar {

// A packet that is not well-formed XML. Domain "QuillSidecar.XMP", kind 1.
class XMPParseError : public core::Error {
public:
    static constexpr std::string_view kDomain = "QuillSidecar.XMP";
    enum class Kind { malformed = 1 };

    static XMPParseError malformed(const std::string& parserDescription) {
        return XMPParseError(parserDescription);
    }

private:
    explicit XMPParseError(const std::string& parserDescription)
        : Error(kDomain, static_cast<int>(Kind::malformed), "Failed to parse XMP: " + parserDescription) {}
};

// Reads an XMP sidecar into an XMPDocument by the qualified element names as written (prefix included).
struct XMPReader {
    // Throws core::FileError when the file cannot be read, XMPParseError when it is not XML.
    static XMPDocument read(const std::filesystem::path& file);
    static XMPDocument parse(std::string_view data);
    // ISO 8601 date-time: "Z" or a numeric offset, optional fraction of a second.
    static std::optional<core::UnixTime> parseISO8601(std::string_view text);
};

} // namespace quillon::sidecar
