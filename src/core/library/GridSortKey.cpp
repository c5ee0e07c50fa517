#include "core/library/GridSortKey.h"

#include "core/common/Text.h"

#include <cmath>
#include <numeric>

namespace quillon::core {

namespace {

bool lacksValue(const GridSortKey& key) {
    return key.missing || std::isnan(key.value);
}

// Positions 0 ..< count sorted stably by their natural sort keys.
std::vector<std::size_t> naturalOrder(std::vector<std::string> keys) {
    std::vector<std::size_t> positions(keys.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return positions;
}

} // namespace

GridSortKey GridSortKey::cameraTimecode(std::optional<std::int64_t> startMs, std::int32_t nameRank) {
    if (!startMs) return makeMissing(nameRank);
    return present(static_cast<double>(*startMs), nameRank);
}

bool GridSortKey::areInIncreasingOrder(const GridSortKey& a, const GridSortKey& b, bool ascending) {
    const bool aMissing = lacksValue(a);
    const bool bMissing = lacksValue(b);
    if (aMissing) return bMissing && a.nameRank < b.nameRank;
    if (bMissing) return true;
    if (a.value == b.value) return a.nameRank < b.nameRank;
    return ascending ? a.value < b.value : a.value > b.value;
}

std::vector<std::size_t> GridSortKey::order(std::span<const GridSortKey> keys, bool ascending) {
    std::vector<std::size_t> positions(keys.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        return areInIncreasingOrder(keys[a], keys[b], ascending);
    });
    return positions;
}

std::unordered_map<std::string, double> GridSortKey::valueRanks(std::span<const std::string> values) {
    std::unordered_map<std::string, double> ranks;
    std::vector<std::string> distinct;
    for (const std::string& value : values)
        if (ranks.emplace(value, 0.0).second) distinct.push_back(value);
    std::vector<std::string> keys;
    keys.reserve(distinct.size());
    for (const std::string& text : distinct)
        keys.push_back(text::naturalSortKey(text));
    const std::vector<std::size_t> sorted = naturalOrder(std::move(keys));
    for (std::size_t p = 0; p < sorted.size(); ++p)
        ranks[distinct[sorted[p]]] = static_cast<double>(p);
    return ranks;
}

std::vector<std::size_t> GridSortKey::nameOrder(std::span<const std::string_view> names) {
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (std::string_view name : names)
        keys.push_back(text::naturalSortKey(name));
    return naturalOrder(std::move(keys));
}

std::vector<std::size_t> GridSortKey::mergedRanks(std::span<const std::string_view> ranked,
                                                  std::span<const std::string_view> added) {
    std::vector<std::size_t> ranks(ranked.size() + added.size());
    if (added.empty()) {
        std::iota(ranks.begin(), ranks.end(), std::size_t{0});
        return ranks;
    }
    // Each added item's insertion point in `ranked`: after every name that is not greater than its own.
    const std::vector<std::size_t> addedOrder = nameOrder(added);
    std::vector<std::size_t> insertion(addedOrder.size());
    for (std::size_t i = 0; i < addedOrder.size(); ++i) {
        const std::string_view name = added[addedOrder[i]];
        insertion[i] = static_cast<std::size_t>(
            std::upper_bound(ranked.begin(), ranked.end(), name,
                             [](std::string_view n, std::string_view r) { return text::naturalCompare(n, r) < 0; }) -
            ranked.begin());
    }
    // Insertion points rise along the sorted added items, so one walk numbers the merged list.
    std::size_t counter = 0;
    std::size_t next = 0;
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        for (; next < addedOrder.size() && insertion[next] <= k; ++next)
            ranks[ranked.size() + addedOrder[next]] = counter++;
        ranks[k] = counter++;
    }
    for (; next < addedOrder.size(); ++next)
        ranks[ranked.size() + addedOrder[next]] = counter++;
    return ranks;
}

std::optional<std::vector<std::size_t>>
GridSortKey::placementOrder(std::span<const std::optional<std::int32_t>> ranks, bool ascending) {
    std::size_t largest = 0;
    for (const std::optional<std::int32_t>& rank : ranks)
        largest = std::max(largest, static_cast<std::size_t>(*rank));
    std::vector<std::size_t> placed;
    placed.reserve(ranks.size());
    // Sparse ranks (far more slots than items) are sorted instead, to the same answer.
    if (largest / 4 > ranks.size()) {
        std::vector<std::size_t> positions(ranks.size());
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        std::sort(positions.begin(), positions.end(),
                  [&](std::size_t a, std::size_t b) { return *ranks[a] < *ranks[b]; });
        for (std::size_t i = 1; i < positions.size(); ++i)
            if (*ranks[positions[i]] == *ranks[positions[i - 1]]) return std::nullopt;
        if (!ascending) std::reverse(positions.begin(), positions.end());
        return positions;
    }
    constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
    std::vector<std::size_t> slots(largest + 1, kEmpty);
    for (std::size_t position = 0; position < ranks.size(); ++position) {
        std::size_t& slot = slots[static_cast<std::size_t>(*ranks[position])];
        if (slot != kEmpty) return std::nullopt;
        slot = position;
    }
    if (!ascending) std::reverse(slots.begin(), slots.end());
    for (std::size_t position : slots)
        if (position != kEmpty) placed.push_back(position);
    return placed;
}

} // namespace quillon::core
