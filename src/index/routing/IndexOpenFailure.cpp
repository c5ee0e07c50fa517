#include "index/routing/IndexOpenFailure.h"

#include <utility>

namespace quillon::index {

IndexOpenFailure::IndexOpenFailure(Kind kind, const std::string& text)
    : Error(kDomain, static_cast<int>(kind), text), kind_(kind) {}

IndexOpenFailure IndexOpenFailure::noDatabase(std::string label) {
    IndexOpenFailure e(Kind::noDatabase, "Couldn't open a library index for " + label +
                                             ". Nothing on disk was changed \xE2\x80\x94 try again, or free "
                                             "some memory and reopen the folder.");
    e.label_ = std::move(label);
    return e;
}

} // namespace quillon::index
