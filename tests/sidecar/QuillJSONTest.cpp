#include "sidecar/format/QuillJSON.h"
#include "sidecar/files/SidecarFiles.h"

#include "core/common/DecodingError.h"
#include "core/platform/FileError.h"
#include "core/platform/FileIO.h"
#include "core/common/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon::sidecar {
namespace {

using nlohmann::json;

constexpr const char* kMinimal =
    R"({"indexed_at":"2024-01-01T00:00:00Z","media":{"filename":"a","type":"video"}})";

json minimalWith(const char* key, const json& value) {
    json j = json::parse(kMinimal);
    j[key] = value;
    return j;
}

QuillJSON decodeJSON(const json& j) {
    return QuillJSON::decode(j.dump());
}

QuillJSON sample() {
    QuillJSON d;
    d.generator = "Quillon/1.0 (1)";
    d.indexedAt = core::unixTime(1704067200);
    d.media.filename = "A001.mov";
    d.media.type = "video";
    d.user.emplace();
    d.user->title = "a/b";
    d.user->bin = BinState{true, "staged", "/Volumes/X/.bin/A001.mov", {}, {}, core::unixTime(5)};
    return d;
}

std::vector<std::string> listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(QuillJSONDocument, VersionSchemaAndGeneratorAreLenient) {
    EXPECT_EQ(QuillJSON::decode(kMinimal).quillVersion, 1);
    EXPECT_EQ(decodeJSON(minimalWith("quill_version", 3)).quillVersion, 3);
    EXPECT_EQ(decodeJSON(minimalWith("quill_version", "3")).quillVersion, 1);
    EXPECT_EQ(decodeJSON(minimalWith("quill_version", 2.5)).quillVersion, 1);
    EXPECT_EQ(decodeJSON(minimalWith("schema_version", 2)).schemaVersion, "2.1");
    EXPECT_EQ(decodeJSON(minimalWith("schema_version", "3.0")).schemaVersion, "3.0");
    EXPECT_FALSE(decodeJSON(minimalWith("generator", 1)).generator);

    const QuillJSON v3 = decodeJSON(minimalWith("quill_version", 3));
    EXPECT_EQ(json::parse(v3.encoded())["quill_version"], 3);
}

TEST(QuillJSONDocument, IndexedAtAndMediaAreRequired) {
    json noDate = json::parse(kMinimal);
    noDate.erase("indexed_at");
    json noMedia = json::parse(kMinimal);
    noMedia.erase("media");
    for (const json& bad :
         {noDate, noMedia, minimalWith("indexed_at", 1704067200), minimalWith("indexed_at", "today"),
          minimalWith("media", "A001.mov"), minimalWith("media", json::parse(R"({"filename":"a"})"))})
        EXPECT_THROW(decodeJSON(bad), core::DecodingError) << bad.dump();
    EXPECT_EQ(decodeJSON(minimalWith("indexed_at", "2024-01-01T01:00:00.75+01:00")).indexedAt,
              core::unixTime(1704067200.75));
}

TEST(QuillJSONDocument, UnreadableBlocksAreAbsent) {
    json j = json::parse(kMinimal);
    j["ai"] = "text";
    j["user"] = json::parse(R"({"rating":"five"})");
    j["assertions"] = json::parse(R"([{"namespace":"n","key":"k"},{"namespace":"n","key":"j","value":[]}])");
    const QuillJSON d = decodeJSON(j);
    EXPECT_FALSE(d.ai);
    EXPECT_FALSE(d.user);
    EXPECT_FALSE(d.assertions);
    EXPECT_EQ(d.media.filename, "a");
}

TEST(QuillJSONDocument, EncoderForm) {
    const std::string text = sample().encoded();
    EXPECT_NE(text.find("\"a/b\""), std::string::npos) << "slashes are written plainly";
    EXPECT_NE(text.find("\"indexed_at\" : \"2024-01-01T00:00:00Z\""), std::string::npos);
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_LT(text.find("\"generator\""), text.find("\"indexed_at\""));
    EXPECT_LT(text.find("\"indexed_at\""), text.find("\"media\""));
    QuillJSON fractional = sample();
    fractional.indexedAt = core::unixTime(1704067200.9);
    EXPECT_EQ(json::parse(fractional.encoded())["indexed_at"], "2024-01-01T00:00:00Z");
}

TEST(QuillJSONDocument, ContentEqualsIgnoresStampsAndAssertions) {
    QuillJSON a = sample(), b = sample();
    b.indexedAt = core::unixTime(1);
    b.generator.reset();
    b.quillVersion = 9;
    b.assertions = std::vector<Assertion>{Assertion{"n", "k", {}, "", ""}};
    EXPECT_TRUE(a.contentEquals(b));
    EXPECT_NE(a, b);
    b.user->title = "other";
    EXPECT_FALSE(a.contentEquals(b));
}

TEST(EncodePreservingUnknownKeys, KeepsForeignTopLevelKeysOnly) {
    const std::string existing = R"({"zzz_vendor":{"b":[1,2.5,"x"],"a":null},"aaa":true,"generator":"Other/1",
        "quill_version":7,"user":{"title":"old","future_key":1},"ai":{"auto_tags":["x"]}})";
    const json out = json::parse(QuillJSON::encodePreservingUnknownKeys(sample(), existing));
    EXPECT_EQ(out["zzz_vendor"], json::parse(R"({"a":null,"b":[1,2.5,"x"]})"));
    EXPECT_EQ(out["aaa"], true);
    EXPECT_EQ(out["generator"], "Quillon/1.0 (1)");
    EXPECT_EQ(out["quill_version"], 1);
    EXPECT_FALSE(out.contains("ai")) << "a block the document lacks disappears";
    EXPECT_FALSE(out["user"].contains("future_key"));
}

// Foreign values come back with the very text they were read with: numbers that a double cannot hold,
// number spellings, escapes, nested objects in their own key order and layout.
TEST(EncodePreservingUnknownKeys, ForeignValuesKeepTheirExactText) {
    const std::vector<std::pair<std::string, std::string>> foreign{
        {"big_integer", "123456789012345678901234567890"},
        {"negative_big", "-98765432109876543210987654321"},
        {"beyond_uint64", "18446744073709551616"},
        {"precise", "3.14159265358979323846264338327950288"},
        {"tiny", "1.000000000000000000000000000001e-300"},
        {"spelled", "1.50E+2"},
        {"negative_zero", "-0.0"},
        {"escaped", R"("caf\u00e9 \/ \"q\"")"},
        {"nested", "{\"z\": 0.1000000000000000000001,\n    \"a\": [18446744073709551617, {\"deep\": 2.50}],"
                   "\n    \"m\": {}}"},
    };
    std::string existing = "\xEF\xBB\xBF{ \"generator\" : \"Other/1\"";
    for (const auto& [key, text] : foreign)
        existing += " ,\n\t\"" + key + "\":" + text + " ";
    existing += "\r\n}";

    const std::string out = QuillJSON::encodePreservingUnknownKeys(sample(), existing);
    for (const auto& [key, text] : foreign)
        EXPECT_NE(out.find("\"" + key + "\" : " + text + ",\n"), std::string::npos) << key << "\n" << out;
    EXPECT_EQ(QuillJSON::decode(out), sample()) << "owned keys are the document's";
    EXPECT_LT(out.find("\"beyond_uint64\""), out.find("\"escaped\""));
    EXPECT_LT(out.find("\"generator\""), out.find("\"indexed_at\""));
    EXPECT_LT(out.find("\"indexed_at\""), out.find("\"media\""));
    EXPECT_LT(out.find("\"media\""), out.find("\"negative_big\""));
    EXPECT_EQ(QuillJSON::encodePreservingUnknownKeys(sample(), out), out) << "a second rewrite is stable";

    // A key given twice is read as its last value, as the parser reads it; the last member has no comma.
    const std::string twice =
        QuillJSON::encodePreservingUnknownKeys(sample(), R"({"zz":1,"zz":123456789012345678901234567891})");
    EXPECT_TRUE(twice.ends_with("\"zz\" : 123456789012345678901234567891\n}")) << twice;
}

TEST(EncodePreservingUnknownKeys, BadExistingBytesWriteTheDocumentAlone) {
    const std::string alone = sample().encoded();
    const std::string deep = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string& existing :
         {std::string(), std::string("not json"), std::string("[1,2]"), std::string("{\"x\":1"), deep,
          std::string("{\"x\":\"\xff\"}"), std::string("{\"x\":1}\0{}", 9), std::string("{\"x\":1e999}")})
        EXPECT_EQ(QuillJSON::encodePreservingUnknownKeys(sample(), existing), alone)
            << existing.substr(0, 40);
    EXPECT_EQ(QuillJSON::encodePreservingUnknownKeys(sample(), std::nullopt), alone);
}

TEST(EncodePreservingUnknownKeys, NestingUpToTheLimitSurvives) {
    const std::size_t inner = QuillJSON::kMaxDepth - 1;
    const std::string nested = std::string(inner, '[') + std::string(inner, ']');
    const std::string existing = "{\"x\":" + nested + "}";
    const json out = json::parse(QuillJSON::encodePreservingUnknownKeys(sample(), existing));
    EXPECT_EQ(out["x"].dump(), nested);
}

TEST(EncodePreservingUnknownKeys, CarriesTheFilesAssertions) {
    QuillJSON doc = sample();
    doc.assertions = std::vector<Assertion>{
        Assertion{"segment.user", "s1", Assertion::Value::boolean(true), "oc:a/b", "2024-01-02T00:00:00Z"}};
    const std::string existing = R"({"assertions":[
        {"namespace":"subject.link","key":"p/e","value":"Ann","asserted_by":"oc:x/y","asserted_at":"2024-01-01T00:00:00Z"},
        {"namespace":"segment.user","key":"s1","value":true,"asserted_by":"oc:a/b","asserted_at":"2023-01-01T00:00:00Z"}]})";
    const QuillJSON back = QuillJSON::decode(QuillJSON::encodePreservingUnknownKeys(doc, existing));
    ASSERT_TRUE(back.assertions);
    ASSERT_EQ(back.assertions->size(), 2u);
    EXPECT_EQ((*back.assertions)[0].assertedAt, "2024-01-02T00:00:00Z");
    EXPECT_EQ((*back.assertions)[1].key, "p/e");

    const json textAssertions =
        json::parse(QuillJSON::encodePreservingUnknownKeys(doc, R"({"assertions":"x"})"));
    EXPECT_EQ(textAssertions["assertions"].size(), 1u);
    const json none = json::parse(QuillJSON::encodePreservingUnknownKeys(sample(), R"({"assertions":[]})"));
    EXPECT_FALSE(none.contains("assertions"));
}

TEST(QuillJSONFile, WriteReadRoundTripKeepsForeignKeys) {
    test::TempDir dir;
    const auto path = dir / "A001.mov.quill.json";
    core::atomicWriteFile(path, R"({"vendor":{"k":"v"},"user":{"title":"old","future":1}})");
    const QuillJSON doc = sample();
    doc.write(path);
    EXPECT_EQ(QuillJSON::read(path), doc);
    const json onDisk = json::parse(core::readFile(path));
    EXPECT_EQ(onDisk["vendor"], json::parse(R"({"k":"v"})"));
    EXPECT_EQ(onDisk["user"]["bin"]["staged_path"], "/Volumes/X/.bin/A001.mov");
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"A001.mov.quill.json"});
}

TEST(QuillJSONFile, LongNamesStillGetAHiddenTemporary) {
    const core::Uuid uuid = core::Uuid::random();
    const std::string tail = "." + uuid.toString() + ".tmp";
    const std::string fits(200, 'a');
    EXPECT_EQ(SidecarFiles::temporaryName(fits, uuid), "." + fits + tail);

    std::string multibyte;
    while (multibyte.size() < 250)
        multibyte += "é";
    const std::string shortened = SidecarFiles::temporaryName(multibyte, uuid);
    EXPECT_LE(shortened.size(), SidecarFiles::kNameMax);
    EXPECT_EQ(shortened.front(), '.');
    EXPECT_TRUE(shortened.ends_with(tail));
    const std::string namePart = shortened.substr(1, shortened.size() - 1 - tail.size());
    EXPECT_TRUE(core::text::isValidUtf8(namePart));
    EXPECT_TRUE(multibyte.starts_with(namePart));
    EXPECT_GE(namePart.size(), SidecarFiles::kNameMax - tail.size() - 2);

    // A sidecar name of 251 bytes is writable although "." name "." UUID ".tmp" would not be.
    test::TempDir dir;
    const auto path = dir / (std::string(240, 'm') + ".quill.json");
    sample().write(path);
    EXPECT_EQ(QuillJSON::read(path), sample());
    EXPECT_EQ(listing(dir.path()).size(), 1u);
}

TEST(QuillJSONFile, FailedWriteLeavesNothingBehind) {
    test::TempDir dir;
    const auto path = dir / "taken";
    std::filesystem::create_directories(path / "inside");
    EXPECT_THROW(sample().write(path), core::FileError);
    EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"taken"});
}

TEST(QuillJSONFile, ReadTakesRegularFilesOnly) {
    test::TempDir dir;
    const auto secret = dir / "secret.json";
    core::atomicWriteFile(secret, kMinimal);
    const auto link = dir / "A.mov.quill.json";
    std::filesystem::create_symlink(secret, link);
    const auto fifo = dir / "B.mov.quill.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto errorOf = [](const std::filesystem::path& p) {
        try {
            (void)QuillJSON::read(p);
        } catch (const core::FileError& e) {
            return e.errorNumber();
        }
        return 0;
    };
    EXPECT_EQ(errorOf(link), ELOOP);
    EXPECT_EQ(errorOf(fifo), EINVAL);
    EXPECT_EQ(errorOf(dir.path()), EISDIR);
    EXPECT_EQ(errorOf(dir / "missing"), ENOENT);

    const auto huge = dir / "C.mov.quill.json";
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(QuillJSON::kMaxFileBytes) + 1), 0);
        ::close(fd);
    }
    EXPECT_EQ(errorOf(huge), EFBIG);

    // Writing over the link replaces the link itself, never the file it points to.
    sample().write(link);
    EXPECT_EQ(core::readFile(secret), kMinimal);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

std::string withInvalidUtf8InFilename() {
    std::string s = kMinimal;
    s.insert(s.find("\"a\"") + 1, "\xc3\x28");
    return s;
}

// Bad bytes read as the format says and never crash: either no document or a document with the
// damaged part absent.
TEST(QuillJSONBadInput, Table) {
    const std::string valid = sample().encoded();
    std::string hugeString = R"({"indexed_at":"2024-01-01T00:00:00Z","media":{"filename":")";
    hugeString += std::string(8 << 20, 'x') + R"(","type":"video"}})";
    struct Case {
        std::string name;
        std::string bytes;
        bool reads;
    };
    const std::vector<Case> cases{
        {"empty", "", false},
        {"not JSON", "hello", false},
        {"array", "[1]", false},
        {"string", "\"x\"", false},
        {"null", "null", false},
        {"truncated", valid.substr(0, valid.size() / 2), false},
        {"trailing garbage", valid + "}", false},
        {"invalid UTF-8", withInvalidUtf8InFilename(), false},
        {"NUL outside strings", std::string(kMinimal) + std::string(1, '\0'), false},
        {"nested too deep",
         R"({"x":)" + std::string(300, '[') + std::string(300, ']') + "," + std::string(kMinimal).substr(1),
         false},
        {"number overflow", std::string(kMinimal).insert(1, R"("n":1e400,)"), false},
        {"huge string", hugeString, true},
        {"unknown keys everywhere",
         R"({"x":1,"indexed_at":"2024-01-01T00:00:00Z","media":{"filename":"a","type":"video","y":2},
             "user":{"z":3,"markers":[{"id":"m","t_ms":1,"w":4}]},"ai":{"v":5}})",
         true},
        {"escaped NUL in strings", std::string(kMinimal).insert(1, R"("n":"a\u0000b",)"), true},
        {"wrong types in optional blocks",
         std::string(kMinimal).insert(1, R"("ai":1,"user":[],"assertions":{},"generator":[],)"), true},
    };
    for (const auto& c : cases) {
        bool reads = true;
        try {
            (void)QuillJSON::decode(c.bytes);
        } catch (const core::DecodingError&) {
            reads = false;
        }
        EXPECT_EQ(reads, c.reads) << c.name;
    }
}

} // namespace
} // namespace quillon::sidecar
