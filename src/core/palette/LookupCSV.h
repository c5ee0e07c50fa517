#pragma once

#include "core/palette/LookupTable.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// Comma- or tab-separated text into the rows of a lookup table.
struct LookupCSV {
    struct Parsed {
        std::vector<std::string> headers;                     // de-duplicated column names, in file order
        std::vector<std::map<std::string, std::string>> rows; // every header -> that line's cell

        bool isEmpty() const { return headers.empty(); }
        bool operator==(const Parsed&) const = default;
    };

    // The text of a sheet file: a leading byte-order mark removed; empty when the bytes are not UTF-8.
    static std::optional<std::string> decodeFile(std::string_view bytes);

    // Reads the whole text. Never fails: malformed quoting only moves field ends, and text without
    // usable lines gives an empty result.
    static Parsed parse(std::string_view text);

    // A table of all parsed rows with the chosen columns (not checked against the headers); the id is
    // the slug of the name.
    static LookupTable lookupTable(const std::string& name, const Parsed& parsed,
                                   const std::string& codeColumn, const std::string& valueColumn,
                                   const std::vector<std::string>& detailColumns,
                                   const std::vector<std::string>& nameColumns);
};

} // namespace quillon::core
