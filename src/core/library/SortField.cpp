#include "core/library/SortField.h"

#include <cstddef>

namespace quillon::core {

namespace {

struct Row {
    SortField field;
    std::string_view raw;
    std::string_view label;
    std::string_view image;
    bool metadata;
};

constexpr std::array<Row, 13> kRows{{
    {SortField::projectOrder, "projectOrder", "Project Order", "list.number", false},
    {SortField::name, "name", "Name", "textformat.abc", false},
    {SortField::dateModified, "dateModified", "Date Modified", "calendar", false},
    {SortField::dateCreated, "dateCreated", "Date Created", "calendar.badge.plus", false},
    {SortField::cameraTimecode, "cameraTimecode", "Camera Timecode", "timer", false},
    {SortField::size, "size", "File Size", "externaldrive", false},
    {SortField::kind, "kind", "Media Kind", "rectangle.3.group", false},
    {SortField::rating, "rating", "Rating", "star.fill", false},
    {SortField::duration, "duration", "Duration", "clock", true},
    {SortField::resolution, "resolution", "Resolution", "aspectratio", true},
    {SortField::frameRate, "frameRate", "Frame Rate", "speedometer", true},
    {SortField::codec, "codec", "Codec", "shippingbox", true},
    {SortField::quality, "quality", "Quality (best shot)", "wand.and.stars", true},
}};

constexpr bool rowsInEnumOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<std::size_t>(kRows[i].field) != i) return false;
    return true;
}
static_assert(rowsInEnumOrder());

const Row& row(SortField field) {
    return kRows[static_cast<std::size_t>(field)];
}

} // namespace

std::string_view toString(SortField field) {
    return row(field).raw;
}

std::optional<SortField> sortFieldFromString(std::string_view text) {
    for (const Row& r : kRows)
        if (r.raw == text) return r.field;
    return std::nullopt;
}

std::string_view label(SortField field) {
    return row(field).label;
}
std::string_view systemImage(SortField field) {
    return row(field).image;
}
bool requiresMetadata(SortField field) {
    return row(field).metadata;
}

} // namespace quillon::core
