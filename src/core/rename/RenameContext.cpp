#include "core/rename/RenameContext.h"

#include <utility>

namespace quillon::core {

RenameContext RenameContext::with(std::filesystem::path url, std::int64_t newIndex) const {
    RenameContext copy = *this;
    copy.originalURL = std::move(url);
    copy.index = newIndex;
    return copy;
}

RenameContext RenameContext::withSequenceOffset(std::int64_t offset) const {
    RenameContext copy = *this;
    copy.sequenceOffset = offset;
    return copy;
}

RenameContext RenameContext::withScopedNaming(std::optional<std::string> fragment, std::vector<std::string> fieldKeys,
                                              std::vector<std::string> stripNames,
                                              std::map<std::string, std::vector<std::string>> reorderedLogFields) const {
    RenameContext copy = *this;
    copy.actionFragment = std::move(fragment);
    copy.subjectFieldKeys = std::move(fieldKeys);
    copy.subjectStripNames = std::move(stripNames);
    copy.logFields = std::move(reorderedLogFields);
    return copy;
}

} // namespace quillon::core
