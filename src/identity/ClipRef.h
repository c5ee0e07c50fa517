#pragma once

#include "identity/DecodingError.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::identity {

// A whole clip, or a millisecond range of it, named by the clip's content key. Text form: the key
// alone, or key "@" in "-" out ("ks1:...:1024@1500-4200").
class ClipRef {
public:
    // A whole-clip reference with an empty key; exists so that decoders can fill a value in place.
    ClipRef() = default;

    // A whole-clip reference; the key is taken as given.
    static ClipRef wholeClip(std::string contentKey);
    // A range reference; empty when the key is empty, inMs is negative or inMs is not below outMs.
    static std::optional<ClipRef> range(std::string contentKey, std::int64_t inMs, std::int64_t outMs);
    // Parses the text form. A text with an "@" but no valid range after its last "@" is refused.
    static std::optional<ClipRef> fromRawValue(std::string_view text);
    // fromRawValue, or DecodingError "not a clip reference: <text>".
    static ClipRef decode(std::string_view text);

    const std::string& contentKey() const { return contentKey_; }
    std::optional<std::int64_t> inMs() const { return inMs_; }
    std::optional<std::int64_t> outMs() const { return outMs_; }

    std::string rawValue() const;
    std::string description() const { return rawValue(); }
    bool isRange() const { return inMs_.has_value() && outMs_.has_value(); }
    std::optional<std::int64_t> durationMs() const;
    ClipRef parentWholeClip() const { return wholeClip(contentKey_); }

    bool operator==(const ClipRef&) const = default;

private:
    std::string contentKey_;
    std::optional<std::int64_t> inMs_;
    std::optional<std::int64_t> outMs_;
};

// Serialised as its text form, a single string. Templates so that this module needs no JSON library;
// they are found by argument-dependent lookup from nlohmann::json.
template <class Json> void to_json(Json& j, const ClipRef& ref) {
    j = ref.rawValue();
}
template <class Json> void from_json(const Json& j, ClipRef& ref) {
    ref = ClipRef::decode(j.template get<std::string>());
}

// Whether an analysis pass covers a whole clip or a segment of it.
enum class ClipAnalysisPass { clip, segment };

inline constexpr std::array<ClipAnalysisPass, 2> allClipAnalysisPasses{ClipAnalysisPass::clip,
                                                                       ClipAnalysisPass::segment};
inline ClipAnalysisPass analysisPassFor(const ClipRef& ref) {
    return ref.isRange() ? ClipAnalysisPass::segment : ClipAnalysisPass::clip;
}
std::string_view toString(ClipAnalysisPass pass);
std::optional<ClipAnalysisPass> clipAnalysisPassFromString(std::string_view text);

template <class Json> void to_json(Json& j, ClipAnalysisPass pass) {
    j = std::string(toString(pass));
}
template <class Json> void from_json(const Json& j, ClipAnalysisPass& pass) {
    const auto text = j.template get<std::string>();
    const auto parsed = clipAnalysisPassFromString(text);
    if (!parsed) throw DecodingError::dataCorrupted("not a clip analysis pass: " + text);
    pass = *parsed;
}

} // namespace quillon::identity

template <> struct std::hash<quillon::identity::ClipRef> {
    std::size_t operator()(const quillon::identity::ClipRef& ref) const noexcept {
        std::size_t h = std::hash<std::string>{}(ref.contentKey());
        auto mix = [&h](std::optional<std::int64_t> v) {
            const std::size_t x = v ? std::hash<std::int64_t>{}(*v) + 1 : 0;
            h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        };
        mix(ref.inMs());
        mix(ref.outMs());
        return h;
    }
};
