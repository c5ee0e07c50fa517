#include "core/timeline/ProposedSegmentDecoder.h"

#include "core/common/Json.h"
#include "core/common/NumberFormat.h"
#include "core/common/Text.h"
#include "core/common/Rounding.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

namespace quillon::core {

namespace {

using Value = nlohmann::json;

std::optional<double> readNumber(const Value* value) {
    if (value == nullptr || !value->is_number()) return std::nullopt;
    const double d = value->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<std::string> readText(const Value& value) {
    if (value.is_string()) {
        std::string t = text::trimmed(value.get_ref<const std::string&>());
        if (t.empty()) return std::nullopt;
        return t;
    }
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return number::format(d);
    }
    return std::nullopt;
}

std::vector<std::string> readTextList(const Value* value) {
    std::vector<std::string> out;
    if (value == nullptr) return out;
    if (value->is_array()) {
        for (const auto& element : *value)
            if (auto t = readText(element)) out.push_back(std::move(*t));
    } else if (auto t = readText(*value)) {
        out.push_back(std::move(*t));
    }
    return out;
}

const Value* member(const Value& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Shortest round-trip text with a point and a zero after whole values ("2.0", "-0.25").
std::string formatNoteDouble(double value) {
    std::string s = number::format(value);
    if (s.find_first_not_of("-0123456789") == std::string::npos) s += ".0";
    return s;
}

std::optional<double> unitInterval(const Value* value, std::string_view label, std::size_t n,
                                   std::vector<std::string>& skipped) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    const auto number = readNumber(value);
    if (!number) {
        skipped.push_back(
            fmt::format("range #{} `{}` is not a number — read as not-stated (nil, never 0)", n, label));
        return std::nullopt;
    }
    if (*number < 0 || *number > 1) {
        const double clamped = std::clamp(*number, 0.0, 1.0);
        skipped.push_back(fmt::format("range #{} `{}` was {}, outside [0,1] — clamped to {}", n, label,
                                      formatNoteDouble(*number), formatNoteDouble(clamped)));
        return clamped;
    }
    return number;
}

// Lower-cased; letters and numbers (any script, with the marks that follow them) kept; blank, hyphen
// and underscore become hyphens; everything else dropped; runs of hyphens collapsed and trimmed.
std::string keySlug(std::string_view key) {
    const std::string lower = text::lowercased(key);
    std::string out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(lower.data());
    const auto length = static_cast<std::int32_t>(lower.size());
    std::int32_t i = 0;
    bool lastKept = false;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c == 0x20 || c == '-' || c == '_') {
            out.push_back('-');
            lastKept = false;
            continue;
        }
        const auto category = U_GET_GC_MASK(c);
        const bool keep = c >= 0 && ((category & (U_GC_L_MASK | U_GC_N_MASK)) != 0 ||
                                     (lastKept && (category & U_GC_M_MASK) != 0));
        if (keep) out.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        lastKept = keep;
    }
    std::string collapsed;
    for (char ch : out)
        if (ch != '-' || collapsed.empty() || collapsed.back() != '-') collapsed.push_back(ch);
    const auto first = collapsed.find_first_not_of('-');
    if (first == std::string::npos) return {};
    const auto last = collapsed.find_last_not_of('-');
    return collapsed.substr(first, last - first + 1);
}

void dedupeCaseInsensitive(std::vector<std::string>& values) {
    std::unordered_set<std::string> seen;
    std::vector<std::string> kept;
    for (auto& v : values)
        if (seen.insert(text::lowercased(v)).second) kept.push_back(std::move(v));
    values = std::move(kept);
}

} // namespace

ProposedSegmentDecoder::Outcome
ProposedSegmentDecoder::decode(const Value& reply, const std::vector<std::string>& paletteFieldKeys) {
    Outcome outcome;
    if (!reply.is_object()) return outcome;

    const Value* list = nullptr;
    for (std::string_view key : usefulRangeKeys) {
        const Value* value = member(reply, key);
        if (value == nullptr) continue;
        if (!value->is_array()) {
            outcome.skipped.push_back(fmt::format("`{}` present but not an array — ignored", key));
            continue;
        }
        if (value->empty()) {
            outcome.emptyKeys.emplace_back(key);
            continue;
        }
        list = value;
        outcome.sourceKey = std::string(key);
        break;
    }
    if (list == nullptr) return outcome;

    for (std::string_view key : otherRangeKeys) {
        const Value* value = member(reply, key);
        if (value != nullptr && value->is_array() && !value->empty()) {
            outcome.skipped.push_back(fmt::format(
                "{} `{}` {} not stored as segments (annotated complement, not a usefulness claim)",
                value->size(), key, value->size() == 1 ? "entry" : "entries"));
            break;
        }
    }

    std::map<std::string, std::string> paletteBySlug;
    for (const auto& key : paletteFieldKeys)
        paletteBySlug.emplace(keySlug(key), key);

    std::set<std::string> unmapped;
    std::size_t n = 0;
    for (const Value& entry : *list) {
        ++n;
        if (!entry.is_object()) {
            outcome.skipped.push_back(fmt::format("range #{} is not an object — dropped", n));
            continue;
        }
        const auto rawIn = readNumber(member(entry, "t_in_ms"));
        const auto rawOut = readNumber(member(entry, "t_out_ms"));
        const auto roundedIn = rawIn ? detail::roundHalfAway(*rawIn) : std::nullopt;
        const auto roundedOut = rawOut ? detail::roundHalfAway(*rawOut) : std::nullopt;
        if (!roundedIn || !roundedOut) {
            outcome.skipped.push_back(fmt::format("range #{} has no numeric t_in_ms/t_out_ms — dropped", n));
            continue;
        }
        std::int64_t tIn = *roundedIn;
        const std::int64_t tOut = *roundedOut;
        if (tOut < tIn) {
            outcome.skipped.push_back(fmt::format(
                "range #{} ends before it starts ({}ms → {}ms) — dropped, not swapped: a reversed "
                "model span is an error signal, and repairing it would invent a claim",
                n, tIn, tOut));
            continue;
        }
        if (tIn < 0) {
            outcome.skipped.push_back(
                fmt::format("range #{} had a negative in-point ({}) — clamped to 0", n, tIn));
            tIn = 0;
        }
        if (tIn >= tOut) {
            outcome.skipped.push_back(fmt::format("range #{} is zero-length at {}ms — dropped", n, tIn));
            continue;
        }

        ProposedSegment segment;
        segment.tInMs = tIn;
        segment.tOutMs = tOut;

        const Value* attributes = member(entry, "attributes");
        if (attributes != nullptr && attributes->is_object()) {
            for (const auto& [rawKey, value] : attributes->items()) {
                auto values = readTextList(&value);
                if (values.empty()) continue;
                std::string slug = keySlug(rawKey);
                if (slug.empty()) continue;
                std::string target;
                if (const auto it = paletteBySlug.find(slug); it != paletteBySlug.end()) {
                    target = it->second;
                } else {
                    unmapped.insert(slug);
                    target = std::move(slug);
                }
                auto& bucket = segment.attributes[target];
                bucket.insert(bucket.end(), std::make_move_iterator(values.begin()),
                              std::make_move_iterator(values.end()));
            }
        } else if (auto values = readTextList(attributes); !values.empty()) {
            unmapped.insert(std::string(unaxisedAttributeKey));
            auto& bucket = segment.attributes[std::string(unaxisedAttributeKey)];
            bucket.insert(bucket.end(), std::make_move_iterator(values.begin()),
                          std::make_move_iterator(values.end()));
        }
        for (auto& [key, values] : segment.attributes)
            dedupeCaseInsensitive(values);

        if (const Value* why = member(entry, "why"); why != nullptr && why->is_string()) {
            std::string t = text::trimmed(why->get_ref<const std::string&>());
            if (!t.empty()) segment.why = std::move(t);
        }
        segment.confidence = unitInterval(member(entry, "confidence"), "confidence", n, outcome.skipped);
        segment.boundaryConfidence =
            unitInterval(member(entry, "boundary_confidence"), "boundary_confidence", n, outcome.skipped);
        outcome.proposals.push_back(std::move(segment));
    }

    std::stable_sort(outcome.proposals.begin(), outcome.proposals.end(), [](const auto& a, const auto& b) {
        return a.tInMs != b.tInMs ? a.tInMs < b.tInMs : a.tOutMs < b.tOutMs;
    });
    outcome.unmappedAttributeKeys.assign(unmapped.begin(), unmapped.end());
    return outcome;
}

ProposedSegmentDecoder::Outcome
ProposedSegmentDecoder::decodeData(std::string_view bytes, const std::vector<std::string>& paletteFieldKeys) {
    const auto parsed = json::parse(bytes);
    if (!parsed || !(parsed->is_object() || parsed->is_array())) return {};
    return decode(*parsed, paletteFieldKeys);
}

} // namespace quillon::core
