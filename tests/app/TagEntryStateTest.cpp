#include "app/views/logging/TagEntryState.h"

#include <gtest/gtest.h>

namespace quillon::app {
namespace {

using index::TagSuggestion;

std::vector<TagSuggestion> hits(std::initializer_list<const char*> tags) {
    std::vector<TagSuggestion> out;
    for (const char* tag : tags) {
        TagSuggestion hit;
        hit.tag = tag;
        out.push_back(hit);
    }
    return out;
}

TagEntryState showing(std::initializer_list<const char*> tags, const std::string& draft = "x") {
    TagEntryState state;
    state.edit(draft);
    state.applyRefresh(draft, hits(tags));
    return state;
}

TEST(TagEntryStateTest, TrailingSeparatorCommitsAndEmptiesTheField) {
    struct Case {
        std::string typed;
        std::optional<std::string> committed;
    } cases[] = {{",", std::nullopt}, {"rain, wind;", "rain, wind"}, {"  dusk ,", "dusk"}, {" ;", std::nullopt}};
    for (const auto& c : cases) {
        TagEntryState state;
        const auto edit = state.edit(c.typed);
        EXPECT_EQ(edit.committed, c.committed) << c.typed;
        EXPECT_EQ(edit.shown, "") << c.typed;
        EXPECT_FALSE(edit.refresh) << c.typed;
        EXPECT_EQ(state.draft, "") << c.typed;
    }
    TagEntryState state;
    const auto edit = state.edit("a,b");
    EXPECT_EQ(edit.shown, "a,b") << "an inner separator stays part of the tag";
    EXPECT_TRUE(edit.refresh);
    EXPECT_FALSE(edit.committed);
}

TEST(TagEntryStateTest, KeysCommitHighlightOrFirstAndWrap) {
    auto state = showing({"a1", "a2", "a3"});
    state.arrow(1);
    state.arrow(1);
    EXPECT_EQ(state.highlight, 2U);
    state.arrow(1);
    EXPECT_EQ(state.highlight, 0U) << "Down on the last wraps to the first";
    state.arrow(-1);
    EXPECT_EQ(state.highlight, 2U) << "Up on the first wraps to the last";
    auto tabbed = state;
    EXPECT_EQ(tabbed.tab(), "a1") << "Tab takes the first whatever the highlight";
    EXPECT_EQ(state.submit(), "a3");
    EXPECT_FALSE(state.showSuggestions);
    EXPECT_TRUE(state.suggestions.empty());
    EXPECT_EQ(state.draft, "");

    auto hidden = showing({"a1", "a2"}, "typed ");
    hidden.arrow(1);
    hidden.escape();
    EXPECT_EQ(hidden.draft, "typed ") << "Escape keeps the draft";
    auto tabHidden = hidden;
    EXPECT_EQ(tabHidden.tab(), "a1") << "the suggestions remain while hidden";
    EXPECT_EQ(hidden.submit(), "typed") << "Return commits the trimmed draft while hidden";

    TagEntryState empty;
    empty.arrow(1);
    EXPECT_EQ(empty.highlight, 0U);
    EXPECT_EQ(empty.tab(), std::nullopt);
}

TEST(TagEntryStateTest, BlankDraftShowsNothingAndCommitsNothing) {
    TagEntryState state;
    state.edit("   ");
    state.applyRefresh("   ", hits({"ignored"}));
    EXPECT_FALSE(state.showSuggestions);
    EXPECT_TRUE(state.suggestions.empty());
    EXPECT_EQ(state.submit(), std::nullopt);
    EXPECT_EQ(state.draft, "   ") << "the spaces stay in the field";

    auto create = showing({}, "new tag");
    EXPECT_TRUE(create.showSuggestions) << "the popover shows for any non-empty draft";
    EXPECT_TRUE(create.showsCreateHint());
    EXPECT_EQ(create.createHint(), "Press Return to create \"new tag\"");
    EXPECT_EQ(TagEntryState::placeholder(false), "Add tags\u2026");
    EXPECT_EQ(TagEntryState::placeholder(true), "Add tag");
}

TEST(TagEntryStateTest, SuggestionRowTexts) {
    const auto now = core::unixTime(1'700'000'000);
    struct Case {
        std::int64_t uses;
        std::optional<double> daysAgo;
        std::string subtitle;
    } cases[] = {{0, std::nullopt, "new"},
                 {1, std::nullopt, "used once"},
                 {3, 2.0, "used 3 times \u00B7 last 2 days ago"},
                 {2, 1.0 / 24 * 5, "used 2 times \u00B7 last 5 hours ago"},
                 {1, 400.0, "used once \u00B7 last 1 year ago"}};
    for (const auto& c : cases) {
        TagSuggestion hit;
        hit.tag = "t";
        hit.useCount = c.uses;
        if (c.daysAgo) hit.lastUsedAt = core::unixTime(1'700'000'000 - *c.daysAgo * 86400);
        EXPECT_EQ(TagEntryState::subtitle(hit, now), c.subtitle);
    }
    EXPECT_EQ(TagEntryState::scoreBadge(0.856), "0.86");
    EXPECT_EQ(TagEntryState::scoreBadge(1), "1.00");
}

} // namespace
} // namespace quillon::app
