#include "index/suggest/SuggestedClipNavigator.h"

#include <algorithm>
#include <cstddef>

namespace quillon::index {

std::optional<core::AssetID> SuggestedClipNavigator::jump(const std::vector<core::AssetID>& order,
                                                          const std::unordered_set<core::AssetID>& pending,
                                                          const std::optional<core::AssetID>& from,
                                                          bool reverse) {
    if (order.empty() || pending.empty()) return std::nullopt;
    const std::size_t n = order.size();
    const auto start = from ? std::find(order.begin(), order.end(), *from) : order.end();
    if (start != order.end()) {
        std::size_t position = static_cast<std::size_t>(start - order.begin());
        // Unsigned arithmetic: one step back from 0 is n - 1.
        for (std::size_t step = 0; step < n; ++step) {
            position = reverse ? (position + n - 1) % n : (position + 1) % n;
            if (pending.contains(order[position])) return order[position];
        }
        return std::nullopt;
    }
    const auto isPending = [&](const core::AssetID& id) { return pending.contains(id); };
    if (reverse) {
        const auto it = std::find_if(order.rbegin(), order.rend(), isPending);
        return it == order.rend() ? std::nullopt : std::optional(*it);
    }
    const auto it = std::find_if(order.begin(), order.end(), isPending);
    return it == order.end() ? std::nullopt : std::optional(*it);
}

} // namespace quillon::index
