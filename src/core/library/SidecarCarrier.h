#pragma once

namespace quillon::core {

// Which sidecar formats carry a change: only the JSON sidecar (AI results, transcripts, recognised
// text, reasoning) or the XMP sidecar too (user metadata: titles, notes, tags, ratings, flags, markers,
// segments, log overrides, reframes, palette fields).
enum class SidecarCarrier { jsonOnly, jsonAndXMP };

} // namespace quillon::core
