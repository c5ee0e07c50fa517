#pragma once

#include "sidecar/xmp/XMPDocument.h"

#include <filesystem>
#include <string>

namespace quillon::sidecar {

// Renders an XMP sidecar packet. Pure; never fails.
struct XMPWriter {
    static std::string render(const XMPDocument& doc);
    // Renders and replaces the file in one step; throws core::FileError and leaves an existing file as it
    // was on failure.
    static void write(const XMPDocument& doc, const std::filesystem::path& file);
    // The five XML entities, and characters XML 1.0 cannot carry removed (invalid UTF-8 becomes U+FFFD),
    // so the packet is always well-formed.
    static std::string escape(std::string_view text);
    // escape() for an attribute value, with tab, line feed and carriage return also written as character
    // references: a reader turns them into spaces when they stand raw in an attribute.
    static std::string escapeAttribute(std::string_view text);
};

} // namespace quillon::sidecar
