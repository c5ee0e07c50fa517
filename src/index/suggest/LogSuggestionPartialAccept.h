#pragma once

#include "index/tables/logging/FieldValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::index {

// Accepting or rejecting part of a suggested list.
namespace LogSuggestionPartialAccept {

// A scalar or cleared replaces the current value; a list is appended to the current value's texts,
// skipping texts already present (letter case ignored). The result of a list is always a list.
FieldValue merge(const FieldValue& accepted, const std::optional<FieldValue>& current);
// A scalar as a one-element list (also when empty), a list as it is, cleared or none as empty.
std::vector<std::string> asList(const std::optional<FieldValue>& value);
// Without the first element equal to `text`; none when that empties the list; the list unchanged
// when nothing matched.
std::optional<std::vector<std::string>> removing(std::string_view text, const std::vector<std::string>& list);
// The suggested texts the current list does not hold (letter case ignored), in order; the suggestion
// unchanged when the current list is empty; none when nothing is left.
std::optional<std::vector<std::string>> reconciled(const std::vector<std::string>& suggested,
                                                   const std::vector<std::string>& current);

} // namespace LogSuggestionPartialAccept
} // namespace quillon::index
