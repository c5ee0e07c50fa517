#include "core/palette/LookupTable.h"

#include "core/palette/FieldDef.h"
#include "core/common/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <set>
#include <utility>

namespace quillon::core {

namespace {

// Table cells and queries trim space separators and tabs, not line breaks.
bool isCellSpace(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

std::string trimCell(std::string_view s) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isCellSpace(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !isCellSpace(c)) break;
        end = previous;
    }
    return std::string(s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

// Trimmed and lower-cased, in NFC so that canonically equal texts compare equal by bytes.
std::string normalizedQuery(std::string_view s) {
    return text::lowerKey(trimCell(s));
}

const std::string* cell(const LookupTable::Row& row, const std::string& column) {
    const auto it = row.find(column);
    return it == row.end() ? nullptr : &it->second;
}

std::string cellOrEmpty(const LookupTable::Row& row, const std::string& column) {
    const std::string* c = cell(row, column);
    return c ? *c : std::string();
}

} // namespace

LookupTable::LookupTable(Init init)
    : id(FieldDef::slug(init.id.empty() ? init.name : init.id)), name(std::move(init.name)),
      codeColumn(std::move(init.codeColumn)), valueColumn(std::move(init.valueColumn)),
      detailColumns(std::move(init.detailColumns)), nameColumns(std::move(init.nameColumns)),
      rows(std::move(init.rows)), rosterID(std::move(init.rosterID)) {}

std::string LookupTable::canonicalValue(const Row& row) const {
    std::string out;
    const auto add = [&](const std::string& column) {
        const std::string part = trimCell(cellOrEmpty(row, column));
        if (part.empty()) return;
        if (!out.empty()) out += ' ';
        out += part;
    };
    add(valueColumn);
    for (const auto& column : nameColumns)
        add(column);
    return out;
}

std::optional<std::string> LookupTable::joinedDetail(const Row& row) const {
    std::string out;
    for (const auto& column : detailColumns) {
        const std::string* c = cell(row, column);
        if (!c) continue;
        const std::string part = trimCell(*c);
        if (part.empty()) continue;
        if (!out.empty()) out += " \u00B7 ";
        out += part;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::vector<LookupHit> LookupTable::resolveInline(std::string_view code) const {
    std::vector<LookupHit> hits;
    const std::string q = normalizedQuery(code);
    if (q.empty()) return hits;
    for (const auto& row : rows) {
        const std::string* codeCell = cell(row, codeColumn);
        if (!codeCell) continue;
        std::string rowCode = normalizedQuery(*codeCell);
        if (rowCode != q) continue;
        std::string value = canonicalValue(row);
        if (value.empty()) continue;
        hits.push_back({std::move(value), std::move(rowCode), joinedDetail(row)});
    }
    return hits;
}

std::vector<LookupHit> LookupTable::autocomplete(std::string_view prefix, int limit) const {
    std::vector<LookupHit> hits;
    const std::string q = normalizedQuery(prefix);
    if (q.empty() || limit <= 0) return hits;
    for (const auto& row : rows) {
        const std::string* codeCell = cell(row, codeColumn);
        if (!codeCell) continue;
        std::string rowCode = normalizedQuery(*codeCell);
        if (!rowCode.starts_with(q)) continue;
        std::string value = canonicalValue(row);
        if (value.empty()) continue;
        hits.push_back({std::move(value), std::move(rowCode), joinedDetail(row)});
        if (static_cast<int>(hits.size()) >= limit) break;
    }
    return hits;
}

std::vector<LookupHit> LookupTable::search(std::string_view query, int limit) const {
    std::vector<LookupHit> hits;
    const std::string q = normalizedQuery(query);
    if (q.empty() || limit <= 0) return hits;
    std::vector<std::pair<int, LookupHit>> kept;
    std::set<std::string> seen;
    for (const auto& row : rows) {
        const std::string* codeCell = cell(row, codeColumn);
        std::string rowCode = codeCell ? normalizedQuery(*codeCell) : std::string();
        std::string value = canonicalValue(row);
        if (value.empty()) continue;
        std::optional<std::string> detail = joinedDetail(row);
        const std::string lowerValue = text::lowerKey(value);
        int rank;
        if (rowCode == q)
            rank = 0;
        else if (rowCode.starts_with(q))
            rank = 1;
        else if (lowerValue.find(q) != std::string::npos)
            rank = 2;
        else if (detail && text::lowerKey(*detail).find(q) != std::string::npos)
            rank = 3;
        else
            continue;
        if (!seen.insert(rowCode + '\x01' + lowerValue).second) continue;
        kept.emplace_back(rank, LookupHit{std::move(value), std::move(rowCode), std::move(detail)});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [rank, hit] : kept) {
        if (static_cast<int>(hits.size()) >= limit) break;
        hits.push_back(std::move(hit));
    }
    return hits;
}

} // namespace quillon::core
