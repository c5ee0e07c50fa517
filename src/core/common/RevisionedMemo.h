#pragma once

#include <optional>
#include <utility>

namespace quillon::core {

// One computed value together with the epoch it was computed for; handed back only for that epoch.
// A plain value without locking: its owner guards it.
template <class Epoch, class Value> class RevisionedMemo {
public:
    // The value when it was stored for an equal epoch; an older value is neither returned nor dropped.
    std::optional<Value> value(const Epoch& epoch) const {
        if (stored_ && stored_->first == epoch) return stored_->second;
        return std::nullopt;
    }
    void store(Value value, Epoch epoch) { stored_.emplace(std::move(epoch), std::move(value)); }
    void invalidate() { stored_.reset(); }
    // Whether a value is held, whatever its epoch.
    bool hasValue() const { return stored_.has_value(); }

private:
    std::optional<std::pair<Epoch, Value>> stored_;
};

} // namespace quillon::core
