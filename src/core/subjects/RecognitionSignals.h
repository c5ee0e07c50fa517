#pragma once

#include <cstdint>

namespace quillon::core {

// How a person, item or place can be recognised: a set of options over one integer.
struct RecognitionSignals {
    std::int64_t rawValue = 0;

    static const RecognitionSignals face;   // 1
    static const RecognitionSignals visual; // 2
    static const RecognitionSignals jersey; // 4

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(RecognitionSignals other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr void insert(RecognitionSignals other) { rawValue |= other.rawValue; }

    friend constexpr RecognitionSignals operator|(RecognitionSignals a, RecognitionSignals b) {
        return {a.rawValue | b.rawValue};
    }
    friend constexpr RecognitionSignals operator&(RecognitionSignals a, RecognitionSignals b) {
        return {a.rawValue & b.rawValue};
    }
    constexpr RecognitionSignals& operator|=(RecognitionSignals other) {
        rawValue |= other.rawValue;
        return *this;
    }
    bool operator==(const RecognitionSignals&) const = default;
};

inline constexpr RecognitionSignals RecognitionSignals::face{1};
inline constexpr RecognitionSignals RecognitionSignals::visual{2};
inline constexpr RecognitionSignals RecognitionSignals::jersey{4};

} // namespace quillon::core
