#pragma once

#include "sidecar/xmp/XMPDocument.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillon::sidecar {

// A packet that is not well-formed XML. Domain "QuillSidecar.XMP", code 1.
class XMPParseError : public std::runtime_error {
public:
    explicit XMPParseError(const std::string& parserDescription)
        : std::runtime_error("Failed to parse XMP: " + parserDescription) {}
    static constexpr std::string_view domain = "QuillSidecar.XMP";
    static constexpr int code = 1;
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
