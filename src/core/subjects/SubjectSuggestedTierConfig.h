#pragma once

namespace quillon::core {

// The effective suggested-tier setting of subject review.
class SubjectSuggestedTierConfig {
public:
    static constexpr double defaultThreshold = 0.9;
    static constexpr double minimumThreshold = 0.5;

    // Clamps into [0.5, 1.0]; a value that is not a number becomes 0.5.
    explicit SubjectSuggestedTierConfig(double threshold)
        : threshold_(!(threshold > minimumThreshold) ? minimumThreshold
                                                     : (threshold > 1.0 ? 1.0 : threshold)) {}

    double threshold() const { return threshold_; }

    bool operator==(const SubjectSuggestedTierConfig&) const = default;

private:
    double threshold_;
};

} // namespace quillon::core
