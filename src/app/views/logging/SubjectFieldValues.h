#pragma once

#include "index/tables/logging/FieldValue.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::app {

// The subject names of a field: their display order, which chips show, and the lists that adding and
// removing names write. No widget here.
class SubjectFieldValues {
public:
    SubjectFieldValues() = delete;
    using FieldValue = index::FieldValue;

    // Names found in `reference` (ignoring case, first position counts) first in reference order, the
    // rest after them in input order; nothing is added or dropped.
    static std::vector<std::string> applyDisplayOrder(const std::vector<std::string>& names,
                                                      const std::vector<std::string>& reference);

    static constexpr std::size_t collapsedCount = 4;
    struct Shown {
        std::vector<std::string> names;
        std::size_t hidden = 0;
        bool operator==(const Shown&) const = default;
    };
    // Five names or more collapse to the first four unless expanded.
    static Shown shown(const std::vector<std::string>& names, bool expanded);
    static bool showsLess(std::size_t count, bool expanded) { return expanded && count > collapsedCount; }

    static bool isConfirmed(std::string_view name, const std::optional<std::set<std::string>>& confirmed);
    // The stored names without every element equal to `name`, or cleared when none is left.
    static FieldValue removing(const FieldValue& value, const std::string& name);
    // The stored names with each new trimmed name not yet present (ignoring case); none when nothing is added.
    static std::optional<FieldValue> adding(const FieldValue& value, const std::vector<std::string>& names);

    static std::string removeHelp(std::string_view name, bool confirmed);
    // The symbol of a known subject's kind.
    static std::string_view entitySymbol(std::string_view kind);
};

} // namespace quillon::app
