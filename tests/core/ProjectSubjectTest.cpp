#include "core/projects/ProjectSubject.h"
#include "core/models/AnchorEmbeddingSpace.h"
#include "core/models/ModelRegistry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace quillon::core;
using Json = nlohmann::json;

namespace {

ProjectSubjectAnchor anchor(std::string id, std::string model, std::string polarity = "positive",
                            bool deleted = false, double updated = 0) {
    return ProjectSubjectAnchor(id, std::nullopt, 0, 0, 0, 0, 0, std::move(polarity), std::move(model), 0, {},
                                deleted, unixTime(updated));
}

ProjectSubject subject(std::vector<ProjectSubjectAnchor> anchors, std::optional<JerseyBinding> binding = {}) {
    return ProjectSubject("s", "person", "S", "", binding, {}, std::move(anchors), false, {}, {});
}

} // namespace

TEST(ProjectSubject, IdsAreLowerCased) {
    EXPECT_EQ(subject({}).id, "s");
    EXPECT_EQ(ProjectSubject("AB\u00C7", "person", "", "", {}, {}, {}, false, {}, {}).id, "ab\u00E7");
    EXPECT_EQ(Json::parse(R"({"id":"SUB"})").get<ProjectSubject>().id, "sub");
    EXPECT_EQ(anchor("ANC", "").id, "anc");
    EXPECT_EQ(Json::parse(R"({"id":"ANC"})").get<ProjectSubjectAnchor>().id, "anc");
}

TEST(ProjectSubject, DecodesDefaults) {
    const auto s = Json::parse(R"({"id":"s"})").get<ProjectSubject>();
    EXPECT_EQ(s, ProjectSubject("s", "person", "", "", std::nullopt, {}, {}, false, {}, {}));
    const auto a = Json::parse(R"({"id":"a"})").get<ProjectSubjectAnchor>();
    EXPECT_EQ(a, ProjectSubjectAnchor("a", std::nullopt, 0, 0, 0, 0, 0, "positive", "", 0, {}, false, {}));
}

TEST(ProjectSubject, LenientAndStrictKeys) {
    EXPECT_EQ(Json::parse(R"({"id":"s","jersey_binding":"7"})").get<ProjectSubject>().jerseyBinding,
              std::nullopt);
    for (const char* bad :
         {R"({"id":"s","aliases":"one"})", R"({"id":"s","kind":1})", R"({"id":"s","deleted":"no"})",
          R"({"id":"s","name":[]})", R"({"id":"s","recognition_mode":2})", R"({"kind":"person"})"})
        EXPECT_ANY_THROW(Json::parse(bad).get<ProjectSubject>()) << bad;

    EXPECT_TRUE(Json::parse(R"({"id":"s","name":"kept","anchors":{"id":"a"}})")
                    .get<ProjectSubject>()
                    .anchors.empty());
    const auto s =
        Json::parse(R"({"id":"s","anchors":[{"id":"a1"},{"t_ms":3},{"id":"a3","vector":["x"]},{"id":"a4"}]})")
            .get<ProjectSubject>();
    ASSERT_EQ(s.anchors.size(), 2u);
    EXPECT_EQ(s.anchors[0].id, "a1");
    EXPECT_EQ(s.anchors[1].id, "a4");

    for (const char* bad :
         {R"({"id":"a","t_ms":1.5})", R"({"id":"a","bbox_x":"0"})", R"({"id":"a","polarity":1})",
          R"({"id":"a","norm_version":"1"})", R"({"id":"a","vector":[1e39]})",
          R"({"id":"a","content_key":5})", R"({"id":"a","deleted":1})"})
        EXPECT_ANY_THROW(Json::parse(bad).get<ProjectSubjectAnchor>()) << bad;
}

TEST(ProjectSubject, EncodesOnlyWhatTheTablesMark) {
    const Json j = subject({});
    EXPECT_FALSE(j.contains("aliases"));
    EXPECT_FALSE(j.contains("recognition_mode"));
    EXPECT_FALSE(j.contains("deleted"));
    EXPECT_EQ(j.at("anchors"), Json::array());
    const Json a = anchor("a", "");
    for (const char* key :
         {"t_ms", "bbox_x", "bbox_y", "bbox_w", "bbox_h", "polarity", "norm_version", "updated_at"})
        EXPECT_TRUE(a.contains(key)) << key;
    for (const char* key : {"content_key", "model", "vector", "deleted"})
        EXPECT_FALSE(a.contains(key)) << key;

    ProjectSubjectAnchor full("a", "ck", 1500, 0.1, 0.2, 0.3, 0.4, "negative", "m", 2, {0.1f, -3.5f, 1e-7f},
                              true, unixTime(12.75));
    EXPECT_EQ(Json(full).get<ProjectSubjectAnchor>(), full); // float32 vector back bit for bit
    ProjectSubject s("S", "item", "Ball", "visual", JerseyBinding{3, "away"}, {"b"}, {full}, true,
                     unixTime(1), unixTime(2));
    EXPECT_EQ(Json(s).get<ProjectSubject>(), s);
}

TEST(ProjectSubject, PolarityIsCaseExact) {
    EXPECT_FALSE(anchor("a", "", "negative").isPositive());
    EXPECT_TRUE(anchor("a", "", "Negative").isPositive());
    EXPECT_TRUE(anchor("a", "", "").isPositive());
}

TEST(ProjectSubject, FaceAndVisualAnchors) {
    const std::string face(ModelRegistry::EngineID::faceAuto);
    const auto negativesOnly = subject({anchor("a", face, "negative"), anchor("b", face, "negative")});
    EXPECT_TRUE(negativesOnly.hasFaceAnchors());
    EXPECT_FALSE(negativesOnly.hasVisualAnchors());
    EXPECT_TRUE(negativesOnly.positiveAnchors().empty());

    const auto tombstonedFace = subject({anchor("a", face, "positive", true), anchor("b", "dinov2")});
    EXPECT_FALSE(tombstonedFace.hasFaceAnchors());
    EXPECT_EQ(tombstonedFace.liveAnchors().size(), 1u);

    EXPECT_EQ(subject({anchor("a", "image-embedder")}, JerseyBinding{10, {}}).recognitionSignals(),
              RecognitionSignals::visual | RecognitionSignals::jersey);
    EXPECT_EQ(subject({anchor("a", face), anchor("b", "")}).recognitionSignals(),
              RecognitionSignals::face | RecognitionSignals::visual);
    EXPECT_TRUE(subject({}).recognitionSignals().isEmpty());

    EXPECT_EQ(classifyAnchorEmbedding(face, 0), AnchorEmbeddingSpace::face);
    EXPECT_EQ(classifyAnchorEmbedding(face, 7), AnchorEmbeddingSpace::face);
    EXPECT_EQ(classifyAnchorEmbedding("BUILTIN.FACE-AUTO", 0), AnchorEmbeddingSpace::visual);
    EXPECT_EQ(classifyAnchorEmbedding("", 0), AnchorEmbeddingSpace::visual);
    EXPECT_EQ(faceModelIDs().size(), 1u);
    EXPECT_EQ(anchorEmbeddingSpaceFromString("face"), AnchorEmbeddingSpace::face);
    EXPECT_EQ(anchorEmbeddingSpaceFromString("Face"), std::nullopt);
    EXPECT_EQ(modelTaskKindFromString("face_embedding"), ModelTaskKind::faceEmbedding);
    for (ModelTaskKind k : allModelTaskKinds)
        EXPECT_EQ(modelTaskKindFromString(toString(k)), k);
}
