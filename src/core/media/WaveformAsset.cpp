#include "core/media/WaveformAsset.h"

#include "core/common/Json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace quillon::core {

namespace {

using Json = nlohmann::ordered_json;

// A float written as the double of its shortest decimal text, so "0.001f" is written 0.001.
double shortDouble(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

Json floats(const std::vector<float>& values) {
    Json list = Json::array();
    for (float v : values)
        list.push_back(shortDouble(v));
    return list;
}

Json toJson(const WaveformTrack& t) {
    Json j = Json::object();
    if (t.label) j["label"] = *t.label;
    j["peaks"] = floats(t.peaks);
    return j;
}

Json toJson(const WaveformChannelSummary& c) {
    Json j = Json::object();
    j["trackIndex"] = c.trackIndex;
    j["channelInTrack"] = c.channelInTrack;
    if (c.label) j["label"] = *c.label;
    j["peak"] = shortDouble(c.peak);
    j["isSilent"] = c.isSilent;
    return j;
}

Json toJson(const WaveformGroup& g) {
    Json j = Json::object();
    j["label"] = g.label;
    j["trackIndices"] = g.trackIndices;
    j["channelIndices"] = g.channelIndices;
    j["isSilent"] = g.isSilent;
    if (g.peaks) j["peaks"] = floats(*g.peaks);
    return j;
}

// Readers: each throws on a missing or mistyped required key; the caller turns that into "not a document".
struct Rejected {};

const nlohmann::json& field(const nlohmann::json& j, const char* key) {
    if (!j.is_object()) throw Rejected{};
    const auto it = j.find(key);
    if (it == j.end()) throw Rejected{};
    return *it;
}

std::int64_t integer(const nlohmann::json& v) {
    if (!v.is_number_integer()) throw Rejected{};
    return v.get<std::int64_t>();
}

double number(const nlohmann::json& v) {
    if (!v.is_number()) throw Rejected{};
    return v.get<double>();
}

bool boolean(const nlohmann::json& v) {
    if (!v.is_boolean()) throw Rejected{};
    return v.get<bool>();
}

std::string text(const nlohmann::json& v) {
    if (!v.is_string()) throw Rejected{};
    return v.get<std::string>();
}

std::optional<std::string> optionalText(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    return text(*it);
}

std::vector<float> floatList(const nlohmann::json& v) {
    if (!v.is_array()) throw Rejected{};
    std::vector<float> out;
    out.reserve(v.size());
    for (const auto& e : v)
        out.push_back(static_cast<float>(number(e)));
    return out;
}

std::vector<std::int64_t> integerList(const nlohmann::json& v) {
    if (!v.is_array()) throw Rejected{};
    std::vector<std::int64_t> out;
    for (const auto& e : v)
        out.push_back(integer(e));
    return out;
}

template <class T, class F> std::vector<T> objectList(const nlohmann::json& v, F read) {
    if (!v.is_array()) throw Rejected{};
    std::vector<T> out;
    for (const auto& e : v)
        out.push_back(read(e));
    return out;
}

WaveformTrack readTrack(const nlohmann::json& j) {
    WaveformTrack t;
    t.peaks = floatList(field(j, "peaks"));
    t.label = optionalText(j, "label");
    return t;
}

WaveformChannelSummary readChannel(const nlohmann::json& j) {
    WaveformChannelSummary c;
    c.trackIndex = integer(field(j, "trackIndex"));
    c.channelInTrack = integer(field(j, "channelInTrack"));
    c.label = optionalText(j, "label");
    c.peak = static_cast<float>(number(field(j, "peak")));
    c.isSilent = boolean(field(j, "isSilent"));
    return c;
}

WaveformGroup readGroup(const nlohmann::json& j) {
    WaveformGroup g;
    g.label = text(field(j, "label"));
    g.trackIndices = integerList(field(j, "trackIndices"));
    g.channelIndices = integerList(field(j, "channelIndices"));
    g.isSilent = boolean(field(j, "isSilent"));
    const auto it = j.find("peaks");
    if (it != j.end() && !it->is_null()) g.peaks = floatList(*it);
    return g;
}

} // namespace

WaveformGroup WaveformGroup::withPeaks(std::vector<float> lanePeaks) const {
    WaveformGroup copy = *this;
    copy.peaks = std::move(lanePeaks);
    return copy;
}

std::int64_t WaveformAsset::silentChannelCount() const {
    return std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.isSilent; });
}

std::int64_t WaveformAsset::uncomputedGroupCount() const {
    return std::count_if(groups.begin(), groups.end(), [](const auto& g) { return !g.peaks && !g.isSilent; });
}

std::int64_t WaveformAsset::silentGroupCount() const {
    return std::count_if(groups.begin(), groups.end(), [](const auto& g) { return g.isSilent; });
}

WaveformAsset WaveformAsset::displaying(std::int64_t group, const WaveformTrack& lane) const {
    if (group < 0 || group >= static_cast<std::int64_t>(groups.size())) return *this;
    WaveformAsset shown = *this;
    shown.groups[static_cast<std::size_t>(group)].peaks = lane.peaks;
    shown.tracks = {lane};
    shown.trackCount = 1;
    shown.displayedGroup = group;
    return shown;
}

std::string WaveformAsset::encodeJson() const {
    Json j = Json::object();
    j["trackCount"] = trackCount;
    j["durationSeconds"] = durationSeconds;
    j["bucketCount"] = bucketCount;
    Json list = Json::array();
    for (const auto& t : tracks)
        list.push_back(toJson(t));
    j["tracks"] = std::move(list);
    list = Json::array();
    for (const auto& c : channels)
        list.push_back(toJson(c));
    j["channels"] = std::move(list);
    list = Json::array();
    for (const auto& g : groups)
        list.push_back(toJson(g));
    j["groups"] = std::move(list);
    if (displayedGroup) j["displayedGroup"] = *displayedGroup;
    return j.dump();
}

std::optional<WaveformAsset> WaveformAsset::decodeJson(std::string_view textIn) {
    const auto parsed = json::parse(textIn);
    if (!parsed) return std::nullopt;
    const nlohmann::json& j = *parsed;
    try {
        WaveformAsset a;
        a.trackCount = integer(field(j, "trackCount"));
        a.durationSeconds = number(field(j, "durationSeconds"));
        a.bucketCount = integer(field(j, "bucketCount"));
        a.tracks = objectList<WaveformTrack>(field(j, "tracks"), readTrack);
        if (const auto it = j.find("channels"); it != j.end())
            a.channels = objectList<WaveformChannelSummary>(*it, readChannel);
        if (const auto it = j.find("groups"); it != j.end()) a.groups = objectList<WaveformGroup>(*it, readGroup);
        if (const auto it = j.find("displayedGroup"); it != j.end() && !it->is_null()) a.displayedGroup = integer(*it);
        return a;
    } catch (const Rejected&) {
        return std::nullopt;
    }
}

} // namespace quillon::core
