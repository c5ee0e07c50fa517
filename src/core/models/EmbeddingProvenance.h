#pragma once

#include <cstdint>
#include <string_view>

namespace quillon::core {

// Whether a stored embedding vector must be made again.
struct EmbeddingProvenance {
    // True when the engine ids differ; otherwise true exactly when the stored stamp is lower.
    static bool isStale(std::string_view storedModel, std::int64_t storedNormVersion,
                        std::string_view activeModel, std::int64_t activeNormVersion) {
        if (storedModel != activeModel) return true;
        return storedNormVersion < activeNormVersion;
    }
};

} // namespace quillon::core
