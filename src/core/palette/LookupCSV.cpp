#include "core/palette/LookupCSV.h"

#include "core/palette/FieldDef.h"
#include "core/common/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <unordered_map>

namespace quillon::core {

namespace {

// True when the code point starting at byte `i` continues the character before it (a combining mark,
// a joiner): a delimiter or quote followed by one is part of a larger character, not a delimiter.
bool extendsCharacter(std::string_view s, std::size_t i) {
    if (i >= s.size() || static_cast<unsigned char>(s[i]) < 0x80) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    auto offset = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(bytes, offset, static_cast<int32_t>(s.size()), c);
    if (c < 0) return false;
    const auto gcb = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK;
}

// The ASCII character at `i` standing as a character of its own.
bool isChar(std::string_view s, std::size_t i, char c) {
    return s[i] == c && !extendsCharacter(s, i + 1);
}

std::string trimSpacesAndTabs(std::string_view s) {
    const auto begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    const auto end = s.find_last_not_of(" \t");
    return std::string(s.substr(begin, end - begin + 1));
}

char sniffDelimiter(std::string_view s) {
    std::size_t tabs = 0;
    std::size_t commas = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (isChar(s, i, '\t'))
            ++tabs;
        else if (isChar(s, i, ','))
            ++commas;
    }
    return tabs > commas ? '\t' : ',';
}

// One line into raw fields. A double quote anywhere opens a quoted stretch; inside it, two double
// quotes give one and a single one closes it. Quotes are not kept.
std::vector<std::string> splitFields(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    std::string current;
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (inQuotes) {
            if (isChar(line, i, '"')) {
                if (i + 1 < line.size() && isChar(line, i + 1, '"')) {
                    current += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                current += line[i];
            }
        } else if (isChar(line, i, '"')) {
            inQuotes = true;
        } else if (isChar(line, i, delimiter)) {
            fields.push_back(std::move(current));
            current.clear();
        } else {
            current += line[i];
        }
    }
    fields.push_back(std::move(current));
    return fields;
}

std::vector<std::string> dedupeHeaders(const std::vector<std::string>& raw) {
    std::vector<std::string> out;
    out.reserve(raw.size());
    std::unordered_map<std::string, int> seen;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string name = raw[i].empty() ? "col" + std::to_string(i + 1) : raw[i];
        const int n = ++seen[text::lowercased(name)];
        if (n >= 2) name += " " + std::to_string(n);
        out.push_back(std::move(name));
    }
    return out;
}

} // namespace

std::optional<std::string> LookupCSV::decodeFile(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (!text::isValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

LookupCSV::Parsed LookupCSV::parse(std::string_view input) {
    std::string unified;
    unified.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\r') {
            unified += '\n';
            if (i + 1 < input.size() && input[i + 1] == '\n') ++i;
        } else {
            unified += input[i];
        }
    }

    std::vector<std::string_view> lines;
    const std::string_view all(unified);
    std::size_t start = 0;
    while (start <= all.size()) {
        const auto end = std::min(all.find('\n', start), all.size());
        const std::string_view line = all.substr(start, end - start);
        if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
        start = end + 1;
    }

    Parsed parsed;
    if (lines.empty()) return parsed;
    const char delimiter = sniffDelimiter(input);

    std::vector<std::string> rawHeaders;
    for (const auto& field : splitFields(lines.front(), delimiter))
        rawHeaders.push_back(trimSpacesAndTabs(field));
    parsed.headers = dedupeHeaders(rawHeaders);
    if (parsed.headers.empty()) return parsed;

    for (std::size_t l = 1; l < lines.size(); ++l) {
        const auto fields = splitFields(lines[l], delimiter);
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < parsed.headers.size(); ++i)
            row[parsed.headers[i]] = i < fields.size() ? trimSpacesAndTabs(fields[i]) : std::string();
        parsed.rows.push_back(std::move(row));
    }
    return parsed;
}

LookupTable LookupCSV::lookupTable(const std::string& name, const Parsed& parsed,
                                   const std::string& codeColumn, const std::string& valueColumn,
                                   const std::vector<std::string>& detailColumns,
                                   const std::vector<std::string>& nameColumns) {
    LookupTable table;
    table.id = FieldDef::slug(name);
    table.name = name;
    table.codeColumn = codeColumn;
    table.valueColumn = valueColumn;
    table.detailColumns = detailColumns;
    table.nameColumns = nameColumns;
    table.rows = parsed.rows;
    return table;
}

} // namespace quillon::core
