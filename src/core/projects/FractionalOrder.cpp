#include "core/projects/FractionalOrder.h"

#include <array>
#include <cstddef>
#include <vector>

namespace quillon::core {

namespace {

using Digits = std::vector<int>;

constexpr int kBase = 36;
constexpr int kMiddle = 18;

const std::array<int, 256>& valueTable() {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (std::size_t i = 0; i < FractionalOrder::digits.size(); ++i)
            t[static_cast<unsigned char>(FractionalOrder::digits[i])] = static_cast<int>(i);
        return t;
    }();
    return table;
}

std::optional<Digits> sanitize(std::optional<std::string_view> key) {
    if (!key) return std::nullopt;
    const auto& table = valueTable();
    Digits out;
    out.reserve(key->size());
    for (char c : *key)
        if (const int v = table[static_cast<unsigned char>(c)]; v >= 0) out.push_back(v);
    while (!out.empty() && out.back() == 0)
        out.pop_back();
    if (out.empty()) return std::nullopt;
    return out;
}

std::string render(const Digits& d) {
    std::string out;
    out.reserve(d.size());
    for (int v : d)
        out.push_back(FractionalOrder::digits[static_cast<std::size_t>(v)]);
    return out;
}

Digits tail(const Digits& d, std::size_t from) {
    return from < d.size() ? Digits(d.begin() + static_cast<std::ptrdiff_t>(from), d.end()) : Digits{};
}

// A digit list strictly between a (empty stands for 0) and b (absent stands for 1), given a < b.
Digits midpoint(const Digits& a, const std::optional<Digits>& b) {
    if (b && !b->empty()) {
        std::size_t n = 0;
        while (n < b->size() && (n < a.size() ? a[n] : 0) == (*b)[n])
            ++n;
        if (n > 0) {
            Digits out(b->begin(), b->begin() + static_cast<std::ptrdiff_t>(n));
            const Digits rest = midpoint(tail(a, n), tail(*b, n));
            out.insert(out.end(), rest.begin(), rest.end());
            return out;
        }
    }
    const int x = a.empty() ? 0 : a.front();
    const int y = (b && !b->empty()) ? b->front() : kBase;
    if (y - x >= 2) return Digits{(x + y + 1) / 2};
    if (b && b->size() > 1) return Digits{y};
    Digits out{x};
    const Digits rest = midpoint(tail(a, 1), std::nullopt);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::string appendDigits(const Digits& k) {
    for (std::size_t i = 0; i < k.size(); ++i) {
        if (k[i] < kBase - 1) {
            Digits out(k.begin(), k.begin() + static_cast<std::ptrdiff_t>(i));
            out.push_back(k[i] + 1);
            return render(out);
        }
    }
    Digits out = k;
    out.push_back(kMiddle);
    return render(out);
}

// <0 when a orders before b; a proper prefix orders first.
int compareDigits(const Digits& a, const Digits& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

std::optional<int> FractionalOrder::digitValue(char c) {
    const int v = valueTable()[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    return v;
}

std::string FractionalOrder::append(std::optional<std::string_view> after) {
    const auto k = sanitize(after);
    if (!k) return std::string(middleKey);
    return appendDigits(*k);
}

std::string FractionalOrder::prepend(std::optional<std::string_view> before) {
    const auto k = sanitize(before);
    if (!k) return std::string(middleKey);
    for (std::size_t i = 0; i < k->size(); ++i) {
        if ((*k)[i] > 1) {
            Digits out(k->begin(), k->begin() + static_cast<std::ptrdiff_t>(i));
            out.push_back((*k)[i] - 1);
            return render(out);
        }
    }
    return render(midpoint(Digits{}, *k));
}

std::string FractionalOrder::between(std::optional<std::string_view> lower,
                                     std::optional<std::string_view> upper) {
    const auto lo = sanitize(lower);
    const auto hi = sanitize(upper);
    if (lo && hi) {
        if (compareDigits(*lo, *hi) < 0) return render(midpoint(*lo, *hi));
        return appendDigits(*lo); // equal or inverted bounds: after the greater one, the lower bound
    }
    if (lo) return render(midpoint(*lo, std::nullopt));
    if (hi) return render(midpoint(Digits{}, *hi));
    return render(midpoint(Digits{}, std::nullopt));
}

bool FractionalOrder::isValid(std::string_view key) {
    if (key.empty() || key.back() == '0') return false;
    for (char c : key)
        if (!digitValue(c)) return false;
    return true;
}

} // namespace quillon::core
