#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillon::core {

// The fields the grid can be sorted by, in menu order. The raw values are the stored form.
enum class SortField {
    projectOrder,
    name,
    dateModified,
    dateCreated,
    cameraTimecode,
    size,
    kind,
    rating,
    duration,
    resolution,
    frameRate,
    codec,
    quality,
};

inline constexpr std::array<SortField, 13> allSortFields{
    SortField::projectOrder,   SortField::name,       SortField::dateModified, SortField::dateCreated,
    SortField::cameraTimecode, SortField::size,       SortField::kind,         SortField::rating,
    SortField::duration,       SortField::resolution, SortField::frameRate,    SortField::codec,
    SortField::quality};

// The raw value, which is also the field's id.
std::string_view toString(SortField field);
std::optional<SortField> sortFieldFromString(std::string_view text);
// The menu label ("Project Order", "Quality (best shot)").
std::string_view label(SortField field);
// The symbol image name shown beside the label.
std::string_view systemImage(SortField field);
// True for the fields whose values come from probed technical metadata.
bool requiresMetadata(SortField field);

} // namespace quillon::core
