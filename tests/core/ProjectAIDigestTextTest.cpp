#include "core/projects/ProjectAIDigest.h"

#include <gtest/gtest.h>

using quillon::core::ProjectAIDigest;

TEST(ProjectAIDigestText, SectionsInOrderWithRangesCountsAndTrimming) {
    ProjectAIDigest digest;
    digest.overview = "  \n Two days of games.\n ";
    digest.chapters = {
        {.title = "Warm-up", .fromClip = "A001", .toClip = "A004", .summary = "  Drills.  "},
        {.title = "Kick-off", .fromClip = "A005", .toClip = "", .summary = " "},
        {.title = "Late", .fromClip = std::nullopt, .toClip = "A009", .summary = "End."},
    };
    digest.entities = {{.name = "Coach", .clipCount = 1, .highlights = " shouting "},
                       {.name = "Ball", .clipCount = 0, .highlights = std::nullopt},
                       {.name = "Crowd", .clipCount = 2, .highlights = "  "}};
    digest.themes = {"speed", ""};
    digest.jerseyPairs = {"7:Ana"};
    digest.model = "m";
    EXPECT_EQ(digest.renderedText(), "Two days of games.\n\n"
                                     "CHAPTERS\n"
                                     "1. Warm-up (A001 \u2192 A004)\n"
                                     "   Drills.\n"
                                     "2. Kick-off (from A005)\n"
                                     "3. Late\n"
                                     "   End.\n\n"
                                     "KEY ENTITIES\n"
                                     "\u2022 Coach \u2014 1 clip. shouting\n"
                                     "\u2022 Ball\n"
                                     "\u2022 Crowd \u2014 2 clips\n\n"
                                     "THEMES\n"
                                     "\u2022 speed\n"
                                     "\u2022 ");
}

TEST(ProjectAIDigestText, DigestWithOnlyPairsAndModelRendersEmpty) {
    ProjectAIDigest digest;
    digest.overview = " \n";
    digest.jerseyPairs = {"7:Ana"};
    digest.model = "m";
    EXPECT_EQ(digest.renderedText(), "");
}
