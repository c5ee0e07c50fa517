#include "core/rename/RenameTemplate.h"

#include "core/common/Graphemes.h"
#include "core/common/NumberFormat.h"
#include "core/common/Text.h"
#include "core/rename/RenameCompressor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <set>

#include <fmt/format.h>

namespace quillon::core {

namespace {

constexpr std::array<std::string_view, 26> kBuiltinTokenNames = {
    "original", "ext",    "date",   "time", "reel",   "cam",  "scene",          "shot",
    "take",     "tag",    "tags",   "rating", "color", "action", "player",      "players",
    "flag",     "note",   "title",  "ai_description", "compact_description", "f", "ck", "ck6",
    "ck8",      "seq"};

bool isBuiltin(std::string_view name) {
    return std::find(kBuiltinTokenNames.begin(), kBuiltinTokenNames.end(), name) != kBuiltinTokenNames.end();
}

// The pieces of `text` between colons, empty pieces left out; the last of `maxPieces` takes the rest,
// colons included.
std::vector<std::string> splitColons(std::string_view text, std::size_t maxPieces) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size() && pieces.size() + 1 < maxPieces; ++i) {
        if (text[i] != ':') continue;
        if (i > start) pieces.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size()) pieces.emplace_back(text.substr(start));
    return pieces;
}

struct TokenParts {
    std::string name; // lower-cased
    std::string argument;
};

TokenParts tokenParts(std::string_view token) {
    auto pieces = splitColons(token, 2);
    TokenParts parts;
    if (!pieces.empty()) parts.name = text::lowercased(pieces[0]);
    if (pieces.size() > 1) parts.argument = std::move(pieces[1]);
    return parts;
}

// Calls `onToken` with each token text and `onLiteral` with the text between tokens, in order.
template <class Token, class Literal> void walkTemplate(std::string_view tmpl, Token&& onToken, Literal&& onLiteral) {
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i < tmpl.size()) {
        if (tmpl[i] == '{') {
            const std::size_t close = tmpl.find('}', i + 1);
            if (close != std::string_view::npos) {
                if (i > literalStart) onLiteral(tmpl.substr(literalStart, i - literalStart));
                onToken(tmpl.substr(i + 1, close - i - 1));
                i = close + 1;
                literalStart = i;
                continue;
            }
        }
        ++i;
    }
    if (literalStart < tmpl.size()) onLiteral(tmpl.substr(literalStart));
}

std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += '-';
        out += values[i];
    }
    return out;
}

// The first N values for an argument reading as a whole number N above 0, else all of them.
std::vector<std::string> capped(const std::vector<std::string>& values, std::string_view argument) {
    const auto limit = number::parseInt(text::trimSpacesAndTabs(argument));
    if (!limit || *limit <= 0 || static_cast<std::uint64_t>(*limit) >= values.size()) return values;
    return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(*limit)};
}

const std::vector<std::string>* logValues(const RenameContext& context, const std::string& key) {
    const auto found = context.logFields.find(key);
    return found == context.logFields.end() ? nullptr : &found->second;
}

// Within the system's time range, with some room: about 2.9e11 years either way keeps the year in an int.
bool representable(UnixTime date) {
    const double seconds = std::floor(unixSeconds(date));
    return std::isfinite(seconds) && std::fabs(seconds) <= 6.7e16;
}

// The calendar parts of the date (now when absent) in the machine's current time zone.
std::tm localParts(const std::optional<UnixTime>& date) {
    const UnixTime at = date.value_or(unixTime(unixSeconds()));
    std::tm parts{};
    if (!representable(at)) return parts;
    const auto t = static_cast<std::time_t>(std::floor(unixSeconds(at)));
    ::tzset(); // follow a change of the machine's time zone
    ::localtime_r(&t, &parts);
    return parts;
}

std::string formatDate(const std::optional<UnixTime>& date, std::string_view argument) {
    const std::tm parts = localParts(date);
    const std::string yyyy = fmt::format("{:04d}", static_cast<long long>(parts.tm_year) + 1900);
    const std::string yy = yyyy.substr(yyyy.size() - 2);
    const std::string mm = fmt::format("{:02d}", parts.tm_mon + 1);
    const std::string dd = fmt::format("{:02d}", parts.tm_mday);
    const std::string form = text::uppercased(argument);
    if (form == "YYYYMMDD") return yyyy + mm + dd;
    if (form == "YYYY-MM-DD") return yyyy + "-" + mm + "-" + dd;
    return yy + mm + dd;
}

std::string formatTime(const std::optional<UnixTime>& date, std::string_view argument) {
    const std::tm parts = localParts(date);
    const std::string hh = fmt::format("{:02d}", parts.tm_hour);
    const std::string mm = fmt::format("{:02d}", parts.tm_min);
    const std::string ss = fmt::format("{:02d}", parts.tm_sec);
    const std::string form = text::uppercased(argument);
    if (form == "HH-MM-SS") return hh + "-" + mm + "-" + ss;
    if (form == "HHMM") return hh + mm;
    return hh + mm + ss;
}

std::string sequenceNumber(const RenameContext& context, std::string_view argument) {
    // Wider than any file name may be; a larger width would only make a longer name that is too long.
    constexpr std::int64_t kMaxWidth = 4096;
    const auto pieces = splitColons(argument, 3);
    std::int64_t width = 3;
    if (!pieces.empty())
        if (const auto w = number::parseInt(pieces[0])) width = std::clamp<std::int64_t>(*w, 0, kMaxWidth);
    std::int64_t value = context.index;
    if (pieces.size() == 3) {
        const auto start = number::parseInt(pieces[1]);
        const auto step = number::parseInt(pieces[2]);
        if (start && step) // wraps rather than overflows
            value = static_cast<std::int64_t>(static_cast<std::uint64_t>(*start) +
                                              static_cast<std::uint64_t>(*step) *
                                                  static_cast<std::uint64_t>(context.sequenceOffset));
    }
    return fmt::format("{:0{}d}", value, width);
}

std::string contentKeyHead(const RenameContext& context) {
    if (!context.contentKey) return {};
    const auto pieces = splitColons(*context.contentKey, SIZE_MAX);
    return pieces.empty() ? std::string() : pieces.front();
}

std::string optionalText(const std::optional<std::string>& value) {
    return value.value_or(std::string());
}

std::string stripped(const std::optional<std::string>& value, const std::vector<std::string>& stripNames) {
    return RenameCompressor::stripNames(optionalText(value), stripNames);
}

std::string compactDescription(const RenameContext& context, const std::vector<std::string>& stripNames) {
    return RenameCompressor::compress(stripped(context.aiDescription, stripNames), RenameCompressor::Style::hyphen,
                                      std::nullopt);
}

std::string sceneLike(const std::optional<std::string>& value, const RenameContext& context, const std::string& key) {
    if (value) return *value;
    const auto* values = logValues(context, key);
    return values ? joined(*values) : std::string();
}

// Field tokens: the log field's values, capped; none writes the token back as it stood.
std::string fieldToken(std::string_view token, const TokenParts& parts, const RenameContext& context) {
    if (parts.name == "f") {
        const auto pieces = splitColons(parts.argument, 2);
        const std::string key = pieces.empty() ? std::string() : text::lowercased(pieces[0]);
        const auto* values = logValues(context, key);
        if (!values) return {};
        return joined(pieces.size() > 1 ? capped(*values, pieces[1]) : *values);
    }
    const auto* values = logValues(context, parts.name);
    if (!values || values->empty()) return "{" + std::string(token) + "}";
    return joined(capped(*values, parts.argument));
}

std::set<std::string> referencedFieldKeys(std::string_view tmpl) {
    std::set<std::string> keys;
    walkTemplate(
        tmpl,
        [&](std::string_view token) {
            const auto pieces = splitColons(token, 3);
            if (pieces.empty()) return;
            const std::string name = text::lowercased(pieces[0]);
            if (name.empty()) return;
            if (name == "f") {
                if (pieces.size() > 1) keys.insert(text::lowercased(pieces[1]));
            } else if (!isBuiltin(name)) {
                keys.insert(name);
            }
        },
        [](std::string_view) {});
    return keys;
}

std::string substitute(std::string_view tmpl, const RenameContext& context) {
    const auto stripNames = RenameTemplate::subjectStripNames(tmpl, context);
    std::string out;
    walkTemplate(
        tmpl, [&](std::string_view token) { out += RenameTemplate::tokenValue(token, context, stripNames); },
        [&](std::string_view literal) { out += literal; });
    return out;
}

bool isNewline(std::string_view c) {
    return c == "\n" || c == "\v" || c == "\f" || c == "\r" || c == "\r\n" || c == "\t" || c == "\u0085" ||
           c == "\u2028" || c == "\u2029";
}

bool isSeparator(std::string_view c) {
    return c == " " || c == "_" || c == "-";
}

} // namespace

std::string RenameTemplate::tokenValue(std::string_view token, const RenameContext& context,
                                       const std::vector<std::string>& stripNames) {
    const TokenParts parts = tokenParts(token);
    const std::string& name = parts.name;
    const std::filesystem::path& url = context.originalURL;
    if (name == "original") {
        const std::string ext = url.extension().string();
        return ext.size() > 1 ? url.stem().string() : url.filename().string();
    }
    if (name == "ext") {
        const std::string ext = url.extension().string();
        return ext.size() > 1 ? ext.substr(1) : std::string();
    }
    if (name == "date") return formatDate(context.captureDate, parts.argument);
    if (name == "time") return formatTime(context.captureDate, parts.argument);
    if (name == "reel") return optionalText(context.reel);
    if (name == "cam") return optionalText(context.cameraModel);
    if (name == "scene") return sceneLike(context.scene, context, "scene");
    if (name == "shot") return sceneLike(context.shot, context, "shot");
    if (name == "take") return context.take ? std::to_string(*context.take) : std::string();
    if (name == "tag") return context.tags.empty() ? std::string() : context.tags.front();
    if (name == "tags") return joined(context.tags);
    if (name == "rating") return context.rating ? std::to_string(*context.rating) : std::string();
    if (name == "color") return optionalText(context.colorLabel);
    if (name == "action") {
        if (context.action && !context.action->empty()) return *context.action;
        const std::string fragment = text::trimmed(optionalText(context.actionFragment));
        if (!fragment.empty()) return RenameCompressor::stripNames(fragment, stripNames);
        return compactDescription(context, stripNames);
    }
    if (name == "player") return context.players.empty() ? std::string() : context.players.front();
    if (name == "players") return joined(context.players);
    if (name == "flag") {
        if (context.take == 1) return "flagged";
        if (context.take == -1) return "rejected";
        return {};
    }
    if (name == "note") return optionalText(context.note);
    if (name == "title") return optionalText(context.title);
    if (name == "ai_description") return stripped(context.aiDescription, stripNames);
    if (name == "compact_description") return compactDescription(context, stripNames);
    if (name == "ck") return contentKeyHead(context);
    if (name == "ck6") return text::truncateGraphemes(contentKeyHead(context), 6);
    if (name == "ck8") return text::truncateGraphemes(contentKeyHead(context), 8);
    if (name == "seq") return sequenceNumber(context, parts.argument);
    return fieldToken(token, parts, context);
}

bool RenameTemplate::subjectsReferenced(std::string_view tmpl, const RenameContext& context) {
    if (!context.subjectFieldKeys.empty()) {
        const auto referenced = referencedFieldKeys(tmpl);
        for (const auto& key : context.subjectFieldKeys)
            if (referenced.contains(text::lowercased(key))) return true;
    }
    bool writesPlayers = false;
    walkTemplate(
        tmpl,
        [&](std::string_view token) {
            const auto pieces = splitColons(token, 3);
            if (pieces.empty()) return;
            const std::string name = text::lowercased(pieces[0]);
            writesPlayers = writesPlayers || name == "player" || name == "players";
        },
        [](std::string_view) {});
    return writesPlayers;
}

std::vector<std::string> RenameTemplate::subjectStripNames(std::string_view tmpl, const RenameContext& context) {
    if (subjectsReferenced(tmpl, context)) return context.subjectStripNames;
    return {};
}

std::string RenameTemplate::sanitise(std::string_view input) {
    std::vector<std::string> characters;
    for (std::string& c : detail::graphemes(input)) {
        if (isNewline(c)) {
            c = " ";
        } else if (c.size() == 1 && std::string_view("/\\:*?\"<>|").find(c[0]) != std::string_view::npos) {
            c = "-";
        } else if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 32) {
            continue;
        }
        // A run of separators keeps its first.
        if (isSeparator(c) && !characters.empty() && isSeparator(characters.back())) continue;
        characters.push_back(std::move(c));
    }
    auto first = characters.begin();
    auto last = characters.end();
    while (first != last && isSeparator(*first))
        ++first;
    while (last != first && isSeparator(*(last - 1)))
        --last;
    std::string out;
    for (auto it = first; it != last; ++it)
        out += *it;
    return text::nfc(out);
}

std::string RenameTemplate::render(std::string_view tmpl, const RenameContext& context) {
    return sanitise(substitute(tmpl, context));
}

std::string RenameTemplate::isoDay(UnixTime date) {
    if (!representable(date)) return {};
    return formatDate(date, "YYYY-MM-DD");
}

} // namespace quillon::core
