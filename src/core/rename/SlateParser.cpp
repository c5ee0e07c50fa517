#include "core/rename/SlateParser.h"

#include "core/common/Text.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quillon::core {

namespace {

std::optional<text::Regex> compiled(std::string_view pattern) {
    return text::Regex::compile(pattern, {.caseInsensitive = true});
}

const std::optional<text::Regex>& sceneRegex() {
    static const auto regex = compiled(R"((?<=^|[ _.\-])(?:SCENE|SC)[ _.\-]?([0-9]+[A-Za-z]?)(?=$|[ _.\-]))");
    return regex;
}

const std::optional<text::Regex>& shotRegex() {
    static const auto regex = compiled(R"((?<=^|[ _.\-])(?:SHOT|SH)[ _.\-]?([0-9]+[A-Za-z]?)(?=$|[ _.\-]))");
    return regex;
}

const std::optional<text::Regex>& takeRegex() {
    static const auto regex = compiled(R"((?<=^|[ _.\-])(?:TAKE|TK|T)[ _.\-]?([0-9]+)(?=$|[ _.\-]))");
    return regex;
}

std::optional<std::string> firstCapture(const std::optional<text::Regex>& regex, std::string_view stem) {
    if (!regex) return std::nullopt;
    const auto match = regex->firstMatch(stem);
    if (!match || match->groups.size() < 2) return std::nullopt;
    return match->groups[1];
}

} // namespace

SlateFields SlateParser::parse(std::string_view filename) {
    const std::string stem = std::filesystem::path(filename).filename().stem().string();
    if (stem.empty() || stem.front() == '.') return {};
    return {firstCapture(sceneRegex(), stem), firstCapture(shotRegex(), stem), firstCapture(takeRegex(), stem)};
}

} // namespace quillon::core
