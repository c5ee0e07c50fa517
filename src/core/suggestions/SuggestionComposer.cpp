#include "core/suggestions/SuggestionComposer.h"

#include "core/palette/FieldDef.h"
#include "core/palette/FieldKind.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/LogSuggestRequest.h"
#include "core/common/Text.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_set>
#include <utility>

namespace quillon::core {

namespace {

constexpr double playersConfidence = 0.8;
constexpr double rejectedConfidence = 0.65;
constexpr double flaggedConfidence = 0.6;
constexpr double actionConfidence = 0.55;
constexpr double shotConfidence = 0.5;
constexpr double sideConfidence = 0.5;
constexpr double teamConfidence = 0.6;
constexpr double modelConfidence = 0.5;

constexpr std::string_view sourceModel = "vlm";
constexpr std::string_view sourceRecognised = "ocr";
constexpr std::string_view sourceSlowMotion = "ffmpeg";
constexpr std::string_view sourceNarrative = "narrative";

constexpr std::string_view rejectedNote = "model judged this a mistake / unusable take";

// Each value whose lower-cased form was not seen before, in order, as first spelled.
std::vector<std::string> dedup(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (const std::string& value : values)
        if (seen.insert(text::lowerKey(value)).second) out.push_back(value);
    return out;
}

std::optional<FieldDef> firstFieldOfKind(const LogSelectorProfile& profile, FieldKind kind) {
    for (const FieldDef& field : profile.fields)
        if (field.kind == kind) return field;
    return std::nullopt;
}

std::optional<LogFieldDefinition> definitionFor(const std::optional<LogSuggestRequest>& request, const FieldDef& field) {
    if (!request) return std::nullopt;
    return request->field(field.key);
}

const std::vector<std::string>* extraValues(const ClipEvidence& evidence, const std::string& key) {
    const auto it = evidence.extraFields.find(key);
    if (it == evidence.extraFields.end() || it->second.empty()) return nullptr;
    return &it->second;
}

// Lower-cased canonical names of the rows of the field's lookup table.
std::unordered_set<std::string> rosterNames(const FieldDef& field, const LogSelectorProfile& profile) {
    std::unordered_set<std::string> names;
    const std::optional<std::string> tableID = LogSuggestRequest::lookupTableID(field, profile);
    if (!tableID) return names;
    const std::optional<LookupTable> table = profile.lookupTable(*tableID);
    if (!table) return names;
    for (const LookupTable::Row& row : table->rows) {
        std::string name = text::lowerKey(table->canonicalValue(row));
        if (!name.empty()) names.insert(std::move(name));
    }
    return names;
}

FieldSuggestion suggestion(const FieldDef& field, std::vector<std::string> values, double confidence,
                           std::string_view source, std::optional<std::string> note = std::nullopt) {
    return FieldSuggestion{field.key,  field.label,         std::move(values),
                           confidence, std::string(source), std::move(note)};
}

std::optional<FieldSuggestion> playersSuggestion(const LogSelectorProfile& profile,
                                                 const ClipEvidence& evidence,
                                                 const std::optional<LogSuggestRequest>& request) {
    const std::optional<FieldDef> field = firstFieldOfKind(profile, FieldKind::players);
    if (!field) return std::nullopt;

    std::vector<std::string> joined = evidence.players;
    if (const auto* extra = extraValues(evidence, field->key))
        joined.insert(joined.end(), extra->begin(), extra->end());
    const std::vector<std::string> candidates = dedup(joined);
    if (candidates.empty()) return std::nullopt;

    const std::optional<LogFieldDefinition> fieldDefinition = definitionFor(request, *field);
    std::unordered_set<std::string> known = rosterNames(*field, profile);
    if (fieldDefinition)
        for (const LogOptionDefinition& option : fieldDefinition->options)
            known.insert(text::lowerKey(option.value));

    std::vector<std::string> accepted;
    if (known.empty()) {
        accepted = candidates;
    } else {
        std::unordered_set<std::string> taken;
        for (const std::string& candidate : candidates) {
            std::optional<std::string> name;
            if (fieldDefinition) name = fieldDefinition->canonical(candidate);
            if (!name && known.contains(text::lowerKey(candidate))) name = candidate;
            if (name && taken.insert(text::lowerKey(*name)).second) accepted.push_back(std::move(*name));
        }
    }
    if (accepted.empty()) return std::nullopt;
    return suggestion(*field, std::move(accepted), playersConfidence,
                      evidence.players.empty() ? sourceModel : sourceRecognised);
}

std::optional<FieldSuggestion> verdictSuggestion(const LogSelectorProfile& profile,
                                                 const ClipEvidence& evidence) {
    if (!evidence.good) return std::nullopt;
    const std::optional<FieldDef> field = firstFieldOfKind(profile, FieldKind::flag);
    if (!field) return std::nullopt;
    if (*evidence.good) return suggestion(*field, {"flagged"}, flaggedConfidence, sourceModel);
    return suggestion(*field, {"rejected"}, rejectedConfidence, sourceModel, std::string(rejectedNote));
}

std::optional<FieldSuggestion> slowMotionSuggestion(const LogSelectorProfile& profile,
                                                    const ClipEvidence& evidence) {
    if (!evidence.slomo || !evidence.slomo->isSlowMotion) return std::nullopt;
    if (!(evidence.slomo->confidence >= SuggestionComposer::overcrankSuggestFloor)) return std::nullopt;
    const std::optional<FieldDef> field = SuggestionComposer::captureSpeedToggle(profile);
    if (!field) return std::nullopt;
    return suggestion(*field, {"true"}, evidence.slomo->confidence, sourceSlowMotion, evidence.slomo->reason);
}

std::optional<FieldSuggestion> namedFieldSuggestion(const LogSelectorProfile& profile, std::string_view key,
                                                    const std::vector<std::string>& values,
                                                    double confidence) {
    if (values.empty()) return std::nullopt;
    const std::optional<FieldDef> field = profile.field(key);
    if (!field) return std::nullopt;
    std::vector<std::string> folded =
        SuggestionComposer::foldToOptions(values, field->options, field->aiAllowNewValues);
    if (folded.empty()) return std::nullopt;
    if (!isMultiValue(field->kind)) folded.resize(1);
    return suggestion(*field, std::move(folded), confidence, sourceModel);
}

std::vector<std::string> optionalList(const std::optional<std::string>& value) {
    if (!value) return {};
    return {*value};
}

std::optional<FieldSuggestion> subjectSuggestion(const FieldDef& field, const std::vector<std::string>& raw,
                                                 const std::optional<LogSuggestRequest>& request) {
    const std::optional<LogFieldDefinition> fieldDefinition = definitionFor(request, field);
    if (!fieldDefinition || fieldDefinition->options.empty()) return std::nullopt;
    std::vector<std::string> names;
    std::unordered_set<std::string> taken;
    for (const std::string& value : raw) {
        const std::string trimmed = text::trimSpacesAndTabs(value);
        if (trimmed.empty()) continue;
        std::optional<std::string> name = fieldDefinition->canonical(trimmed);
        if (name && taken.insert(text::lowerKey(*name)).second) names.push_back(std::move(*name));
    }
    if (names.empty()) return std::nullopt;
    return suggestion(field, std::move(names), modelConfidence, sourceModel);
}

std::optional<FieldSuggestion> descriptionSuggestion(const FieldDef& field, const ClipEvidence& evidence) {
    std::string description;
    if (const auto* extra = extraValues(evidence, field.key)) {
        for (const std::string& value : *extra) {
            description = text::trimmed(value);
            if (!description.empty()) break;
        }
    }
    if (description.empty() && evidence.rationale) description = text::trimmed(*evidence.rationale);
    if (description.empty()) return std::nullopt;
    return suggestion(field, {std::move(description)}, modelConfidence, sourceModel);
}

// The floor: hides what falls below `minConfidence` and counts it; drops suggestions for fields the
// palette keeps away from the model without counting them; never hides descriptions or harvested names.
std::vector<FieldSuggestion> applyFloor(std::vector<FieldSuggestion> suggestions,
                                        const LogSelectorProfile& profile, double minConfidence,
                                        std::int64_t& hidden) {
    std::vector<FieldSuggestion> kept;
    for (FieldSuggestion& item : suggestions) {
        const std::optional<FieldDef> field = profile.field(item.key);
        if (field && !field->aiSuggestable) continue;
        const bool exempt =
            field && (field->kind == FieldKind::aiDescription || item.source == sourceNarrative);
        if (exempt || minConfidence <= item.confidence) {
            kept.push_back(std::move(item));
        } else {
            ++hidden;
        }
    }
    return kept;
}

} // namespace

std::vector<std::string> SuggestionComposer::foldToOptions(const std::vector<std::string>& values,
                                                           const std::vector<std::string>& options,
                                                           bool allowNew) {
    if (options.empty()) return dedup(values);

    std::map<std::string, std::string> lookup;
    for (const std::string& option : options)
        lookup.emplace(text::lowerKey(text::trimmed(option)), option);

    std::vector<std::string> folded;
    for (const std::string& value : values) {
        if (const auto it = lookup.find(text::lowerKey(text::trimmed(value))); it != lookup.end()) {
            folded.push_back(it->second);
        } else if (allowNew) {
            folded.push_back(value);
        }
    }
    return dedup(folded);
}

std::optional<std::string> SuggestionComposer::flagWord(std::string_view word) {
    static constexpr std::array<std::string_view, 8> flagged{"good", "pick", "flag", "flagged",
                                                             "keep", "1",    "true", "yes"};
    static constexpr std::array<std::string_view, 7> rejected{"bad", "reject", "rejected", "cut",
                                                              "-1",  "false",  "no"};
    const std::string key = text::lowercased(text::trimmed(word));
    if (std::find(flagged.begin(), flagged.end(), key) != flagged.end()) return "flagged";
    if (std::find(rejected.begin(), rejected.end(), key) != rejected.end()) return "rejected";
    return std::nullopt;
}

std::optional<FieldDef> SuggestionComposer::captureSpeedToggle(const LogSelectorProfile& profile) {
    std::optional<FieldDef> field = profile.field("slomo");
    if (!field || field->kind != FieldKind::toggle) return std::nullopt;
    return field;
}

std::optional<FieldSuggestion> SuggestionComposer::modelFieldSuggestion(const FieldDef& field,
                                                                        const std::vector<std::string>& raw) {
    std::vector<std::string> trimmed;
    for (const std::string& value : raw) {
        std::string t = text::trimSpacesAndTabs(value);
        if (!t.empty()) trimmed.push_back(std::move(t));
    }
    const std::vector<std::string> values = dedup(trimmed);
    if (values.empty()) return std::nullopt;

    const auto normalized = [&values](FieldKind kind) {
        std::vector<std::string> out;
        for (const std::string& value : values)
            if (auto n = normalize(kind, value)) out.push_back(std::move(*n));
        return out;
    };

    std::vector<std::string> result;
    switch (field.kind) {
    case FieldKind::flag:
        for (const std::string& value : values)
            if (auto word = flagWord(value)) result.push_back(std::move(*word));
        break;
    case FieldKind::rating:
    case FieldKind::toggle:
        result = normalized(field.kind);
        break;
    case FieldKind::number:
        if (!field.aiAllowNewValues) return std::nullopt;
        result = normalized(FieldKind::number);
        break;
    case FieldKind::color:
    case FieldKind::text:
    case FieldKind::date:
        if (!field.aiAllowNewValues) return std::nullopt;
        result = values;
        break;
    case FieldKind::keywords:
        if (!field.aiAllowNewValues && field.options.empty()) return std::nullopt;
        result = foldToOptions(values, field.options, field.aiAllowNewValues);
        break;
    case FieldKind::select:
    case FieldKind::multiSelect:
        result = foldToOptions(values, field.options, field.aiAllowNewValues);
        break;
    case FieldKind::players:
    case FieldKind::subject:
    case FieldKind::aiDescription:
        return std::nullopt;
    }
    if (result.empty()) return std::nullopt;
    if (!isMultiValue(field.kind)) result.resize(1);
    return suggestion(field, std::move(result), modelConfidence, sourceModel);
}

ClipSuggestion SuggestionComposer::compose(const LogSelectorProfile& profile, const ClipEvidence& evidence,
                                           const std::optional<std::string>& ext, double minConfidence,
                                           const std::optional<LogSuggestRequest>& request) {
    std::vector<FieldSuggestion> out;
    const auto add = [&out](std::optional<FieldSuggestion> item) {
        if (item) out.push_back(std::move(*item));
    };

    add(playersSuggestion(profile, evidence, request));
    add(verdictSuggestion(profile, evidence));
    add(slowMotionSuggestion(profile, evidence));
    add(namedFieldSuggestion(profile, "action", evidence.actions, actionConfidence));
    add(namedFieldSuggestion(profile, "shot", optionalList(evidence.shot), shotConfidence));
    add(namedFieldSuggestion(profile, "side", optionalList(evidence.side), sideConfidence));
    add(namedFieldSuggestion(profile, "team", optionalList(evidence.team), teamConfidence));

    std::set<std::string> emittedKeys;
    for (const FieldSuggestion& item : out)
        emittedKeys.insert(item.key);
    const auto emit = [&](std::optional<FieldSuggestion> item) {
        if (!item) return;
        emittedKeys.insert(item->key);
        out.push_back(std::move(*item));
    };

    for (const FieldDef& field : profile.fields) {
        if (emittedKeys.contains(field.key)) continue;
        if (const auto* raw = extraValues(evidence, field.key)) emit(modelFieldSuggestion(field, *raw));
    }
    if (request) {
        for (const FieldDef& field : profile.fields) {
            if (field.kind != FieldKind::subject || emittedKeys.contains(field.key)) continue;
            if (const auto* raw = extraValues(evidence, field.key))
                emit(subjectSuggestion(field, *raw, request));
        }
    }
    for (const FieldDef& field : profile.fields) {
        if (field.kind != FieldKind::aiDescription || emittedKeys.contains(field.key)) continue;
        emit(descriptionSuggestion(field, evidence));
    }
    if (evidence.actionFragment) {
        std::string phrase = text::trimmed(*evidence.actionFragment);
        const std::optional<FieldDef> field = profile.field("action");
        if (!phrase.empty() && field && field->kind == FieldKind::text && !emittedKeys.contains(field->key))
            emit(suggestion(*field, {std::move(phrase)}, modelConfidence, sourceModel));
    }

    harvestNarrative(out, emittedKeys, profile, evidence, request);

    std::int64_t hidden = 0;
    std::vector<FieldSuggestion> kept = applyFloor(std::move(out), profile, minConfidence, hidden);

    ClipSuggestion result;
    result.fields = possessionChecked(kept, profile, evidence, request);
    result.suggestedFilename = suggestedFilename(profile, evidence, ext);
    result.hiddenByFloor = hidden;
    return result;
}

} // namespace quillon::core
