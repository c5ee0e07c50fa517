#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon::core {

// A clip's key in the browse grid's sort: the sort field's value, whether the clip has one, and its
// position in name order, which breaks ties. Clips without a value come last in both directions; only
// the values reverse with the direction. A NaN value counts as missing.
struct GridSortKey {
    double value = 0;
    bool missing = false;
    std::int32_t nameRank = 0;

    bool operator==(const GridSortKey&) const = default;

    static GridSortKey present(double value, std::int32_t nameRank) { return {value, false, nameRank}; }
    static GridSortKey makeMissing(std::int32_t nameRank) { return {0, true, nameRank}; }
    static GridSortKey cameraTimecode(std::optional<std::int64_t> startMs, std::int32_t nameRank);

    static bool areInIncreasingOrder(const GridSortKey& a, const GridSortKey& b, bool ascending);
    // The positions of `keys` in sorted order; keys that compare equal keep their input order.
    static std::vector<std::size_t> order(std::span<const GridSortKey> keys, bool ascending);

    // The items in the order of their ranks, in linear time; empty when an item has no rank, a
    // negative rank, or shares its rank with another item. Fewer than two items come back unchanged.
    // `rank` maps an item to std::optional<std::int32_t>.
    template <class T, class RankFn>
    static std::optional<std::vector<T>> placeByRank(std::span<const T> items, RankFn&& rank, bool ascending);

    // Each identity's position in name order (natural order; equal names keep their input order).
    // An identity listed twice keeps its later position.
    template <class Id>
    static std::unordered_map<Id, std::int32_t> nameRanks(std::span<const std::pair<Id, std::string>> items);
    // Name ranks of `ranked` (already in name order, not re-sorted) merged with `added`: each added
    // item goes after every ranked name that is not greater than its own.
    template <class Id>
    static std::unordered_map<Id, std::int32_t>
    extendNameRanks(std::span<const std::pair<Id, std::string>> rankedInOrder,
                    std::span<const std::pair<Id, std::string>> appending);
    // Each distinct text's position among the distinct texts in natural order.
    static std::unordered_map<std::string, double> valueRanks(std::span<const std::string> values);

private:
    static std::int32_t clampedRank(std::size_t position) {
        return static_cast<std::int32_t>(
            std::min<std::size_t>(position, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    }
    // Positions of `names` in natural order, stable.
    static std::vector<std::size_t> nameOrder(std::span<const std::string_view> names);
    // The dense merged numbering: first the ranks of `ranked` by offset, then those of `added` by
    // input position.
    static std::vector<std::size_t> mergedRanks(std::span<const std::string_view> ranked,
                                                std::span<const std::string_view> added);
    // Slot placement of ranked positions; empty on a missing, negative or shared rank.
    static std::optional<std::vector<std::size_t>>
    placementOrder(std::span<const std::optional<std::int32_t>> ranks, bool ascending);

    template <class Id>
    static std::vector<std::string_view> namesOf(std::span<const std::pair<Id, std::string>> items) {
        std::vector<std::string_view> names;
        names.reserve(items.size());
        for (const auto& item : items)
            names.emplace_back(item.second);
        return names;
    }
};

template <class T, class RankFn>
std::optional<std::vector<T>> GridSortKey::placeByRank(std::span<const T> items, RankFn&& rank, bool ascending) {
    if (items.size() < 2) return std::vector<T>(items.begin(), items.end());
    std::vector<std::optional<std::int32_t>> ranks;
    ranks.reserve(items.size());
    for (const T& item : items) {
        std::optional<std::int32_t> r = rank(item);
        if (!r || *r < 0) return std::nullopt;
        ranks.push_back(r);
    }
    const std::optional<std::vector<std::size_t>> positions = placementOrder(ranks, ascending);
    if (!positions) return std::nullopt;
    std::vector<T> placed;
    placed.reserve(items.size());
    for (std::size_t position : *positions)
        placed.push_back(items[position]);
    return placed;
}

template <class Id>
std::unordered_map<Id, std::int32_t> GridSortKey::nameRanks(std::span<const std::pair<Id, std::string>> items) {
    const std::vector<std::size_t> sorted = nameOrder(namesOf(items));
    std::unordered_map<Id, std::int32_t> ranks;
    ranks.reserve(items.size());
    for (std::size_t p = 0; p < sorted.size(); ++p)
        ranks[items[sorted[p]].first] = clampedRank(p);
    return ranks;
}

template <class Id>
std::unordered_map<Id, std::int32_t>
GridSortKey::extendNameRanks(std::span<const std::pair<Id, std::string>> rankedInOrder,
                             std::span<const std::pair<Id, std::string>> appending) {
    const std::vector<std::size_t> merged = mergedRanks(namesOf(rankedInOrder), namesOf(appending));
    std::unordered_map<Id, std::int32_t> ranks;
    ranks.reserve(merged.size());
    // Assigned in rank order, so an identity listed twice keeps its later position.
    std::vector<const Id*> byRank(merged.size());
    for (std::size_t i = 0; i < rankedInOrder.size(); ++i)
        byRank[merged[i]] = &rankedInOrder[i].first;
    for (std::size_t i = 0; i < appending.size(); ++i)
        byRank[merged[rankedInOrder.size() + i]] = &appending[i].first;
    for (std::size_t rank = 0; rank < byRank.size(); ++rank)
        ranks[*byRank[rank]] = clampedRank(rank);
    return ranks;
}

} // namespace quillon::core
