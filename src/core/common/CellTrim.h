#pragma once

#include <string>
#include <string_view>

namespace quillon::core::detail {

// The text (invalid UTF-8 read as U+FFFD) without its leading and trailing code points for which `trim`
// holds; inner ones stay.
std::string trimScalars(std::string_view s, bool (*trim)(char32_t));

} // namespace quillon::core::detail
