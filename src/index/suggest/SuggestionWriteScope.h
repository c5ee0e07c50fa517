#pragma once

#include "core/common/AssetID.h"
#include "sidecar/format/LogSource.h"

#include <vector>

namespace quillon::index {

struct FieldWrite;

// How far a write may spread over a selection: a suggestion belongs to the clip it was made for, a
// person's edit applies to every selected clip.
namespace SuggestionWriteScope {

// The origin alone for an AI value, otherwise the selection unchanged.
std::vector<core::AssetID> targets(sidecar::LogSource source, const core::AssetID& origin,
                                   const std::vector<core::AssetID>& selection);
// True exactly when the write's source is AI.
bool mustStayOnOneClip(const FieldWrite& write);

} // namespace SuggestionWriteScope
} // namespace quillon::index
