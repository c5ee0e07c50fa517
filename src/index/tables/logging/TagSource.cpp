#include "index/tables/logging/TagSource.h"

namespace quillon::index {

std::string_view toString(TagSource source) {
    switch (source) {
    case TagSource::xmp:
        return "xmp";
    case TagSource::user:
        return "user";
    case TagSource::ai:
        return "ai";
    case TagSource::preset:
        return "preset";
    case TagSource::log:
        return "log";
    case TagSource::subject:
        return "subject";
    }
    return "user";
}

std::optional<TagSource> tagSourceFromString(std::string_view raw) {
    for (TagSource source : kAllTagSources)
        if (toString(source) == raw) return source;
    return std::nullopt;
}

} // namespace quillon::index
