#include "core/media/CameraSidecarParser.h"

#include "core/common/Text.h"
#include "core/media/CameraSidecarValue.h"
#include "core/platform/FileIO.h"

#include <expat.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <system_error>

namespace quillon::core {

namespace {

// Items by lower-cased name (the first of a name wins) and the first non-empty manufacturer.
struct NonRealTimeItems {
    std::map<std::string, std::string> items;
    std::optional<std::string> manufacturer;

    // The attribute of exactly that name, else the first whose lower-cased name equals it.
    static const XML_Char* attribute(const XML_Char** attributes, std::string_view name) {
        for (auto a = attributes; a[0]; a += 2)
            if (name == a[0]) return a[1];
        for (auto a = attributes; a[0]; a += 2)
            if (text::lowercased(a[0]) == name) return a[1];
        return nullptr;
    }

    void startElement(std::string_view name, const XML_Char** attributes) {
        const auto element = text::lowercased(name);
        if (element == "item") {
            const auto* itemName = attribute(attributes, "name");
            if (!itemName || !*itemName) return;
            const auto* value = attribute(attributes, "value");
            items.try_emplace(text::lowercased(itemName), value ? value : "");
        } else if (element == "device" && !manufacturer) {
            const auto* maker = attribute(attributes, "manufacturer");
            if (maker && *maker) manufacturer = maker;
        }
    }
};

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

std::optional<NonRealTimeItems> collectItems(std::string_view data) {
    if (data.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) return std::nullopt;
    NonRealTimeItems collected;
    XML_SetUserData(parser.get(), &collected);
    XML_SetStartElementHandler(parser.get(), [](void* user, const XML_Char* name, const XML_Char** attributes) {
        static_cast<NonRealTimeItems*>(user)->startElement(name, attributes);
    });
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    if (XML_Parse(parser.get(), data.data(), static_cast<int>(data.size()), 1) != XML_STATUS_OK)
        return std::nullopt;
    return collected;
}

struct Range {
    double scaleAbove = INFINITY; // values above this are divided by `divisor`
    double divisor = 1;
    double min = 0;
    double max = 0;
};

// The first of `names` whose value converts decides: in range it is the value, out of range none.
template <class T, class Convert>
std::optional<T> field(const NonRealTimeItems& found, std::initializer_list<std::string_view> names,
                       Convert convert, Range range) {
    for (const auto name : names) {
        const auto item = found.items.find(std::string(name));
        if (item == found.items.end()) continue;
        const auto converted = convert(item->second);
        if (!converted || !std::isfinite(static_cast<double>(*converted))) continue;
        T value = *converted;
        if (static_cast<double>(value) > range.scaleAbove) value = static_cast<T>(value / range.divisor);
        if (static_cast<double>(value) < range.min || static_cast<double>(value) > range.max) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::optional<std::int64_t> intField(const NonRealTimeItems& found, std::initializer_list<std::string_view> names,
                                     double min, double max) {
    return field<std::int64_t>(found, names, CameraSidecarValue::toInt, {.min = min, .max = max});
}

std::optional<double> doubleField(const NonRealTimeItems& found, std::initializer_list<std::string_view> names,
                                  Range range) {
    return field<double>(found, names, CameraSidecarValue::toDouble, range);
}

// The first of `names` with a non-empty value.
std::optional<std::string> textField(const NonRealTimeItems& found, std::initializer_list<std::string_view> names) {
    for (const auto name : names) {
        const auto item = found.items.find(std::string(name));
        if (item != found.items.end() && !item->second.empty()) return item->second;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> CameraSidecarParser::sidecarURL(const std::filesystem::path& clip) {
    const auto folder = clip.parent_path();
    const auto base = clip.stem().string();
    for (const char* suffix : {"M01.XML", ".XML", ".xml"}) {
        auto candidate = folder / (base + suffix);
        std::error_code error;
        if (std::filesystem::exists(candidate, error)) return candidate;
    }
    return std::nullopt;
}

std::optional<CameraExposure> CameraSidecarParser::parse(const std::filesystem::path& clip) {
    const auto sidecar = sidecarURL(clip);
    if (!sidecar) return std::nullopt;
    std::string data;
    try {
        data = readFile(*sidecar);
    } catch (...) {
        return std::nullopt;
    }
    return parseSonyNonRealTimeMeta(data);
}

std::optional<CameraExposure> CameraSidecarParser::parseSonyNonRealTimeMeta(std::string_view data) {
    const auto found = collectItems(data);
    if (!found || (!found->manufacturer && found->items.empty())) return std::nullopt;
    CameraExposure exposure;
    exposure.vendor = found->manufacturer;
    exposure.iso = intField(*found, {"isosensitivity"}, 1, 4'000'000);
    exposure.exposureIndex = intField(*found, {"exposureindex", "exposureindexofphotometer"}, 1, 4'000'000);
    exposure.shutterAngle = doubleField(*found, {"shutterspeed_angle"}, {360, 100, 0.1, 360});
    exposure.shutterSpeedSeconds = doubleField(*found, {"shutterspeed_time"}, {.min = 0.000001, .max = 3600});
    exposure.fStop = doubleField(*found, {"irisfnumber"}, {100, 1000, 0.7, 256});
    exposure.whiteBalanceKelvin = intField(*found, {"whitebalance", "colortemperature"}, 1000, 50'000);
    exposure.lens = textField(*found, {"lensmodelname", "lensserialnumber"});
    exposure.focalLengthMm = doubleField(*found, {"lenszoomactualfocallength", "focallength"}, {1000, 1000, 1, 100'000});
    exposure.reel = textField(*found, {"reel"});
    exposure.scene = textField(*found, {"scene"});
    exposure.shot = textField(*found, {"shot"});
    exposure.take = textField(*found, {"take"});
    if (exposure.isEmpty()) return std::nullopt;
    return exposure;
}

} // namespace quillon::core
