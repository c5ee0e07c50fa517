#include "core/timeline/Timebase.h"

#include "core/timeline/MarkerTime.h"
#include "core/timeline/detail/DecimalText.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace quillon::core {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
__extension__ using Int128 = __int128;

std::int64_t clampTo64(Int128 v) {
    if (v > kMax) return kMax;
    if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// An optional sign and one or more ASCII digits, nothing else, within the 64-bit range.
std::optional<std::int64_t> parseField(std::string_view piece) {
    std::size_t i = 0;
    bool negative = false;
    if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
        negative = piece[0] == '-';
        i = 1;
    }
    const std::string_view digits = piece.substr(i);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (!negative) {
        if (magnitude > static_cast<std::uint64_t>(kMax)) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > static_cast<std::uint64_t>(kMax) + 1) return std::nullopt;
    return magnitude == static_cast<std::uint64_t>(kMax) + 1 ? std::numeric_limits<std::int64_t>::min()
                                                             : -static_cast<std::int64_t>(magnitude);
}

} // namespace

Timebase::Timebase(std::int64_t num_, std::int64_t den_, bool dropFrame)
    : num(std::max<std::int64_t>(num_, 1)), den(std::max<std::int64_t>(den_, 1)) {
    isDropFrame = dropFrame && den_ == 1001 && MarkerTime::nominalRate(num, den) % 15 == 0;
}

Timebase::Timebase(std::optional<double> fps, bool dropFrame) {
    if (!fps || !std::isfinite(*fps) || !(*fps > 0)) {
        num = 1000;
        den = 1;
        isDropFrame = false;
        return;
    }
    const double rounded = std::round(*fps * 1000.0) / 1000.0;
    auto near = [&](double target) { return std::fabs(rounded - target) <= 0.005; };
    std::int64_t n = 0;
    if (near(23.976))
        n = 24000;
    else if (near(29.97))
        n = 30000;
    else if (near(59.94))
        n = 60000;
    if (n != 0) {
        num = n;
        den = 1001;
        isDropFrame = dropFrame && MarkerTime::nominalRate(num, den) % 15 == 0;
        return;
    }
    const double whole = std::round(*fps);
    num = whole >= 9223372036854775808.0 ? kMax : std::max<std::int64_t>(static_cast<std::int64_t>(whole), 1);
    den = 1;
    isDropFrame = false;
}

std::int64_t Timebase::nominalRate() const {
    return MarkerTime::nominalRate(num, den);
}

std::int64_t Timebase::droppedNumbersPerMinute() const {
    return isDropFrame ? nominalRate() / 15 : 0;
}

Timebase Timebase::nonDrop() const {
    return Timebase(num, den, false);
}

std::string Timebase::fcpxmlTCFormat() const {
    return isDropFrame ? "DF" : "NDF";
}

std::string Timebase::edlFCM() const {
    return isDropFrame ? "FCM: DROP FRAME" : "FCM: NON-DROP FRAME";
}

std::int64_t Timebase::frames(std::int64_t tMs) const {
    return MarkerTime::frames(tMs, num, den);
}

std::int64_t Timebase::ms(std::int64_t frameCount) const {
    return MarkerTime::ms(frameCount, num, den);
}

std::string Timebase::rationalSeconds(std::int64_t tMs) const {
    return MarkerTime::rationalSeconds(tMs, num, den);
}

std::string Timebase::rationalSecondsOfFrames(std::int64_t frameCount) const {
    return detail::productDecimal(frameCount, den) + "/" + std::to_string(num) + "s";
}

std::string Timebase::label(std::int64_t frameCount) const {
    // 128-bit arithmetic: the drop-frame correction of a count near the 64-bit limit stays exact.
    Int128 n = std::max<std::int64_t>(frameCount, 0);
    const std::int64_t r = nominalRate();
    if (isDropFrame) {
        const Int128 d = r / 15;
        const Int128 perTenMinutes = Int128{r} * 600 - 9 * d;
        const Int128 perMinute = Int128{r} * 60 - d;
        const Int128 blocks = n / perTenMinutes;
        const Int128 rem = n - blocks * perTenMinutes;
        n += 9 * d * blocks;
        if (rem >= d) n += d * ((rem - d) / perMinute);
    }
    const Int128 s = n / r;
    const auto hours = static_cast<std::int64_t>(s / 3600);
    const auto minutes = static_cast<std::int64_t>((s / 60) % 60);
    const auto seconds = static_cast<std::int64_t>(s % 60);
    const auto ff = static_cast<std::int64_t>(n % r);
    return fmt::format("{:02}:{:02}:{:02}{}{:02}", hours, minutes, seconds, isDropFrame ? ';' : ':', ff);
}

std::optional<std::int64_t> Timebase::frames(std::string_view text) const {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ':' || text[i] == ';') {
            if (i > start) pieces.push_back(text.substr(start, i - start));
            if (pieces.size() > 4) return std::nullopt;
            start = i + 1;
        }
    }
    if (pieces.size() != 4) return std::nullopt;
    std::int64_t fields[4];
    for (std::size_t i = 0; i < 4; ++i) {
        auto value = parseField(pieces[i]);
        if (!value) return std::nullopt;
        fields[i] = *value;
    }
    const auto [hours, minutes, seconds, ff] = fields;
    const std::int64_t r = nominalRate();
    if (hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || ff < 0 || ff >= r)
        return std::nullopt;
    const Int128 wholeSeconds = Int128{hours} * 3600 + minutes * 60 + seconds;
    // Beyond this the count cannot fit, with or without the drop-frame correction.
    if (wholeSeconds > kMax) return std::nullopt;
    Int128 total = wholeSeconds * r + ff;
    if (isDropFrame) {
        const Int128 m = Int128{hours} * 60 + minutes;
        total -= Int128{droppedNumbersPerMinute()} * (m - m / 10);
    }
    if (total < 0 || total > kMax) return std::nullopt;
    return static_cast<std::int64_t>(total);
}

std::optional<std::int64_t> Timebase::ms(std::string_view text) const {
    auto count = frames(text);
    if (!count) return std::nullopt;
    return ms(*count);
}

std::int64_t Timebase::framesAtLabelHour(std::int64_t hour) const {
    const Int128 h = std::max<std::int64_t>(hour, 0);
    const Int128 framesPerSecondTimesHours = Int128{nominalRate()} * h;
    if (framesPerSecondTimesHours > kMax) return kMax;
    Int128 result = framesPerSecondTimesHours * 3600;
    if (isDropFrame) result -= Int128{droppedNumbersPerMinute()} * (60 * h - 60 * h / 10);
    return clampTo64(result);
}

std::string Timebase::smpteNonDrop(std::int64_t frameCount, std::int64_t num, std::int64_t den) {
    return Timebase(num, den, false).label(frameCount);
}

std::optional<std::int64_t> Timebase::timecodeToMs(std::string_view label, std::optional<double> fps,
                                                   bool dropFrame) {
    const auto rate = MarkerTime::usableTimebase(fps);
    if (!rate) return std::nullopt;
    // Timebase keeps drop-frame only for a 1001 rate whose nominal rate is a multiple of 15.
    const Timebase tb(rate->num, rate->den, dropFrame);
    const auto count = tb.frames(label);
    if (!count) return std::nullopt;
    return MarkerTime::ms(*count, tb.num, tb.den);
}

std::string Timebase::displayTimecode(std::int64_t tMs, std::optional<double> fps) {
    if (const auto rate = MarkerTime::usableTimebase(fps))
        return Timebase(rate->num, rate->den, false).label(MarkerTime::frames(tMs, rate->num, rate->den));
    const std::int64_t t = std::max<std::int64_t>(tMs, 0);
    return fmt::format("{}:{:02}.{:03}", t / 60000, (t % 60000) / 1000, t % 1000);
}

} // namespace quillon::core
