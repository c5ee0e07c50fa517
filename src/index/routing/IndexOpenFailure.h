#pragma once

#include "core/common/Error.h"

#include <string>
#include <string_view>

namespace quillon::index {

// No index at all could be had for the roots of a load. what() is the description text.
// Domain "QuillonIndex.IndexOpen", kind: Kind.
class IndexOpenFailure : public core::Error {
public:
    static constexpr std::string_view kDomain = "QuillonIndex.IndexOpen";

    enum class Kind { noDatabase };

    // Couldn't open a library index for <label>. Nothing on disk was changed — try again, or free some
    // memory and reopen the folder.
    static IndexOpenFailure noDatabase(std::string label);

    Kind kind() const { return kind_; }
    // The label of the roots that were being opened.
    const std::string& label() const { return label_; }
    std::string description() const { return what(); }

private:
    IndexOpenFailure(Kind kind, const std::string& text);
    Kind kind_;
    std::string label_;
};

} // namespace quillon::index
