#include "core/palette/TagStampConfirmation.h"

namespace quillon::core {

std::optional<std::string> TagStampConfirmation::text(const std::vector<StampedField>& fields) {
    if (fields.empty()) return std::nullopt;
    std::string out;
    for (const StampedField& field : fields) {
        if (!out.empty()) out += " \u00B7 ";
        out += field.label;
        if (field.values.empty()) {
            out += " cleared";
            continue;
        }
        out += " = ";
        for (std::size_t i = 0; i < field.values.size(); ++i) {
            if (i > 0) out += ", ";
            out += field.values[i];
        }
    }
    return out;
}

} // namespace quillon::core
