#include "core/rename/BestNameComposer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::core {
namespace {

FieldDef field(std::string key, FieldKind kind, std::int64_t order) {
    return FieldDef(FieldDef::Init{.key = std::move(key), .label = "L", .kind = kind, .order = order});
}

RenameContext logged(std::map<std::string, std::vector<std::string>> values) {
    RenameContext context;
    context.logFields = std::move(values);
    return context;
}

TEST(BestNameComposerTest, PredictsWhoWhatAndDescriptionFromWhatIsLogged) {
    const LogSelectorProfile palette(LogSelectorProfile::Init{
        .name = "Match",
        .fields = {field("cast", FieldKind::subject, 5), field("lead", FieldKind::subject, 2),
                   field("team", FieldKind::players, 1), field("play", FieldKind::select, 3),
                   field("action", FieldKind::text, 4)}});
    RenameContext fragment = logged({{"play", {"corner"}}});
    fragment.actionFragment = "heads it in";
    RenameContext blankFragment = logged({{"play", {"corner"}}});
    blankFragment.actionFragment = " \n";
    RenameContext described;
    described.aiDescription = " ";
    RenameContext emptyDescription;
    emptyDescription.aiDescription = "";

    struct Case {
        const char* name;
        std::vector<RenameContext> contexts;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"no contexts", {}, "{date:YYYY-MM-DD}_{original}"},
        {"nothing logged", {logged({}), logged({{"cast", {}}})}, "{date:YYYY-MM-DD}_{original}"},
        {"players when no subject", {logged({{"team", {"A"}}})}, "{date:YYYY-MM-DD}_{original}_{f:team}"},
        {"a subject beats players; lower order wins",
         {logged({{"team", {"A"}}, {"cast", {"C"}}}), logged({{"lead", {"B"}}})},
         "{date:YYYY-MM-DD}_{original}_{f:lead}"},
        {"the action field beats a fragment", {fragment, logged({{"action", {"shot"}}})},
         "{date:YYYY-MM-DD}_{original}_{f:action}"},
        {"a fragment beats a select field", {fragment}, "{date:YYYY-MM-DD}_{original}_{action}"},
        {"a blank fragment does not count", {blankFragment}, "{date:YYYY-MM-DD}_{original}_{f:play}"},
        {"a blank description counts, an empty one does not", {described, emptyDescription},
         "{date:YYYY-MM-DD}_{original}_{compact_description}"},
        {"an empty description alone", {emptyDescription}, "{date:YYYY-MM-DD}_{original}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BestNameComposer::templateFor(palette, c.contexts), c.expected) << c.name;

    RenameContext everything = logged({{"cast", {"C"}}, {"action", {"shot"}}});
    everything.aiDescription = "x";
    EXPECT_EQ(BestNameComposer::templateFor(palette, {everything}),
              "{date:YYYY-MM-DD}_{original}_{f:cast}_{f:action}_{compact_description}");
}

} // namespace
} // namespace quillon::core
