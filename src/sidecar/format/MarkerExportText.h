#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon::sidecar {

// The texts of a marker for interchange formats. Pure; never fails.
struct MarkerExportText {
    // Comment and author, each kept when present and not empty, joined by " — "; none when neither.
    static std::optional<std::string> xmpComment(const std::optional<std::string>& comment,
                                                 const std::optional<std::string>& author);
    // "[Colour]" (the trimmed colour, each word capitalised; none when blank) and xmpComment(), joined
    // by a space; none when both are missing.
    static std::optional<std::string> fcpNote(std::string_view color,
                                              const std::optional<std::string>& comment,
                                              const std::optional<std::string>& author);
    // Name, comment and author (present and not empty) joined by " - ", ASCII-folded; "Marker" when
    // nothing is left.
    static std::string edlText(const std::optional<std::string>& name,
                               const std::optional<std::string>& comment,
                               const std::optional<std::string>& author);
    // Plain ASCII: transliterated to Latin, diacritics removed, "|" as "/", line breaks as spaces, other
    // non-ASCII dropped, spaces and tabs trimmed at both ends. May be empty.
    static std::string asciiFold(std::string_view text);
};

} // namespace quillon::sidecar
