#include "core/platform/FileEvent.h"

namespace quillon::core {

std::string FileEvent::description() const {
    auto name = url.filename();
    if (name.empty() && url.has_relative_path()) name = url.parent_path().filename(); // "a/b/"
    return "FileEvent(" + name.string() + ", " + kind.description() + ", id=" + std::to_string(id) + ")";
}

} // namespace quillon::core
