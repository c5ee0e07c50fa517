#include "sidecar/format/ClipReasoning.h"

#include "core/suggestions/ClipEvidence.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Designated initializers leave the other members at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace quillon::sidecar {
namespace {

using core::ClipEvidence;

// Evidence with every field set, so that each case shows what the reasoning replaced.
ClipEvidence fullEvidence() {
    return ClipEvidence{
        .players = {"Jones"},
        .passer = "Smith",
        .actions = {"run"},
        .shot = "wide",
        .side = "offense",
        .team = "Home",
        .good = true,
        .slomo = core::SlowMotionVerdict{true, 0.95, "120 fps", 120.0},
        .keywords = {"rain"},
        .rationale = "evidence prose",
        .actionFragment = "evidence phrase",
        .principals = {"Jones"},
        .extraFields = {{"team", {"Home"}}, {"mood", {"calm"}}},
    };
}

TEST(ClipReasoningMerge, LaysTheReasoningOverTheEvidence) {
    struct Case {
        const char* name;
        ClipReasoning reasoning;
        std::function<void(ClipEvidence&)> change; // applied to fullEvidence() to give the expected result
    };
    const std::vector<Case> cases{
        {"empty reasoning changes nothing", {}, [](ClipEvidence&) {}},
        {"actions replace",
         {.actions = {"pass", "kick"}},
         [](ClipEvidence& e) {
             e.actions = {"pass", "kick"};
         }},
        {"shot, side and team replace",
         {.shot = "tight", .side = "defense", .team = "Away"},
         [](ClipEvidence& e) {
             e.shot = "tight";
             e.side = "defense";
             e.team = "Away";
         }},
        {"a false verdict replaces a true one", {.good = false}, [](ClipEvidence& e) { e.good = false; }},
        {"prose is trimmed",
         {.rationale = "  A run.\n", .actionFragment = "\tbreaks a tackle \n"},
         [](ClipEvidence& e) {
             e.rationale = "A run.";
             e.actionFragment = "breaks a tackle";
         }},
        {"blank prose keeps the evidence's",
         {.rationale = " \n\t ", .actionFragment = ""},
         [](ClipEvidence&) {}},
        {"principals replace",
         {.principals = {"Smith", "Lee"}},
         [](ClipEvidence& e) {
             e.principals = {"Smith", "Lee"};
         }},
        {"fields replace per key, empty lists leave the evidence alone",
         {.fields = {{"team", {}}, {"mood", {"tense", "calm"}}, {"weather", {"rain"}}}},
         [](ClipEvidence& e) {
             e.extraFields["mood"] = {"tense", "calm"};
             e.extraFields["weather"] = {"rain"};
         }},
    };
    for (const Case& c : cases) {
        ClipEvidence expected = fullEvidence();
        c.change(expected);
        EXPECT_EQ(c.reasoning.merged(fullEvidence()), expected) << c.name;
    }
}

TEST(ClipReasoningMerge, FillsEmptyEvidenceAndKeepsWhatTheReasoningCannotKnow) {
    const ClipReasoning reasoning{.actions = {"run"},
                                  .shot = "wide",
                                  .good = true,
                                  .rationale = "prose",
                                  .fields = {{"players", {"Lee"}}},
                                  .actionFragment = "runs",
                                  .principals = {"Lee"}};
    const ClipEvidence merged = reasoning.merged(ClipEvidence{});
    EXPECT_EQ(merged, (ClipEvidence{.actions = {"run"},
                                    .shot = "wide",
                                    .good = true,
                                    .rationale = "prose",
                                    .actionFragment = "runs",
                                    .principals = {"Lee"},
                                    .extraFields = {{"players", {"Lee"}}}}));
    // The model's player names travel in the fields, never into the clip's own player list.
    EXPECT_TRUE(merged.players.empty());
}

} // namespace
} // namespace quillon::sidecar
