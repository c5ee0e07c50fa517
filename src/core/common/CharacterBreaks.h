#pragma once

#include <unicode/brkiter.h>

namespace quillon::core::detail {

// This thread's ICU character (grapheme) break iterator for the root locale; throws std::runtime_error
// when ICU cannot make one.
icu::BreakIterator& characterBreaks();

} // namespace quillon::core::detail
