#include "sidecar/format/DerivationEdge.h"
#include "sidecar/format/Marker.h"
#include "sidecar/format/Segment.h"

#include "core/common/DecodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace quillon::sidecar {
namespace {

using nlohmann::json;

template <class T> bool reads(const char* text) {
    try {
        (void)json::parse(text).get<T>();
        return true;
    } catch (const core::DecodingError&) {
        return false;
    }
}

TEST(Marker, ReadingTable) {
    struct Case {
        const char* text;
        bool reads;
    };
    const Case cases[] = {
        {R"({"id":"A","t_ms":0})", true},
        {R"({"id":"a","t_ms":5.0})", true},
        {R"({"id":"a","t_ms":-9223372036854775808})", true},
        {R"({"id":"a","t_ms":1,"duration_ms":null,"color":null,"name":null,"source":null,"deleted":null})",
         true},
        {R"({"id":"a","t_ms":1,"created_at":"x","updated_at":[]})", true},
        {R"({"t_ms":1})", false},
        {R"({"id":3,"t_ms":1})", false},
        {R"({"id":"a"})", false},
        {R"({"id":"a","t_ms":1.5})", false},
        {R"({"id":"a","t_ms":"1"})", false},
        {R"({"id":"a","t_ms":9223372036854775808})", false},
        {R"({"id":"a","t_ms":1e30})", false},
        {R"({"id":"a","t_ms":1,"duration_ms":"0"})", false},
        {R"({"id":"a","t_ms":1,"color":1})", false},
        {R"({"id":"a","t_ms":1,"name":false})", false},
        {R"({"id":"a","t_ms":1,"source":"User"})", false},
        {R"({"id":"a","t_ms":1,"deleted":0})", false},
        {R"([])", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reads<Marker>(c.text), c.reads) << c.text;
}

TEST(Marker, DefaultsLowerCaseIdAndWrittenForm) {
    const auto m = json::parse(R"({"id":"3F2A-BC","t_ms":42,"color":"Teal"})").get<Marker>();
    EXPECT_EQ(m.id, "3f2a-bc");
    EXPECT_EQ(m.durationMs, 0);
    EXPECT_EQ(m.color, "Teal");
    EXPECT_EQ(json(m),
              json::parse(R"({"id":"3f2a-bc","t_ms":42,"duration_ms":0,"color":"Teal","source":"user",
                                      "created_at":0,"updated_at":0})"));
    EXPECT_EQ(Marker("ABC", 1, 0, "red", {}, {}, {}, LogSource::user, false, {}, {}).id, "abc");
    EXPECT_EQ(m.exportMarker(), (ExportMarker{"3f2a-bc", 42, 0, "Teal", {}, {}, {}, "user", "marker"}));
}

TEST(Segment, LenientMembersReadAsAbsent) {
    const auto s = json::parse(R"({"id":"s","t_in_ms":1,"t_out_ms":2,"fields":{"a":["x"],"b":"y"},
                                   "confidence":"high","boundary_confidence":0.25})")
                       .get<Segment>();
    EXPECT_FALSE(s.fields);
    EXPECT_FALSE(s.confidence);
    EXPECT_EQ(s.boundaryConfidence, 0.25);
    EXPECT_TRUE(reads<Segment>(R"({"id":"s","t_in_ms":1,"t_out_ms":2,"fields":[1]})"));
    EXPECT_FALSE(reads<Segment>(R"({"id":"s","t_in_ms":1})"));
    EXPECT_FALSE(reads<Segment>(R"({"id":"s","t_in_ms":1,"t_out_ms":2,"deleted":"no"})"));
    EXPECT_FALSE(reads<Segment>(R"({"id":"s","t_in_ms":1,"t_out_ms":2,"source":"bot"})"));
}

TEST(Segment, ExportDurationIsFlooredAndNeverOverflows) {
    const auto exportOf = [](std::int64_t in, std::int64_t out) {
        return Segment("s", in, out, "red", {}, {}, {}, LogSource::ai, {}, {}, {}, false, {}, {})
            .exportMarker();
    };
    EXPECT_EQ(exportOf(5000, 2000).durationMs, 0);
    EXPECT_EQ(exportOf(1000, 4000).durationMs, 3000);
    EXPECT_EQ(exportOf(1000, 4000).kind, "segment");
    EXPECT_EQ(exportOf(1000, 4000).source, "ai");
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(exportOf(lo, hi).durationMs, hi);
    EXPECT_EQ(exportOf(hi, lo).durationMs, 0);
}

TEST(DerivationEdge, LenientReferencesAndMapping) {
    const auto e = json::parse(R"({"id":"E1","parent_ref":5,"child_ref":{"content_key":3},
                                   "time_mapping":[{"child_in_ms":0,"child_out_ms":1,"parent_in_ms":0}]})")
                       .get<DerivationEdge>();
    EXPECT_EQ(e.id, "e1");
    EXPECT_EQ(e.parent, DerivationEdge::Ref{});
    EXPECT_EQ(e.child, DerivationEdge::Ref{});
    EXPECT_FALSE(e.timeMapping);
    EXPECT_EQ(e.transformKind, "copy");
    const json written = e;
    EXPECT_EQ(written["parent_ref"], json::parse(R"({"path_hint":""})"));
    EXPECT_FALSE(written.contains("time_mapping"));

    EXPECT_EQ(json::parse(R"({"id":"e","transform_kind":"render"})").get<DerivationEdge>().transformKind,
              "render");
    EXPECT_FALSE(reads<DerivationEdge>(R"({"id":"e","tool":5})"));
    EXPECT_FALSE(reads<DerivationEdge>(R"({"id":"e","transform_kind":[]})"));
    EXPECT_FALSE(reads<DerivationEdge>(R"({"id":"e","deleted":"x"})"));
    EXPECT_FALSE(reads<DerivationEdge>(R"({"parent_ref":{}})"));
}

} // namespace
} // namespace quillon::sidecar
