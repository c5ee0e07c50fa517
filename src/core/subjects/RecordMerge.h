#pragma once

#include "core/common/CanonicalText.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// The record and list rules shared by the merges of project records. A record has `id`, `updatedAt` and
// `deleted`.
namespace quillon::core::detail {

// The later updatedAt wins (A only when strictly later); at equal times the tombstone; then, with
// `equalityTest`, A when the two are equal; then the version whose text orders first, A when the texts
// are equal. `textOf` gives a version's text (empty when it cannot be encoded).
template <class R, class TextOf>
const R& recordWinner(const R& a, const R& b, bool equalityTest, TextOf textOf) {
    if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt ? a : b;
    if (a.deleted != b.deleted) return a.deleted ? a : b;
    if (equalityTest && a == b) return a;
    return canonicalCompare(textOf(a), textOf(b)) <= 0 ? a : b;
}

// Walks `a` then `b`, keeping one record per id (canonically equal ids are one); a record whose id is
// kept already replaces it with merge(kept, record). The result is sorted by `less`.
template <class R, class Merge, class Less>
std::vector<R> mergeByID(const std::vector<R>& a, const std::vector<R>& b, Merge merge, Less less) {
    std::vector<R> out;
    out.reserve(a.size() + b.size());
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(a.size() + b.size());
    for (const auto* list : {&a, &b}) {
        for (const R& record : *list) {
            auto [it, inserted] = index.try_emplace(canonicalForm(record.id), out.size());
            if (inserted)
                out.push_back(record);
            else
                out[it->second] = merge(out[it->second], record);
        }
    }
    std::sort(out.begin(), out.end(), less);
    return out;
}

// Members and sequence items: by order key, then by id.
template <class R> bool orderKeyThenIDLess(const R& x, const R& y) {
    if (const int c = canonicalCompare(x.orderKey, y.orderKey); c != 0) return c < 0;
    return canonicalLess(x.id, y.id);
}

template <class R> bool idLess(const R& x, const R& y) {
    return canonicalLess(x.id, y.id);
}

} // namespace quillon::core::detail
