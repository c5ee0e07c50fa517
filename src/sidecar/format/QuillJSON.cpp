#include "sidecar/format/QuillJSON.h"

#include "core/common/DecodingError.h"
#include "core/common/Json.h"
#include "core/common/JsonFields.h"
#include "core/common/QuillonVersion.h"
#include "core/time/IsoDate.h"
#include "sidecar/format/detail/JsonRead.h"
#include "sidecar/format/detail/Lenient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace quillon::sidecar {

namespace {

template <class T> std::optional<T> lenientBlock(const nlohmann::json& j, std::string_view key) {
    const nlohmann::json* v = core::JsonFields::member(j, key);
    T out;
    if (!v || !detail::tryRead(*v, out)) return std::nullopt;
    return out;
}

} // namespace

std::string QuillJSON::currentGenerator() {
    return "Quillon/" + core::QuillonVersion::string();
}

const std::set<std::string, std::less<>>& QuillJSON::ownedTopLevelKeys() {
    static const std::set<std::string, std::less<>> keys{
        "quill_version", "schema_version", "generator", "indexed_at", "media", "ai", "user", "assertions"};
    return keys;
}

std::string QuillJSON::encode(const nlohmann::json& value) {
    return core::json::encodePretty(value);
}

std::optional<nlohmann::json> QuillJSON::parse(std::string_view text) {
    return detail::parseJSON(text, kMaxDepth);
}

std::string QuillJSON::formatDate(core::UnixTime time) {
    return core::formatIsoDate(core::unixSeconds(time));
}

std::optional<core::UnixTime> QuillJSON::parseDate(std::string_view text) {
    const auto seconds = core::parseIsoDate(text);
    if (!seconds) return std::nullopt;
    return core::unixTime(*seconds);
}

QuillJSON QuillJSON::decode(std::string_view bytes) {
    std::string why;
    const auto parsed = detail::parseJSON(bytes, kMaxDepth, &why);
    if (!parsed) throw core::DecodingError::dataCorrupted("sidecar is not JSON: " + why);
    return parsed->get<QuillJSON>();
}

std::string QuillJSON::encoded() const {
    return encode(nlohmann::json(*this));
}

std::string QuillJSON::encodePreservingUnknownKeys(const QuillJSON& document,
                                                   const std::optional<std::string>& existing) {
    QuillJSON copy = document;
    std::optional<nlohmann::json> existingObject;
    if (existing && !existing->empty()) {
        if (auto parsed = parse(*existing); parsed && parsed->is_object())
            existingObject = std::move(*parsed);
    }
    if (existingObject) {
        if (const auto it = existingObject->find("assertions"); it != existingObject->end()) {
            std::vector<Assertion> kept;
            if (it->is_array() && detail::tryRead(*it, kept))
                copy.assertions = mergeAssertions(copy.assertions, kept);
        }
    }
    nlohmann::json out = copy;
    // Foreign members keep the exact text they were read with (a number beyond a double's precision
    // included); a key repeated in the file is its last occurrence, as the parser reads it.
    std::map<std::string, std::string_view, std::less<>> foreign;
    if (existingObject) {
        for (const auto& m : detail::objectMemberTexts(*existing)) {
            if (ownedTopLevelKeys().contains(m.key)) continue;
            foreign[m.key] = std::string_view(*existing).substr(m.begin, m.end - m.begin);
            out[m.key] = nullptr;
        }
    }
    std::string encoded = encode(out);
    if (foreign.empty()) return encoded;
    std::string combined;
    std::size_t copied = 0;
    for (const auto& m : detail::objectMemberTexts(encoded)) {
        const auto it = foreign.find(m.key);
        if (it == foreign.end()) continue;
        combined.append(encoded, copied, m.begin - copied);
        combined += it->second;
        copied = m.end;
    }
    combined.append(encoded, copied);
    return combined;
}

bool QuillJSON::contentEquals(const QuillJSON& other) const {
    return media == other.media && ai == other.ai && user == other.user;
}

std::optional<std::vector<Assertion>>
QuillJSON::mergeAssertions(const std::optional<std::vector<Assertion>>& first,
                           const std::optional<std::vector<Assertion>>& second) {
    if (!first && !second) return std::nullopt;
    std::vector<Assertion> kept;
    std::unordered_map<std::string, std::size_t> byIdentity;
    const auto take = [&](const Assertion& a) {
        std::string identity = a.namespaceName;
        identity.push_back('\0');
        identity += a.key;
        const auto [it, inserted] = byIdentity.emplace(std::move(identity), kept.size());
        if (inserted) {
            kept.push_back(a);
            return;
        }
        Assertion& current = kept[it->second];
        if (current.assertedAt < a.assertedAt ||
            (current.assertedAt == a.assertedAt && current.assertedBy < a.assertedBy))
            current = a;
    };
    if (first)
        for (const auto& a : *first)
            take(a);
    if (second)
        for (const auto& a : *second)
            take(a);
    if (kept.empty()) return std::nullopt;
    std::sort(kept.begin(), kept.end(), [](const Assertion& a, const Assertion& b) {
        return a.namespaceName != b.namespaceName ? a.namespaceName < b.namespaceName : a.key < b.key;
    });
    return kept;
}

void to_json(nlohmann::json& j, const QuillJSON& d) {
    j = nlohmann::json::object();
    j["quill_version"] = d.quillVersion;
    j["schema_version"] = d.schemaVersion;
    if (d.generator) j["generator"] = *d.generator;
    j["indexed_at"] = QuillJSON::formatDate(d.indexedAt);
    j["media"] = d.media;
    if (d.ai) j["ai"] = *d.ai;
    if (d.user) j["user"] = *d.user;
    if (d.assertions) j["assertions"] = *d.assertions;
}

void from_json(const nlohmann::json& j, QuillJSON& document) {
    detail::requireObject(j, "sidecar");
    QuillJSON d;
    const nlohmann::json* version = core::JsonFields::member(j, "quill_version");
    d.quillVersion = (version ? core::JsonFields::asInt64(*version) : std::nullopt).value_or(1);
    const nlohmann::json* schema = core::JsonFields::member(j, "schema_version");
    d.schemaVersion = schema && schema->is_string() ? schema->get<std::string>() : "2.1";
    if (const nlohmann::json* generator = core::JsonFields::member(j, "generator");
        generator && generator->is_string())
        d.generator = generator->get<std::string>();
    const nlohmann::json* indexedAt = core::JsonFields::member(j, "indexed_at");
    const auto when = indexedAt && indexedAt->is_string()
                          ? QuillJSON::parseDate(indexedAt->get_ref<const std::string&>())
                          : std::nullopt;
    if (!when) throw core::DecodingError::dataCorrupted("indexed_at: missing or not an ISO 8601 date");
    d.indexedAt = *when;
    const nlohmann::json* media = core::JsonFields::member(j, "media");
    if (!media) throw core::DecodingError::dataCorrupted("media: missing");
    d.media = media->get<MediaBlock>();
    d.ai = lenientBlock<AIBlock>(j, "ai");
    d.user = lenientBlock<UserBlock>(j, "user");
    d.assertions = lenientBlock<std::vector<Assertion>>(j, "assertions");
    document = std::move(d);
}

} // namespace quillon::sidecar
