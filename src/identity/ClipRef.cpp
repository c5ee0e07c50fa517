#include "identity/ClipRef.h"

#include <charconv>
#include <limits>

namespace quillon::identity {

namespace {

// A decimal integer with an optional leading sign; no spaces, no overflow, nothing after it.
std::optional<std::int64_t> parseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
        if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    }
    // Parse the magnitude as unsigned so that the most negative value reads too.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    constexpr std::uint64_t maxPositive =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > maxPositive + 1) return std::nullopt;
        return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

} // namespace

ClipRef ClipRef::wholeClip(std::string contentKey) {
    ClipRef ref;
    ref.contentKey_ = std::move(contentKey);
    return ref;
}

std::optional<ClipRef> ClipRef::range(std::string contentKey, std::int64_t inMs, std::int64_t outMs) {
    if (contentKey.empty() || inMs < 0 || inMs >= outMs) return std::nullopt;
    ClipRef ref;
    ref.contentKey_ = std::move(contentKey);
    ref.inMs_ = inMs;
    ref.outMs_ = outMs;
    return ref;
}

std::optional<ClipRef> ClipRef::fromRawValue(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto at = text.rfind('@');
    if (at == std::string_view::npos) return wholeClip(std::string(text));
    const std::string_view rest = text.substr(at + 1);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view first = rest.substr(0, dash);
    const std::string_view second = rest.substr(dash + 1);
    if (first.empty() || second.empty()) return std::nullopt;
    const auto inMs = parseDecimal(first);
    const auto outMs = parseDecimal(second);
    if (!inMs || !outMs) return std::nullopt;
    return range(std::string(text.substr(0, at)), *inMs, *outMs);
}

ClipRef ClipRef::decode(std::string_view text) {
    auto ref = fromRawValue(text);
    if (!ref) throw DecodingError::dataCorrupted("not a clip reference: " + std::string(text));
    return std::move(*ref);
}

std::string ClipRef::rawValue() const {
    if (!isRange()) return contentKey_;
    return contentKey_ + "@" + std::to_string(*inMs_) + "-" + std::to_string(*outMs_);
}

std::optional<std::int64_t> ClipRef::durationMs() const {
    if (!isRange()) return std::nullopt;
    return *outMs_ - *inMs_;
}

std::string_view toString(ClipAnalysisPass pass) {
    return pass == ClipAnalysisPass::segment ? "segment" : "clip";
}

std::optional<ClipAnalysisPass> clipAnalysisPassFromString(std::string_view text) {
    if (text == "clip") return ClipAnalysisPass::clip;
    if (text == "segment") return ClipAnalysisPass::segment;
    return std::nullopt;
}

} // namespace quillon::identity
