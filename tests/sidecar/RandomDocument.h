#pragma once

#include "sidecar/format/QuillJSON.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillon::sidecar::fixtures {

// Random sidecar documents in the normal form the format keeps: ids lower-case, lists sorted by their
// merge order with one element per key, no empty lists where reading would drop them, whole seconds
// where the format keeps whole seconds. Such a document survives write, read and a merge with itself.
class RandomDocument {
public:
    explicit RandomDocument(std::uint32_t seed) : rng_(seed) {}

    QuillJSON document();
    MediaBlock media();
    AIBlock ai();
    UserBlock user();

    Marker marker(const std::string& id);
    Segment segment(const std::string& id);
    DerivationEdge derivation(const std::string& id);
    ClipProjectRef project(const std::string& id);
    ClipSubjectRef subject(const std::string& id);
    LogField logField();
    FieldProvenance provenance();
    BinState bin();
    Reframe reframe();
    Assertion assertion();

    // A text with letters, digits, "/", quotes, backslashes, control characters, NUL and non-ASCII.
    std::string text();
    // A small id from a small pool, so that two documents share ids.
    std::string id(int pool = 6);
    // Unix seconds from a small set (ties happen) with fractions that print exactly.
    double time();
    double number();
    bool coin() { return std::bernoulli_distribution(0.5)(rng_); }
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(rng_); }
    std::mt19937& rng() { return rng_; }

    // Sorts and deduplicates the keyed lists as the merge orders them.
    static void normalise(QuillJSON& doc);

private:
    template <class F> auto maybe(F f) -> std::optional<decltype(f())> {
        if (coin()) return f();
        return std::nullopt;
    }
    std::vector<std::string> texts(int min = 1);

    std::mt19937 rng_;
};

} // namespace quillon::sidecar::fixtures
