#include "RandomDocument.h"

#include "sidecar/format/VectorMath.h"

#include <map>
#include <set>

namespace quillon::sidecar::fixtures {

namespace {

template <class T, class Key, class Less> void sortUnique(std::vector<T>& list, Key key, Less less) {
    std::set<std::string> seen;
    std::vector<T> out;
    for (auto& element : list)
        if (seen.insert(key(element)).second) out.push_back(std::move(element));
    std::sort(out.begin(), out.end(), less);
    list = std::move(out);
}

} // namespace

std::string RandomDocument::text() {
    static const std::vector<std::string> pieces{"a",
                                                 "Z",
                                                 "7",
                                                 " ",
                                                 "/",
                                                 "\"",
                                                 "\\",
                                                 "\n",
                                                 "\t",
                                                 std::string(1, '\0'),
                                                 "\x01",
                                                 "é",
                                                 "e\xCC\x81",
                                                 "日本",
                                                 "\xF0\x9F\x8E\xAC",
                                                 "..",
                                                 "<x>",
                                                 "&",
                                                 "\xE2\x80\x94",
                                                 "clip",
                                                 "A001.mov"};
    std::string out;
    const int n = upTo(6);
    for (int i = 0; i < n; ++i)
        out += pieces[static_cast<std::size_t>(upTo(static_cast<int>(pieces.size()) - 1))];
    return out;
}

std::vector<std::string> RandomDocument::texts(int min) {
    std::vector<std::string> out;
    const int n = min + upTo(3);
    for (int i = 0; i < n; ++i)
        out.push_back(text());
    return out;
}

std::string RandomDocument::id(int pool) {
    static const char* hex = "0123456789abcdef";
    std::string out = "id-";
    const int n = upTo(pool);
    out.push_back(hex[n % 16]);
    out.push_back(hex[(n * 7) % 16]);
    return out;
}

double RandomDocument::time() {
    return 1'700'000'000.0 + upTo(4) * 10.0 + upTo(3) * 0.25;
}

double RandomDocument::number() {
    switch (upTo(4)) {
    case 0:
        return 0.0;
    case 1:
        return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
    case 2:
        return static_cast<double>(upTo(1000)) / 8.0;
    case 3:
        return 1e300 * (coin() ? 1 : -1);
    default:
        return 0.1;
    }
}

MediaBlock RandomDocument::media() {
    MediaBlock m;
    m.filename = text();
    m.type = coin() ? "video" : "rawImage";
    m.codec = maybe([&] { return text(); });
    m.durationMs = maybe([&] { return std::int64_t{upTo(100000)} * (coin() ? 1 : -1); });
    m.width = maybe([&] { return std::int64_t{upTo(8000)}; });
    m.height = maybe([&] { return std::numeric_limits<std::int64_t>::max() - upTo(3); });
    m.fps = maybe([&] { return number(); });
    m.colorSpace = maybe([&] { return text(); });
    m.logFormat = maybe([&] { return text(); });
    m.hashXXH3 = maybe([&] { return text(); });
    m.sizeBytes = maybe([&] { return std::int64_t{upTo(1 << 30)}; });
    m.modifiedAt = maybe([&] { return time(); });
    m.contentKey = maybe([&] { return "ck:" + id(); });
    return m;
}

Marker RandomDocument::marker(const std::string& id) {
    return Marker(id, upTo(5) * 1000, upTo(2) * 500, coin() ? "green" : text(), maybe([&] { return text(); }),
                  maybe([&] { return text(); }), maybe([&] { return text(); }),
                  coin() ? LogSource::user : LogSource::ai, coin(), core::unixTime(time()),
                  core::unixTime(time()));
}

Segment RandomDocument::segment(const std::string& id) {
    return Segment(id, upTo(5) * 1000, upTo(5) * 1000, text(), maybe([&] { return text(); }),
                   maybe([&] { return text(); }), maybe([&] { return text(); }),
                   coin() ? LogSource::user : LogSource::ai, maybe([&] {
                       return Segment::Fields{{text(), texts(0)}, {"virtual", {"1"}}};
                   }),
                   maybe([&] { return number(); }), maybe([&] { return number(); }), coin(),
                   core::unixTime(time()), core::unixTime(time()));
}

DerivationEdge RandomDocument::derivation(const std::string& id) {
    const auto ref = [&] {
        return DerivationEdge::Ref{maybe([&] { return "ck:" + text(); }),
                                   coin() ? "" : "/Volumes/A/" + text()};
    };
    return DerivationEdge(
        id, ref(), ref(), coin() ? std::string(DerivationEdge::kindProxy) : text(), maybe([&] {
            return std::vector<DerivationEdge::TimeSpan>{{upTo(9), upTo(9), upTo(9), upTo(9)}};
        }),
        maybe([&] { return text(); }), coin(), core::unixTime(time()), core::unixTime(time()));
}

LogField RandomDocument::logField() {
    LogField f;
    f.value = coin() ? LogValue::string(text()) : LogValue::strings(texts(0));
    f.source = coin() ? LogSource::user : LogSource::ai;
    f.confidence = maybe([&] { return number(); });
    f.confirmed = coin();
    f.deleted = coin();
    f.updatedAt = core::unixTime(time());
    f.profileID = maybe([&] { return text(); });
    return f;
}

FieldProvenance RandomDocument::provenance() {
    return FieldProvenance{coin() ? LogSource::user : LogSource::ai, coin(), core::unixTime(time())};
}

ClipSubjectRef RandomDocument::subject(const std::string& id) {
    std::optional<std::vector<SubjectSpan>> spans;
    if (coin()) {
        spans.emplace();
        const int n = 1 + upTo(2);
        for (int i = 0; i < n; ++i)
            spans->push_back(SubjectSpan{upTo(9), upTo(9), number(),
                                         coin() ? texts() : std::vector<std::string>{},
                                         core::unixTime(time())});
    }
    return ClipSubjectRef(id, coin() ? 1 : -1, upTo(9), number(), core::unixTime(time()), spans);
}

ClipProjectRef RandomDocument::project(const std::string& id) {
    std::vector<ClipSubjectRef> subjects;
    const int n = upTo(3);
    for (int i = 0; i < n; ++i)
        subjects.push_back(subject(this->id()));
    sortUnique(
        subjects, [](const auto& s) { return s.uid; },
        [](const auto& a, const auto& b) { return a.uid < b.uid; });
    std::map<std::string, LogField> fields;
    const int m = upTo(2);
    for (int i = 0; i < m; ++i)
        fields.emplace(text(), logField());
    return ClipProjectRef(id, coin() ? "" : text(), coin(), core::unixTime(time()), subjects, fields);
}

BinState RandomDocument::bin() {
    return BinState{coin(),
                    coin() ? "binned" : "staged",
                    maybe([&] { return "/staged/" + text(); }),
                    maybe([&] { return text(); }),
                    maybe([&] { return text(); }),
                    core::unixTime(time())};
}

Reframe RandomDocument::reframe() {
    Reframe r;
    r.rotationDegrees = upTo(3) * 90.0;
    r.mirrored = coin();
    r.crop = maybe([&] { return Reframe::Crop{0.125, 0.25, number(), 0.5}; });
    r.fit = coin() ? Reframe::Fit::expand : Reframe::Fit::original;
    r.updatedAt = core::unixTime(time());
    r.deleted = coin();
    return r;
}

Assertion RandomDocument::assertion() {
    std::optional<Assertion::Value> value;
    switch (upTo(3)) {
    case 0:
        value = Assertion::Value::string(text());
        break;
    case 1:
        value = Assertion::Value::number(number());
        break;
    case 2:
        value = Assertion::Value::boolean(coin());
        break;
    default:
        break;
    }
    const std::vector<std::string> namespaces{std::string(Assertion::namespaceSubjectLink),
                                              std::string(Assertion::namespaceSegmentUser), text()};
    return Assertion{namespaces[static_cast<std::size_t>(upTo(2))], id(), value, "oc:" + text(),
                     Assertion::rfc3339(core::unixTime(time()))};
}

AIBlock RandomDocument::ai() {
    AIBlock a;
    a.imageEmbeddingGlobal = maybe([&] {
        return VectorMath::encodeBase64({1.0f, static_cast<float>(upTo(9))});
    });
    a.sceneEmbeddings = maybe([&] {
        return std::vector<SceneEmbedding>{
            {upTo(9), VectorMath::encodeBase64({0.5f}), maybe([&] { return texts(); })}};
    });
    a.autoTags = maybe([&] { return texts(0); });
    a.faces = maybe([&] {
        return std::vector<FaceObservation>{{text(), upTo(9), {0.1, 0.2, number()}, number()}};
    });
    a.transcript = maybe([&] { return Transcript{text(), text(), {{0, upTo(9), text()}}}; });
    a.ocr = maybe([&] {
        return std::vector<OCRObservation>{{upTo(9), text(), maybe([&] { return number(); })}};
    });
    a.screenText = maybe([&] {
        return ScreenTextObservation(text(), upTo(3), maybe([&] { return text(); }), core::unixTime(time()));
    });
    a.framing = maybe([&] { return FramingObservation{"wide", coin(), upTo(9), number()}; });
    a.numbers = maybe([&] {
        return std::vector<NumberObservation>{{upTo(99), maybe([&] { return number(); })}};
    });
    a.aesthetics = maybe([&] { return AestheticsObservation{number(), coin()}; });
    a.reasoning = maybe([&] {
        std::vector<ReasoningEntry> list;
        const int n = 1 + upTo(2);
        for (int i = 0; i < n; ++i) {
            std::optional<ClipReasoning> payload;
            if (coin()) {
                payload.emplace();
                payload->actions = texts();
                payload->shot = text();
                payload->good = coin();
                payload->fields = {{"team", texts()}};
                payload->team = payload->fields["team"].front(); // what reading would fill in
            }
            list.emplace_back(id(), maybe([&] { return text(); }), maybe([&] { return text(); }),
                              core::unixTime(time()), coin() ? "ok" : "failed_permanent", payload,
                              maybe([&] { return text(); }));
        }
        return list;
    });
    a.aiProviderSummary = maybe([&] { return std::map<std::string, std::string>{{"embeddings", text()}}; });
    return a;
}

UserBlock RandomDocument::user() {
    UserBlock u;
    u.tags = maybe([&] { return texts(0); });
    u.rating = maybe([&] { return std::int64_t{upTo(5)}; });
    u.colorLabel = maybe([&] { return text(); });
    u.reviewFlag = maybe([&] { return std::int64_t{upTo(2) - 1}; });
    u.title = maybe([&] { return text(); });
    u.notes = maybe([&] { return text(); });
    u.logOverride = maybe([&] { return text(); });
    if (coin()) {
        u.fieldClocks.emplace();
        for (const auto field : UserBlock::allScalarFields)
            if (coin()) (*u.fieldClocks)[std::string(UserBlock::rawValue(field))] = time();
        if (u.fieldClocks->empty()) u.fieldClocks.reset();
    }
    u.fields = maybe([&] {
        return std::map<std::string, LogField>{{text(), logField()}, {"scene", logField()}};
    });
    u.provenance = maybe([&] { return std::map<std::string, FieldProvenance>{{"rating", provenance()}}; });
    const auto list = [&](auto make) {
        using T = decltype(make(std::string()));
        std::optional<std::vector<T>> out;
        if (coin()) {
            out.emplace();
            const int n = 1 + upTo(4);
            for (int i = 0; i < n; ++i)
                out->push_back(make(id()));
        }
        return out;
    };
    u.markers = list([&](const std::string& i) { return marker(i); });
    u.segments = list([&](const std::string& i) { return segment(i); });
    u.derivations = list([&](const std::string& i) { return derivation(i); });
    u.projects = list([&](const std::string& i) { return project(i); });
    u.bin = maybe([&] { return bin(); });
    u.reframe = maybe([&] { return reframe(); });
    return u;
}

QuillJSON RandomDocument::document() {
    QuillJSON d;
    d.quillVersion = upTo(3);
    d.schemaVersion = coin() ? "2.1" : text();
    d.generator = maybe([&] { return QuillJSON::currentGenerator(); });
    d.indexedAt = core::unixTime(1'700'000'000.0 + upTo(1000));
    d.media = media();
    d.ai = maybe([&] { return ai(); });
    d.user = maybe([&] { return user(); });
    d.assertions = maybe([&] {
        std::vector<Assertion> list;
        const int n = 1 + upTo(3);
        for (int i = 0; i < n; ++i)
            list.push_back(assertion());
        return list;
    });
    normalise(d);
    return d;
}

void RandomDocument::normalise(QuillJSON& d) {
    if (d.assertions) {
        sortUnique(
            *d.assertions, [](const Assertion& a) { return a.namespaceName + '\0' + a.key; },
            [](const Assertion& a, const Assertion& b) {
                return a.namespaceName != b.namespaceName ? a.namespaceName < b.namespaceName : a.key < b.key;
            });
    }
    if (d.ai && d.ai->reasoning)
        sortUnique(
            *d.ai->reasoning, [](const auto& e) { return e.profileID; },
            [](const auto& a, const auto& b) { return a.profileID < b.profileID; });
    if (!d.user) return;
    UserBlock& u = *d.user;
    if (u.markers)
        sortUnique(
            *u.markers, [](const auto& m) { return m.id; },
            [](const auto& a, const auto& b) { return a.tMs != b.tMs ? a.tMs < b.tMs : a.id < b.id; });
    if (u.segments)
        sortUnique(
            *u.segments, [](const auto& s) { return s.id; },
            [](const auto& a, const auto& b) {
                return a.tInMs != b.tInMs ? a.tInMs < b.tInMs : a.id < b.id;
            });
    if (u.derivations)
        sortUnique(
            *u.derivations, [](const auto& e) { return e.id; },
            [](const auto& a, const auto& b) {
                const double ca = core::unixSeconds(a.createdAt), cb = core::unixSeconds(b.createdAt);
                return ca != cb ? ca < cb : a.id < b.id;
            });
    if (u.projects)
        sortUnique(
            *u.projects, [](const auto& p) { return p.projectID; },
            [](const auto& a, const auto& b) { return a.projectID < b.projectID; });
}

} // namespace quillon::sidecar::fixtures
