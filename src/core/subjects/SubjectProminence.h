#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quillon::core {

// Ranks the subjects seen in one clip: those that fill much of the clip, appear large in frame or are
// named by the vision model come first. Pure functions.
struct SubjectProminence {
    struct Weight {
        static constexpr double coverage = 0.5;
        static constexpr double boxArea = 0.2;
        static constexpr double mention = 0.3;
    };

    // A presence span of the subject, in milliseconds into the clip.
    struct SpanInput {
        std::int64_t fromMs = 0;
        std::int64_t toMs = 0;
        bool operator==(const SpanInput&) const = default;
    };

    // The evidence of one subject in one clip.
    struct Input {
        std::string subjectID;
        std::string name;
        std::vector<SpanInput> spans;
        std::vector<double> anchorAreas; // box areas as fractions of the frame
        bool mentioned = false;          // the model's reasoning names the subject
        bool isModelPrincipal = false;   // the model picked the subject as a principal
        bool operator==(const Input&) const = default;
    };

    struct Score {
        std::string subjectID;
        std::string name;
        double coverage = 0; // 0...1
        double boxArea = 0;  // 0...1
        bool mentioned = false;
        bool isModelPrincipal = false;
        double composite = 0;
        bool operator==(const Score&) const = default;
    };

    // Summed span lengths (negative ones as 0, overlaps not merged) over the clip's duration, capped at
    // 1; 0 without spans or for a duration of 0 or less.
    static double coverage(const std::vector<SpanInput>& spans, std::int64_t clipDurationMs);
    // The mean of the areas, each clamped to 0...1; 0 for none.
    static double boxArea(const std::vector<double>& areas);
    // 0.5 coverage + 0.2 box area + 0.3 when mentioned; being a model principal does not count here.
    static Score score(const Input& input, std::int64_t clipDurationMs);
    // Highest composite first; equal composites by name in natural order; equal names keep input order.
    static std::vector<Score> rank(const std::vector<Input>& inputs, std::int64_t clipDurationMs);
    // The model principals plus the first topN ranked subjects (topN below 0 counts as 0).
    static std::set<std::string> principalSet(const std::vector<Input>& inputs, std::int64_t clipDurationMs,
                                              std::int64_t topN);
    // The ranked scores of the principal set first, then the others, each group in rank order.
    static std::vector<Score> displayOrder(const std::vector<Input>& inputs, std::int64_t clipDurationMs,
                                           std::int64_t topN);
    // Names of scored subjects first in score order, then the other names in their order; names that
    // differ only in case appear once, as the first of them is spelled.
    static std::vector<std::string> reorder(const std::vector<std::string>& names,
                                            const std::vector<Score>& byProminenceOf);
};

} // namespace quillon::core
