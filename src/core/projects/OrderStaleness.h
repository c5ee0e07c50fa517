#pragma once

#include <cstdint>

namespace quillon::core {

// Whether the clip order on show was computed from data that has changed since it was drawn.
class OrderStaleness {
public:
    OrderStaleness() = default;

    bool isStale() const { return isStale_; }
    std::int64_t staleSignalCount() const { return staleSignalCount_; }

    void markStale() {
        ++staleSignalCount_;
        isStale_ = true;
    }
    void clear() {
        isStale_ = false;
        staleSignalCount_ = 0;
    }

    bool operator==(const OrderStaleness&) const = default;

private:
    bool isStale_ = false;
    std::int64_t staleSignalCount_ = 0;
};

} // namespace quillon::core
