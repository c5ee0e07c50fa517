#pragma once

#include "core/common/AssetID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quillon::core {

// The pure pieces of a smart bin's evaluation.
struct SmartBinEvaluator {
    // query, U+001F, scope (or U+001F "nil" without one), U+001F, tags revision, U+001F, population.
    static std::string cacheKey(std::string_view query, const std::optional<std::string>& scope,
                                std::int64_t tagsRevision, std::int64_t population);
    // True without a (non-blank) scope; else when the standardised path is the scope or lies inside it
    // (case-sensitive).
    static bool inScope(std::string_view path, const std::optional<std::string>& scope);
    // Pins first, then hits, each id once, excluded ids left out.
    static std::vector<AssetID> compose(const std::vector<AssetID>& queryHits,
                                        const std::vector<AssetID>& pins,
                                        const std::unordered_set<AssetID>& excludes);
};

// A saved collection may be opened only while at least one library root is loaded.
struct LegacyCollectionGate {
    static bool openIsAllowed(bool rootsIsEmpty) { return !rootsIsEmpty; }
};

} // namespace quillon::core
