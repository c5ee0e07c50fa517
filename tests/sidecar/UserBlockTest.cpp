#include "sidecar/format/UserBlock.h"

#include "core/common/DecodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillon::sidecar {
namespace {

using nlohmann::json;
using Field = UserBlock::ScalarField;

UserBlock readUser(const char* text) {
    return json::parse(text).get<UserBlock>();
}

TEST(UserBlock, MistypedScalarFailsTheWholeBlock) {
    for (const char* text :
         {R"({"tags":"a"})", R"({"tags":["a",1]})", R"({"rating":"5"})", R"({"rating":1.5})",
          R"({"review_flag":true})", R"({"title":3})", R"({"notes":[]})", R"({"color_label":{}})",
          R"({"log_override":1})", R"([])", R"("user")"})
        EXPECT_THROW(readUser(text), core::DecodingError) << text;
}

TEST(UserBlock, OtherDefectsDropOnlyTheirPart) {
    const UserBlock u = readUser(R"({
        "rating": 4,
        "field_clocks": {"rating": 10, "bogus": 11, "title": null},
        "fields": {"scene": {"value": "12"}, "bad": {"value": 3}},
        "provenance": {"rating": {"source": "user"}},
        "markers": [{"id": "m1", "t_ms": 1}, {"id": "m2"}, 7, {"id": "M3", "t_ms": 0}],
        "segments": "nope",
        "derivations": [],
        "projects": [{"project_name": "no id"}, {"project_id": "P1",
                      "subjects": [{"uid": "S1", "spans": [{"from_ms": 0}]}, {"confirmed": 1}],
                      "fields": {"a": {"value": "x"}, "b": {}}}],
        "bin": {"tier": "staged"},
        "reframe": {"rotation": "90"},
        "unknown": 1
    })");
    EXPECT_EQ(u.rating, 4);
    EXPECT_EQ(u.fieldClocks, (std::map<std::string, double>{{"rating", 10}}));
    ASSERT_TRUE(u.fields);
    EXPECT_EQ(u.fields->size(), 1u);
    EXPECT_TRUE(u.fields->contains("scene"));
    ASSERT_TRUE(u.provenance);
    ASSERT_TRUE(u.markers);
    ASSERT_EQ(u.markers->size(), 2u);
    EXPECT_EQ((*u.markers)[0].id, "m1");
    EXPECT_EQ((*u.markers)[1].id, "m3");
    EXPECT_FALSE(u.segments);
    EXPECT_FALSE(u.derivations);
    ASSERT_TRUE(u.projects);
    ASSERT_EQ(u.projects->size(), 1u);
    const ClipProjectRef& p = u.projects->front();
    EXPECT_EQ(p.projectID, "p1");
    ASSERT_EQ(p.subjects.size(), 1u);
    EXPECT_EQ(p.subjects[0].uid, "s1");
    EXPECT_FALSE(p.subjects[0].spans);
    EXPECT_EQ(p.fields.size(), 1u);
    EXPECT_FALSE(u.bin);
    EXPECT_FALSE(u.reframe);
}

TEST(UserBlock, FieldClocksWithAWrongTypeAreDroppedWhole) {
    const UserBlock u = readUser(R"({"title":"t","field_clocks":{"rating":"10","title":5}})");
    EXPECT_FALSE(u.fieldClocks);
    EXPECT_EQ(u.title, "t");
    EXPECT_FALSE(readUser(R"({"field_clocks":[1]})").fieldClocks);
    EXPECT_FALSE(readUser(R"({"provenance":{"rating":{"source":"user"},"tags":{"source":"x"}}})").provenance);
}

TEST(UserBlock, ClockQueries) {
    const UserBlock u = readUser(R"({"title":"","field_clocks":{"notes":5}})");
    EXPECT_EQ(u.clock(Field::notes), 5.0);
    EXPECT_FALSE(u.hasValue(Field::notes));
    EXPECT_TRUE(u.asserts(Field::notes));
    EXPECT_TRUE(u.hasValue(Field::title));
    EXPECT_TRUE(u.asserts(Field::title));
    EXPECT_FALSE(u.asserts(Field::rating));
    EXPECT_EQ(UserBlock::scalarFieldFromRawValue("color_label"), Field::colorLabel);
    EXPECT_FALSE(UserBlock::scalarFieldFromRawValue("Rating"));
}

TEST(UserBlock, EmptyListsReadAbsentButAreWrittenWhenBuilt) {
    EXPECT_FALSE(readUser(R"({"markers":[]})").markers);
    UserBlock built;
    built.markers.emplace();
    EXPECT_EQ(json(built), json::parse(R"({"markers":[]})"));
}

TEST(UserBlock, RecordsWrittenForms) {
    const ClipProjectRef p("PID", "", false, core::unixTime(3), {}, {});
    EXPECT_EQ(json(p), json::parse(R"({"project_id":"pid","project_name":"","updated_at":3})"));
    const auto bin = json::parse(R"({"binned":true,"staged_path":"/a/b"})").get<BinState>();
    EXPECT_EQ(bin.tier, "binned");
    EXPECT_EQ(json(bin),
              json::parse(R"({"binned":true,"tier":"binned","staged_path":"/a/b","updated_at":0})"));
    EXPECT_THROW(json::parse(R"({"binned":"yes"})").get<BinState>(), core::DecodingError);
    EXPECT_THROW(json::parse(R"({"binned":true,"tier":2})").get<BinState>(), core::DecodingError);

    const auto span = json::parse(R"({"from_ms":1,"to_ms":2,"sources":["a",1]})").get<SubjectSpan>();
    EXPECT_TRUE(span.sources.empty());
    EXPECT_EQ(json(span), json::parse(R"({"from_ms":1,"to_ms":2,"confidence":0,"updated_at":0})"));

    const auto subject = json::parse(R"({"uid":"U"})").get<ClipSubjectRef>();
    EXPECT_EQ(subject.confirmed, 0);
    EXPECT_THROW(json::parse(R"({"uid":"u","confirmed":"1"})").get<ClipSubjectRef>(), core::DecodingError);
}

TEST(UserBlock, UpdatedAtAsDateTextIsWrittenBackAsNumber) {
    const UserBlock u = readUser(R"({"bin":{"binned":false,"updated_at":"2024-01-01T00:00:00Z"}})");
    ASSERT_TRUE(u.bin);
    EXPECT_EQ(json(*u.bin)["updated_at"], 1704067200);
}

TEST(Reframe, ReadingAndMerge) {
    const auto r = json::parse(R"({"crop":{"x":0,"y":0,"width":1},"fit":"cover"})").get<Reframe>();
    EXPECT_FALSE(r.crop);
    EXPECT_EQ(r.fit, Reframe::Fit::expand);
    EXPECT_EQ(json(r), json::parse(R"({"rotation":0,"mirrored":false,"updated_at":0})"));
    for (const char* bad : {R"({"rotation":"90"})", R"({"mirrored":1})",
                            R"({"updated_at":"2024-01-01T00:00:00Z"})", R"({"deleted":"no"})"})
        EXPECT_THROW(json::parse(bad).get<Reframe>(), core::DecodingError) << bad;

    Reframe a, b;
    a.rotationDegrees = 90;
    a.updatedAt = core::unixTime(5);
    b.deleted = true;
    b.updatedAt = core::unixTime(5);
    EXPECT_EQ(Reframe::merge(a, b), a);
    EXPECT_EQ(Reframe::merge(b, a), b);
    b.updatedAt = core::unixTime(6);
    EXPECT_EQ(Reframe::merge(a, b), b);
    EXPECT_EQ(Reframe::merge(std::nullopt, a), a);
    EXPECT_FALSE(Reframe::merge(std::nullopt, std::nullopt));
}

} // namespace
} // namespace quillon::sidecar
