#include "sidecar/format/MarkerExportText.h"

#include "core/common/Text.h"

#include <initializer_list>

namespace quillon::sidecar {

namespace {

// The parts that are present and not empty, in order, joined by `separator`.
std::string joinPresent(std::initializer_list<const std::optional<std::string>*> parts,
                        std::string_view separator) {
    std::string out;
    for (const auto* part : parts) {
        if (!*part || (*part)->empty()) continue;
        if (!out.empty()) out += separator;
        out += **part;
    }
    return out;
}

} // namespace

std::optional<std::string> MarkerExportText::xmpComment(const std::optional<std::string>& comment,
                                                        const std::optional<std::string>& author) {
    std::string out = joinPresent({&comment, &author}, " \u2014 ");
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> MarkerExportText::fcpNote(std::string_view color,
                                                     const std::optional<std::string>& comment,
                                                     const std::optional<std::string>& author) {
    const std::string trimmed = core::text::trimmed(color);
    std::optional<std::string> tag;
    if (!trimmed.empty()) tag = "[" + core::text::capitalizedWords(trimmed) + "]";
    const std::optional<std::string> body = xmpComment(comment, author);
    std::string out = joinPresent({&tag, &body}, " ");
    if (out.empty()) return std::nullopt;
    return out;
}

std::string MarkerExportText::edlText(const std::optional<std::string>& name,
                                      const std::optional<std::string>& comment,
                                      const std::optional<std::string>& author) {
    std::string joined = joinPresent({&name, &comment, &author}, " - ");
    std::string folded = asciiFold(joined.empty() ? "Marker" : joined);
    return folded.empty() ? "Marker" : folded;
}

std::string MarkerExportText::asciiFold(std::string_view text) {
    std::string latin = core::text::latinTransliterated(text);
    if (latin.empty()) latin = text;
    std::string plain = core::text::foldDiacritics(latin);
    if (plain.empty()) plain = std::move(latin);
    std::string out;
    out.reserve(plain.size());
    for (const char c : plain) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x7F) continue; // every byte of a scalar above U+007F
        if (c == '|')
            out += '/';
        else if (c == '\n' || c == '\r')
            out += ' ';
        else
            out += c;
    }
    const std::size_t first = out.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = out.find_last_not_of(" \t");
    return out.substr(first, last - first + 1);
}

} // namespace quillon::sidecar
