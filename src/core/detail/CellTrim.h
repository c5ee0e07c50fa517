#pragma once

#include <string>
#include <string_view>

namespace quillon::core::detail {

// Removes space separators and tabs at both ends (line breaks stay): the trim of lookup-table cells,
// codes and queries. Invalid UTF-8 is read as U+FFFD.
std::string trimSpacesAndTabs(std::string_view s);

} // namespace quillon::core::detail
