#include "FieldValueLiterals.h"

#include "app/views/logging/FieldControlValues.h"
#include "app/views/logging/FieldSuggestionValues.h"
#include "app/views/logging/SubjectFieldValues.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillon::app {
namespace {

using index::FieldValue;
using V = FieldControlValues;
using S = SubjectFieldValues;
using Strings = std::vector<std::string>;

using test::li;
using test::none;
using test::sc;

core::FieldDef field(core::FieldKind kind, Strings options = {}) {
    return core::FieldDef(core::FieldDef::Init{.key = "cam", .label = "Camera", .kind = kind, .options = std::move(options)});
}

TEST(FieldControlValuesTest, FlagRatingColourAndSwitchClicks) {
    // Flag: the lower-cased first value decides the active button; clicking it clears, the other replaces.
    EXPECT_TRUE(V::flagActive(sc("GOOD"), "good"));
    EXPECT_FALSE(V::flagActive(sc("yes"), "good"));
    EXPECT_EQ(V::flagClick(sc("GOOD"), "good"), none);
    EXPECT_EQ(V::flagClick(sc("good"), "bad"), sc("bad"));
    EXPECT_EQ(V::flagClick(none, "good"), sc("good"));

    struct Rating {
        FieldValue value;
        std::int64_t stars;
    } ratings[] = {{sc("3"), 3}, {sc("+4"), 4}, {sc("7"), 7}, {sc("3.5"), 0}, {sc("abc"), 0}, {sc("-2"), -2},
                   {li({"4"}), 4}, {sc("99999999999999999999"), 0}, {none, 0}};
    for (const auto& r : ratings) EXPECT_EQ(V::rating(r.value), r.stars) << r.value.firstText().value_or("<cleared>");
    EXPECT_EQ(V::starClick(sc("3"), 3), none);
    EXPECT_EQ(V::starClick(sc("3"), 5), sc("5"));
    EXPECT_EQ(V::starClick(sc("7"), 5), sc("5")) << "no star clears a rating above five";

    EXPECT_EQ(V::colorLabel(sc("Red")), "Red");
    EXPECT_EQ(V::colorLabel(sc("magenta")), "Magenta");
    EXPECT_EQ(V::colorLabel(none), "None");
    EXPECT_TRUE(V::swatch(V::currentColor(sc("Red"))).has_value());
    EXPECT_FALSE(V::swatch(std::string("Red")).has_value()) << "the table is matched case-sensitively";
    EXPECT_FALSE(V::swatch(V::currentColor(sc("magenta"))).has_value());
    EXPECT_EQ(V::colorClick(sc("Red"), "red"), none);
    EXPECT_EQ(V::colorClick(sc("magenta"), "blue"), sc("blue"));
    Strings names;
    for (const auto& option : V::colorOptions()) names.emplace_back(option.name);
    EXPECT_EQ(names, (Strings{"red", "orange", "yellow", "green", "blue", "purple"}));

    EXPECT_TRUE(V::toggleOn(sc("True")));
    for (const auto& off : {sc("yes"), sc("1"), none}) EXPECT_FALSE(V::toggleOn(off));
    EXPECT_EQ(V::toggleWrite(false), sc("false")) << "switching off never clears";
}

TEST(FieldControlValuesTest, OptionChipsSelectAndToggleByExactText) {
    EXPECT_TRUE(V::selectActive(li({"B-cam", "A-cam"}), "B-cam"));
    EXPECT_FALSE(V::selectActive(li({"B-cam", "A-cam"}), "A-cam"));
    EXPECT_FALSE(V::selectActive(sc("b-cam"), "B-cam"));
    EXPECT_EQ(V::selectClick(li({"B-cam", "A-cam"}), "A-cam"), sc("A-cam")) << "a stored list collapses to a scalar";
    EXPECT_EQ(V::selectClick(sc("A-cam"), "A-cam"), none);

    struct Case {
        FieldValue value;
        std::string option;
        FieldValue written;
    } cases[] = {{sc("x"), "y", li({"x", "y"})},
                 {li({"x"}), "x", none},
                 {li({"x", "y", "x"}), "x", li({"y", "x"})},
                 {li({"y", "x"}), "z", li({"y", "x", "z"})},
                 {none, "x", li({"x"})}};
    for (const auto& c : cases) EXPECT_EQ(V::multiSelectClick(c.value, c.option), c.written) << c.option;

    EXPECT_FALSE(V::showsOptionChips(field(core::FieldKind::select), false));
    EXPECT_TRUE(V::showsOptionChips(field(core::FieldKind::select), true));
    EXPECT_TRUE(V::showsOptionChips(field(core::FieldKind::select, {"A"}), false));
}

TEST(FieldControlValuesTest, TextNumberTokensAndDatesWriteTheirForms) {
    EXPECT_EQ(V::numberCommit("  12 "), sc("12"));
    EXPECT_EQ(V::numberCommit("twelve"), sc("twelve"));
    EXPECT_EQ(V::numberCommit(" \n "), none);
    EXPECT_EQ(V::textCommit("  note  "), sc("  note  ")) << "text is stored as typed";
    EXPECT_EQ(V::textCommit(" \n\t"), none);

    struct Add {
        FieldValue value;
        std::string typed;
        std::optional<FieldValue> written;
    } adds[] = {{sc("sun"), "rain", li({"sun", "rain"})},
                {li({"sun"}), " sun ", std::nullopt},
                {li({"sun"}), "Sun", li({"sun", "Sun"})},
                {li({"sun"}), "a, b", li({"sun", "a, b"})},
                {none, "", std::nullopt}};
    for (const auto& a : adds) EXPECT_EQ(V::tokenAdd(a.value, a.typed), a.written) << a.typed;
    EXPECT_EQ(V::tokenRemove(li({"a", "b", "a"}), "a"), li({"b"}));
    EXPECT_EQ(V::tokenRemove(sc("a"), "a"), none);

    EXPECT_EQ(V::parseISODay(std::string("2024-02-29")), QDate(2024, 2, 29));
    for (const auto& bad : {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("2024-2-3"),
                            std::optional<std::string>("2023-02-29"), std::optional<std::string>("yesterday")})
        EXPECT_FALSE(V::parseISODay(bad).has_value()) << bad.value_or("<none>");
    EXPECT_EQ(V::dateWrite(QDate(2025, 1, 5)), sc("2025-01-05"));
    EXPECT_TRUE(V::showsDateClear(sc("garbage")));
    EXPECT_TRUE(V::showsDateClear(sc("")));
    EXPECT_FALSE(V::showsDateClear(li({})));
    EXPECT_FALSE(V::showsDateClear(none));
}

TEST(FieldControlValuesTest, AddingAnOptionSelectsAnExistingOneOrAsksToAdd) {
    using Kind = V::AddOptionStep::Kind;
    const auto single = field(core::FieldKind::select, {"A-cam", "B-cam"});
    const auto multi = field(core::FieldKind::multiSelect, {"A-cam", "B-cam"});
    EXPECT_EQ(V::addOptionSubmit(single, "  "), (V::AddOptionStep{Kind::close, ""}));
    EXPECT_EQ(V::addOptionSubmit(single, "b-cam"), (V::AddOptionStep{Kind::selectExisting, "B-cam"}));
    EXPECT_EQ(V::addOptionSubmit(single, "  C-cam "), (V::AddOptionStep{Kind::confirmNew, "C-cam"}));

    EXPECT_EQ(V::commitExisting(single, sc("B-cam"), "B-cam"), none) << "choosing the selected option again clears it";
    EXPECT_EQ(V::commitExisting(single, none, "B-cam"), sc("B-cam"));
    EXPECT_EQ(V::commitExisting(multi, li({"B-cam"}), "B-cam"), li({"B-cam"})) << "never removed this way";
    EXPECT_EQ(V::commitNewOption(single, sc("A-cam"), "C-cam"), sc("C-cam"));
    EXPECT_EQ(V::commitNewOption(multi, li({"A-cam", "C-cam"}), "C-cam"), li({"A-cam", "C-cam"}));
    EXPECT_EQ(V::commitNewOption(multi, sc("A-cam"), "C-cam"), li({"A-cam", "C-cam"}));

    EXPECT_EQ(V::addOptionTitle("C-cam", "Camera"), "Add \u201CC-cam\u201D to Camera?");
    EXPECT_EQ(V::addOptionMessage("C-cam", "Camera", "Doc"),
              "This adds \u201CC-cam\u201D to the \u201CCamera\u201D options in palette \u201CDoc\u201D. This updates every project using this palette.");
}

TEST(SubjectFieldValuesTest, DisplayOrderCollapseAddAndRemove) {
    EXPECT_EQ(S::applyDisplayOrder({"Cy", "Ana", "Bo", "Dee"}, {"bo", "ANA", "bo"}), (Strings{"Bo", "Ana", "Cy", "Dee"}));
    EXPECT_EQ(S::applyDisplayOrder({"ana", "Bo", "Ana"}, {"ANA", "bo"}), (Strings{"ana", "Ana", "Bo"}))
        << "one name in two cases keeps its input order";
    EXPECT_EQ(S::applyDisplayOrder({"Cy", "Ana"}, {}), (Strings{"Cy", "Ana"}));

    EXPECT_EQ(S::shown({"a", "b", "c", "d"}, false), (S::Shown{{"a", "b", "c", "d"}, 0}));
    EXPECT_EQ(S::shown({"a", "b", "c", "d", "e"}, false), (S::Shown{{"a", "b", "c", "d"}, 1}));
    EXPECT_EQ(S::shown({"a", "b", "c", "d", "e"}, true).hidden, 0U);
    EXPECT_TRUE(S::showsLess(5, true));
    EXPECT_FALSE(S::showsLess(4, true));

    EXPECT_EQ(S::removing(li({"Ana", "Bo", "Ana"}), "Ana"), li({"Bo"}));
    EXPECT_EQ(S::removing(sc("Ana"), "Ana"), none);
    EXPECT_EQ(S::adding(li({"Ana"}), {"ana"}), std::nullopt);
    EXPECT_EQ(S::adding(li({"Ana"}), {"Cy", " Cy ", "cy", " "}), li({"Ana", "Cy"}));

    EXPECT_TRUE(S::isConfirmed("Ana", std::set<std::string>{"ana"}));
    EXPECT_FALSE(S::isConfirmed("Ana", std::nullopt));
    EXPECT_EQ(S::removeHelp("Ana", true), "Remove \u201CAna\u201D from this clip (unlinks the subject + drops the tag)");
    EXPECT_EQ(S::removeHelp("Ana", false), "Remove \u201CAna\u201D");
    EXPECT_EQ(S::entitySymbol("item"), "shippingbox");
    EXPECT_EQ(S::entitySymbol("place"), "mappin.and.ellipse");
    EXPECT_EQ(S::entitySymbol("person"), "person.crop.square");
}

TEST(FieldSuggestionValuesTest, TextPipsAndChipChoice) {
    using F = FieldSuggestionValues;
    struct Level {
        double confidence;
        int level;
    } levels[] = {{0.66, 3}, {0.65, 2}, {0.4, 2}, {0.39, 1}, {0, 1}, {-1, 1}, {std::nan(""), 1}, {1.5, 3}};
    for (const auto& l : levels) EXPECT_EQ(F::confidenceLevel(l.confidence), l.level) << l.confidence;

    EXPECT_EQ(F::suggestionText(li({"a", "", "b"})), "a, , b");
    EXPECT_EQ(F::suggestionText(none), "");
    EXPECT_TRUE(F::usesChips(li({"a"}), true));
    EXPECT_FALSE(F::usesChips(li({"a"}), false));
    EXPECT_FALSE(F::usesChips(li({}), true));
    EXPECT_FALSE(F::usesChips(sc("a"), true));
    EXPECT_EQ(F::chipsAccessibleLabel("Cast", {"A", "B", "C", "D", "E"}), "AI suggested 5 values for Cast: A, B, C, D, E");
    EXPECT_EQ(F::wholeAccessibleLabel("Shot", sc("wide")), "AI suggestion for Shot: wide");
}

} // namespace
} // namespace quillon::app
