#pragma once

#include "core/palette/LookupHit.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// Rows of codes and the values they stand for (a roster, a code sheet).
struct LookupTable {
    // Column name to cell text; a row may lack any column.
    using Row = std::map<std::string, std::string>;

    std::string id{}; // a slug when set by the constructor or read from a document
    std::string name{};
    std::string codeColumn{};
    std::string valueColumn{};
    std::vector<std::string> detailColumns{};
    std::vector<std::string> nameColumns{}; // appended to the value column to make the full value
    std::vector<Row> rows{};
    std::optional<std::string> rosterID{};

    struct Init {
        std::string id{};
        std::string name{};
        std::string codeColumn{};
        std::string valueColumn{};
        std::vector<std::string> detailColumns{};
        std::vector<std::string> nameColumns{};
        std::vector<Row> rows{};
        std::optional<std::string> rosterID{};
    };

    LookupTable() = default;
    // The id is the slug of `id`, or of `name` when `id` is empty; the rest is stored as given.
    explicit LookupTable(Init init);

    bool isRosterBacked() const { return rosterID.has_value(); }

    // The value cell and the name cells, trimmed, the empty ones dropped, joined with a space.
    std::string canonicalValue(const Row& row) const;

    // Every row whose code (trimmed, lower-cased) equals the trimmed, lower-cased code, in row order.
    std::vector<LookupHit> resolveInline(std::string_view code) const;
    // Rows whose code begins with the prefix, in row order, at most `limit`.
    std::vector<LookupHit> autocomplete(std::string_view prefix, int limit) const;
    // Matches ranked by exact code, code prefix, value substring, then detail substring; one hit per
    // code and value; at most `limit`.
    std::vector<LookupHit> search(std::string_view query, int limit) const;

    bool operator==(const LookupTable&) const = default;

private:
    std::optional<std::string> joinedDetail(const Row& row) const;
};

// The document form of the profile file; reading throws ProfileDocumentError naming the key path.
void to_json(nlohmann::json& j, const LookupTable& table);
void from_json(const nlohmann::json& j, LookupTable& table);

} // namespace quillon::core
