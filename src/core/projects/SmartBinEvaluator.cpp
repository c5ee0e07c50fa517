#include "core/projects/SmartBinEvaluator.h"

#include "core/common/Text.h"
#include "core/platform/StandardPath.h"
#include "core/scan/ScanReconciler.h"

#include <fmt/format.h>

namespace quillon::core {

std::string SmartBinEvaluator::cacheKey(std::string_view query, const std::optional<std::string>& scope,
                                        std::int64_t tagsRevision, std::int64_t population) {
    constexpr std::string_view sep = "\x1F";
    std::string key(query);
    key += sep;
    if (scope) {
        key += *scope;
    } else {
        key += sep;
        key += "nil";
    }
    key += sep;
    key += fmt::format("{}", tagsRevision);
    key += sep;
    key += fmt::format("{}", population);
    return key;
}

bool SmartBinEvaluator::inScope(std::string_view path, const std::optional<std::string>& scope) {
    if (!scope) return true;
    const std::string trimmedScope = text::trimmed(*scope);
    if (trimmedScope.empty()) return true;
    const std::string s = detail::standardizedFilePath(trimmedScope).native();
    const std::string p = detail::standardizedFilePath(path).native();
    return p == s || ScanReconciler::isPath(p, s);
}

std::vector<AssetID> SmartBinEvaluator::compose(const std::vector<AssetID>& queryHits,
                                                const std::vector<AssetID>& pins,
                                                const std::unordered_set<AssetID>& excludes) {
    std::vector<AssetID> out;
    std::unordered_set<AssetID> taken;
    const auto walk = [&](const std::vector<AssetID>& ids) {
        for (const AssetID& id : ids)
            if (!excludes.contains(id) && taken.insert(id).second) out.push_back(id);
    };
    walk(pins);
    walk(queryHits);
    return out;
}

} // namespace quillon::core
