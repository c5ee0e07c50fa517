#include "sidecar/interchange/ResolveCSVWriter.h"

#include "sidecar/files/SidecarFiles.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>

namespace quillon::sidecar {

namespace {

// Empty stays empty; a value holding a comma, a double quote or a line break is quoted, its quotes
// doubled; anything else is written as it stands.
std::string cell(std::string_view value) {
    if (value.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void addLine(std::string& out, const std::array<std::string, 13>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += cell(values[i]);
    }
    out += '\n';
}

} // namespace

std::string ResolveCSVWriter::render(const std::vector<Row>& rows) {
    std::string out = "\uFEFF";
    addLine(out, {"File Name", "Description", "Comments", "Keywords", "Scene", "Shot", "Take", "Angle",
                  "Reel Name", "Camera #", "Good Take", "Flags", "Rating"});
    for (const auto& row : rows) {
        const auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
        addLine(out, {row.fileName, text(row.description), text(row.comments),
                      fmt::format("{}", fmt::join(row.keywords, "; ")), text(row.scene), text(row.shot),
                      text(row.take), text(row.angle), text(row.reelName), text(row.cameraName),
                      row.goodTake ? (*row.goodTake ? "Yes" : "No") : "", text(row.flags),
                      row.rating ? fmt::format("{}", *row.rating) : ""});
    }
    return out;
}

void ResolveCSVWriter::write(const std::vector<Row>& rows, const std::filesystem::path& url) {
    SidecarFiles::replaceAtomically(url, render(rows));
}

} // namespace quillon::sidecar
