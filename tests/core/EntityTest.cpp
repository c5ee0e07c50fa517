#include "core/subjects/Entity.h"
#include "core/common/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>

using namespace quillon::core;
using Json = nlohmann::json;

namespace {

Entity make(std::string id, std::string kind, std::string name,
            std::optional<std::int64_t> number = std::nullopt, bool deleted = false, double created = 0,
            double updated = 0, std::string mode = "") {
    std::optional<JerseyBinding> binding;
    if (number) binding = JerseyBinding{*number, std::nullopt};
    return Entity(id, std::move(kind), std::move(name), {}, std::move(mode), binding, deleted,
                  unixTime(created), unixTime(updated));
}

} // namespace

TEST(Entity, IdsAreLowerCasedAndMergeAcrossCase) {
    EXPECT_EQ(make("AbC-\u00C9", "person", "x").id, "abc-\u00E9");
    EXPECT_EQ(Json::parse(R"({"id":"XY"})").get<Entity>().id, "xy");
    const auto merged = Entity::mergedEntities({make("P1", "person", "A", std::nullopt, false, 0, 1)},
                                               {make("p1", "person", "B", std::nullopt, false, 0, 2)});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].name, "B");
}

TEST(Entity, RecognitionModeAndSignals) {
    struct Row {
        std::string kind, mode;
        bool binding;
        std::string resolved;
        std::int64_t signals;
    };
    const std::vector<Row> rows{
        {"item", "", false, "visual", 2},          {"item", "", true, "visual", 6},
        {"person", "", false, "face", 1},          {"person", "", true, "face", 5},
        {"place", "face", false, "face", 1},       {"person", "visual", true, "visual", 6},
        {"person", "thermal", true, "thermal", 4}, {"person", "thermal", false, "thermal", 0},
    };
    for (const Row& r : rows) {
        const Entity e = make("e", r.kind, "n", r.binding ? std::optional<std::int64_t>(9) : std::nullopt,
                              false, 0, 0, r.mode);
        EXPECT_EQ(e.resolvedRecognitionMode(), r.resolved) << r.kind << "/" << r.mode;
        EXPECT_EQ(e.recognitionSignals().rawValue, r.signals) << r.kind << "/" << r.mode;
    }
    EXPECT_TRUE(make("e", "person", "n", std::nullopt, false, 0, 0, "visual").isVisualAthlete());
    EXPECT_FALSE(make("e", "item", "n").isVisualAthlete());
    EXPECT_TRUE(make("e", "item", "n").usesVisualRecognition());
    EXPECT_EQ(make("e", "person", "").displayName(), std::nullopt);
    EXPECT_EQ(make("e", "person", "Zo").displayName(), "Zo");
    EXPECT_TRUE((RecognitionSignals::face | RecognitionSignals::jersey).contains(RecognitionSignals::jersey));
    EXPECT_FALSE(RecognitionSignals{}.contains(RecognitionSignals::face));
}

TEST(Entity, FoldedNameIgnoresCaseAccentsAndSpacing) {
    EXPECT_EQ(Entity::foldedName("  Zo\u00EB \t\n  M\u00FCller \r\n"), Entity::foldedName("zoe muller"));
    EXPECT_EQ(Entity::foldedName("Zoe\u0308"), Entity::foldedName("ZOE"));
    EXPECT_NE(Entity::foldedName("Zoe Muller"), Entity::foldedName("ZoeMuller"));
}

TEST(Entity, ResolveExistingByNumberThenName) {
    const std::vector<Entity> people{
        make("a", "person", "Ana Silva", 7), make("b", "person", "Bea Costa", 7),
        make("c", "person", "Caio", 10),     make("d", "person", "Dead Number", 11, /*deleted=*/true),
        make("e", "item", "Ball", 12),       make("f", "place", "Main Court"),
        make("g", "person", "Main Court"),   make("h", "person", "Zo\u00EB  M\u00FCller"),
    };
    const auto id = [](const std::optional<Entity>& e) { return e ? e->id : std::string("none"); };
    // A number two live persons carry resolves nothing, even with an exactly matching name.
    EXPECT_EQ(id(Entity::resolveExisting(std::string("Ana Silva"), 7, people, true)), "none");
    EXPECT_EQ(id(Entity::resolveExisting(std::nullopt, 10, people, false)), "c");
    // The number beats the name.
    EXPECT_EQ(id(Entity::resolveExisting(std::string("Ana Silva"), 10, people, false)), "c");
    // Numbers carried only by a deleted person or by an item find nothing; the name decides.
    EXPECT_EQ(id(Entity::resolveExisting(std::string("caio"), 11, people, false)), "c");
    EXPECT_EQ(id(Entity::resolveExisting(std::nullopt, 12, people, false)), "none");
    EXPECT_EQ(id(Entity::resolveExisting(std::string("  \n\t"), 99, people, false)), "none");
    EXPECT_EQ(id(Entity::resolveExisting(std::nullopt, std::nullopt, people, false)), "none");
    // First match in list order, places included unless persons are required.
    EXPECT_EQ(id(Entity::resolveExisting(std::string("main court"), std::nullopt, people, false)), "f");
    EXPECT_EQ(id(Entity::resolveExisting(std::string("main court"), std::nullopt, people, true)), "g");
    EXPECT_EQ(id(Entity::resolveExisting(std::string("ZOE\tmuller"), std::nullopt, people, true)), "h");
    EXPECT_EQ(id(Entity::resolveExisting(std::string("dead number"), std::nullopt, people, false)), "none");
    // Aliases are not consulted.
    std::vector<Entity> withAlias{make("x", "person", "Xavier")};
    withAlias[0].aliases = {"X-Man"};
    EXPECT_EQ(id(Entity::resolveExisting(std::string("X-Man"), std::nullopt, withAlias, false)), "none");
}

TEST(Entity, CanonicalizingJerseyComposite) {
    const std::vector<Entity> people{make("a", "person", "Ana Silva", 7), make("b", "person", "Bea Costa", 9),
                                     make("c", "place", "Court", std::nullopt)};
    EXPECT_EQ(Entity::canonicalizingJerseyComposite("Ana Silva", people), "Ana Silva");
    EXPECT_EQ(Entity::canonicalizingJerseyComposite("#7", people), "#7");
    EXPECT_EQ(Entity::canonicalizingJerseyComposite("ana 7 silva 9", people), "ana 7 silva 9");
    EXPECT_EQ(Entity::canonicalizingJerseyComposite("ana silva #7", people), "Ana Silva");
    // The number decides before the name.
    EXPECT_EQ(Entity::canonicalizingJerseyComposite("Ana Silva 9", people), "Bea Costa");
    // An unknown number falls back to the name, of any kind.
    EXPECT_EQ(Entity::canonicalizingJerseyComposite("court 44", people), "Court");
    EXPECT_EQ(Entity::canonicalizingJerseyComposite("Nobody 44", people), "Nobody 44");
}

TEST(Entity, MergeRules) {
    const Entity liveA = make("e", "person", "Alpha", std::nullopt, false, 50, 10);
    const Entity deadA = make("e", "person", "Alpha", std::nullopt, true, 20, 10);
    EXPECT_TRUE(Entity::merged(liveA, deadA).deleted);
    EXPECT_TRUE(Entity::merged(deadA, liveA).deleted);
    EXPECT_EQ(Entity::merged(liveA, deadA).createdAt, unixTime(20));

    const Entity newer = make("e", "person", "Newer", std::nullopt, false, 5, 11);
    EXPECT_EQ(Entity::merged(liveA, newer).name, "Newer");
    EXPECT_EQ(Entity::merged(liveA, newer).createdAt, unixTime(5));

    // Equal times, both live, different names: the smaller compact JSON text wins in either order.
    const Entity beta = make("e", "person", "Beta", std::nullopt, false, 1, 10);
    const std::string ta = Entity::encodedText(liveA), tb = Entity::encodedText(beta);
    const std::string expected = ta < tb ? "Alpha" : "Beta";
    EXPECT_EQ(Entity::merged(liveA, beta).name, expected);
    EXPECT_EQ(Entity::merged(beta, liveA).name, expected);
    EXPECT_EQ(Entity::merged(beta, liveA).createdAt, unixTime(1));
}

TEST(Entity, MergedEntitiesSortedWithTombstones) {
    EXPECT_TRUE(Entity::mergedEntities({}, {}).empty());
    const auto out = Entity::mergedEntities(
        {make("c", "person", "C"), make("a", "person", "A1", std::nullopt, false, 0, 1),
         make("a", "person", "A2", std::nullopt, false, 0, 3)},
        {make("b", "person", "B", std::nullopt, true), make("a", "person", "A3", std::nullopt, false, 0, 2)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].id, "a");
    EXPECT_EQ(out[0].name, "A2");
    EXPECT_EQ(out[1].id, "b");
    EXPECT_TRUE(out[1].deleted);
    EXPECT_EQ(out[2].id, "c");
}

// Any order of merging the same versions gives the same list.
TEST(Entity, MergedEntitiesIsOrderIndependent) {
    std::mt19937 rng(7);
    std::vector<Entity> versions;
    for (int i = 0; i < 40; ++i) {
        std::uniform_int_distribution<int> id(0, 5), t(0, 3), bit(0, 1), nameIx(0, 3);
        versions.push_back(make("id" + std::to_string(id(rng)), "person", "n" + std::to_string(nameIx(rng)),
                                std::nullopt, bit(rng) == 1, t(rng), t(rng)));
    }
    const auto reference = Entity::mergedEntities(versions, {});
    for (int round = 0; round < 20; ++round) {
        std::shuffle(versions.begin(), versions.end(), rng);
        const std::size_t cut = static_cast<std::size_t>(round) % versions.size();
        const std::vector<Entity> a(versions.begin(), versions.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::vector<Entity> b(versions.begin() + static_cast<std::ptrdiff_t>(cut), versions.end());
        EXPECT_EQ(Entity::mergedEntities(a, b), reference);
        EXPECT_EQ(Entity::mergedEntities(b, a), reference);
    }
}

TEST(Entity, JsonForm) {
    const Entity bare = make("e1", "person", "", std::nullopt, false, 1.5, 2.25);
    const Json j = bare;
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"created_at", "id", "kind", "name", "updated_at"}));
    EXPECT_EQ(quillon::core::json::encode(j),
              R"({"created_at":1.5,"id":"e1","kind":"person","name":"","updated_at":2.25})");

    Entity full("E2", "item", "Ball/1", {"b"}, "visual", JerseyBinding{4, "home"}, true,
                unixTime(1700000000.123456), unixTime(1700000001.987654321));
    EXPECT_EQ(Json(full).get<Entity>(), full); // dates come back exactly
    EXPECT_NE(Entity::encodedText(full).find("Ball/1"), std::string::npos);

    const struct {
        const char* text;
        bool decodes;
    } cases[] = {
        {R"({"id":"x","deleted":"yes"})", false},
        {R"({"id":"x","kind":3})", false},
        {R"({"id":"x","name":false})", false},
        {R"({"name":"x"})", false},
        {R"({"id":7})", false},
        {R"({"id":"x","aliases":5})", true},
        {R"({"id":"x","created_at":"2024-01-01T00:00:00Z"})", true},
        {R"({"id":"x","jersey_binding":{}})", true},
        {R"({"id":"x","recognition_mode":4})", true},
    };
    for (const auto& c : cases) {
        if (!c.decodes) {
            EXPECT_ANY_THROW(Json::parse(c.text).get<Entity>()) << c.text;
            continue;
        }
        const Entity e = Json::parse(c.text).get<Entity>();
        EXPECT_TRUE(e.aliases.empty()) << c.text;
        EXPECT_EQ(e.createdAt, UnixTime{}) << c.text;
        EXPECT_EQ(e.recognitionMode, "") << c.text;
    }
    const Entity emptyBinding = Json::parse(R"({"id":"x","jersey_binding":{}})").get<Entity>();
    EXPECT_EQ(emptyBinding.jerseyBinding, (JerseyBinding{0, std::nullopt}));
    EXPECT_EQ(Json::parse(R"({"id":"x","jersey_binding":[1]})").get<Entity>().jerseyBinding, std::nullopt);
}
