#pragma once

#include "core/media/LogMetadataVerdict.h"
#include "core/media/LogPixelRungVerdict.h"
#include "core/media/ResolvedPerceptionFormat.h"

#include <optional>
#include <string>

namespace quillon::core {

// Decides, per clip, which log curve its frames are read from. Pure.
struct CanonicalFrameNormalizer {
    // The strongest rung decides: the user's override ("off": none), then a decisive metadata verdict,
    // then the picture check. A camera that tags log footage as Rec.709 is not second-guessed: its pixel
    // curve is only offered as `pixelSuggestion`.
    static ResolvedPerceptionFormat resolve(const std::optional<std::string>& overrideRaw,
                                            const LogMetadataVerdict& metadataVerdict,
                                            const LogPixelRungVerdict& pixelVerdict);
};

} // namespace quillon::core
