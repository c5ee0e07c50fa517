#pragma once

#include "index/tables/logging/FieldValue.h"

#include <string>
#include <vector>

namespace quillon::app::test {

// Short spellings of field values for tables of cases.
inline index::FieldValue sc(const std::string& text) {
    return index::FieldValue::scalar(text);
}
inline index::FieldValue li(std::vector<std::string> texts) {
    return index::FieldValue::list(std::move(texts));
}
inline const index::FieldValue none = index::FieldValue::cleared();

} // namespace quillon::app::test
