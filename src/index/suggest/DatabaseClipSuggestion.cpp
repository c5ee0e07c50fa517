// One clip's suggestion: the evidence the index holds for it, composed into field proposals, then
// raised by its file name, the project digest and pruned of the values the user rejected.
#include "index/suggest/DatabaseClipSuggestion.h"

#include "index/suggest/ClipSuggestionEngine.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/media/SlowMotionDetector.h"
#include "core/palette/FieldDef.h"
#include "core/palette/LookupResolver.h"
#include "core/rename/RenameTemplate.h"
#include "core/suggestions/FilenameEvidence.h"
#include "core/suggestions/SuggestionComposer.h"
#include "index/db/IndexReadHealth.h"
#include "index/suggest/DatabaseSuggestLog.h"
#include "index/suggest/DatabaseSuggestRequest.h"
#include "index/tables/ai/DatabaseDigest.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseFieldReads.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <utility>

namespace quillon::index {

namespace {

constexpr std::array<std::string_view, 5> kGoodTakeWords{"good", "pick", "flagged", "true", "1"};

// A suggested value as a list: a list unchanged, a non-empty scalar as one element.
std::vector<std::string> suggestionList(const FieldValue& value) {
    if (const auto* texts = value.listValues()) return *texts;
    if (const std::string* text = value.scalarText(); text && !text->empty()) return {*text};
    return {};
}

bool equalIgnoringCase(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!core::text::equalsInsensitive(a[i], b[i])) return false;
    return true;
}

// The frame rate of a basic-metadata video document: none when it lacks a required key or "fps".
std::optional<double> basicVideoFPS(std::string_view json) {
    const auto doc = core::json::parse(json);
    if (!doc || !doc->is_object()) return std::nullopt;
    for (const char* key : {"durationMs", "width", "height", "trackCount"}) {
        const auto it = doc->find(key);
        if (it == doc->end() || !it->is_number_integer()) return std::nullopt;
    }
    const auto fps = doc->find("fps");
    if (fps == doc->end() || !fps->is_number()) return std::nullopt;
    return fps->get<double>();
}

} // namespace

core::ClipEvidence ClipSuggestionEngine::buildEvidence(const std::map<std::string, FieldValue>& current,
                                                       const std::vector<LogSuggestion>& suggestions,
                                                       const core::LogSelectorProfile& profile,
                                                       const std::optional<core::SlowMotionVerdict>& slomo) {
    std::map<std::string, std::vector<std::string>> values;
    for (const core::FieldDef& field : profile.fields) {
        const auto it = current.find(field.key);
        if (it != current.end() && it->second.hasContent()) values[field.key] = it->second.listForm();
    }
    for (const LogSuggestion& suggestion : suggestions) {
        if (values.contains(suggestion.key)) continue;
        if (auto list = suggestionList(suggestion.value); !list.empty())
            values.emplace(suggestion.key, std::move(list));
    }

    core::ClipEvidence evidence;
    evidence.slomo = slomo;
    for (const core::FieldDef& field : profile.fields) {
        const auto it = values.find(field.key);
        if (it == values.end()) continue;
        const std::vector<std::string>& list = it->second;
        switch (field.kind) {
        case core::FieldKind::players:
            evidence.players = list;
            continue;
        case core::FieldKind::toggle:
            continue;
        case core::FieldKind::flag:
            for (const std::string& value : list) {
                const std::string lower = core::text::lowercased(value);
                for (std::string_view word : kGoodTakeWords)
                    if (lower == word) evidence.good = true;
            }
            continue;
        default:
            break;
        }
        if (field.key == "action")
            evidence.actions = list;
        else if (field.key == "shot")
            evidence.shot = list.front();
        else if (field.key == "side")
            evidence.side = list.front();
        else if (field.key == "team")
            evidence.team = list.front();
        else
            evidence.keywords.insert(evidence.keywords.end(), list.begin(), list.end());
    }
    return evidence;
}

// --- reads --------------------------------------------------------------------------------------

bool DatabaseClipSuggestion::hasClipSuggestEvidence(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return false;
    Statement statement = access.prepare("SELECT EXISTS(SELECT 1 FROM ocr_text WHERE asset_id = ?1) "
                                         "OR EXISTS(SELECT 1 FROM transcripts WHERE asset_id = ?1) "
                                         "OR EXISTS(SELECT 1 FROM numbered_subjects WHERE asset_id = ?1)");
    statement.bindText(1, assetID.rawValue());
    return statement.step() && statement.int64(0) != 0;
}

std::optional<core::DeepMediaInfo> DatabaseClipSuggestion::deepMediaInfo(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return deepMediaInfo(access, assetID);
}

std::optional<core::DeepMediaInfo> DatabaseClipSuggestion::deepMediaInfo(Database::Access& access,
                                                                         const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT deep_json FROM tech_metadata WHERE asset_id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return core::DeepMediaInfo::decode(statement.text(0));
}

std::optional<std::string> DatabaseClipSuggestion::basicJSON(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return basicJSON(access, assetID);
}

std::optional<std::string> DatabaseClipSuggestion::basicJSON(Database::Access& access,
                                                             const core::AssetID& assetID) noexcept {
    try {
        Statement statement = access.prepare("SELECT basic_json FROM assets WHERE id = ?");
        statement.bindText(1, assetID.rawValue());
        if (!statement.step() || statement.isNull(0)) return std::nullopt;
        return statement.text(0);
    } catch (const std::exception& error) {
        IndexReadHealth::shared().record("basicJSON", error);
        return std::nullopt;
    }
}

std::optional<core::UnixTime> DatabaseClipSuggestion::captureDate(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return captureDate(access, assetID);
}

std::optional<core::UnixTime> DatabaseClipSuggestion::captureDate(Database::Access& access,
                                                                  const core::AssetID& assetID) {
    Statement statement = access.prepare("SELECT capture_date FROM assets WHERE id = ?");
    statement.bindText(1, assetID.rawValue());
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    const double seconds = statement.real(0);
    if (!std::isfinite(seconds)) return std::nullopt;
    return core::unixTime(seconds);
}

std::optional<core::SlowMotionVerdict> DatabaseClipSuggestion::slomoVerdict(const core::AssetID& assetID) {
    Database::Access access(database_);
    if (!access.isOpen()) return std::nullopt;
    return slomoVerdict(access, assetID);
}

std::optional<core::SlowMotionVerdict> DatabaseClipSuggestion::slomoVerdict(Database::Access& access,
                                                                            const core::AssetID& assetID) {
    std::optional<double> rate;
    const auto deep = IndexReadHealth::shared().noting("suggestClip.deepMediaInfo",
                                                       [&] { return deepMediaInfo(access, assetID); });
    if (deep && *deep)
        if (const auto track = (*deep)->primaryVideo()) rate = track->fps();
    if (!rate)
        if (const auto json = basicJSON(access, assetID)) rate = basicVideoFPS(*json);
    if (!rate || !(*rate > 0 && *rate <= ClipSuggestionEngine::maxSlomoFPS)) return std::nullopt;
    core::SlowMotionSignal signal;
    signal.nominalFPS = *rate;
    return core::SlowMotionDetector::detect(signal);
}

// --- the suggestion -----------------------------------------------------------------------------

core::ClipSuggestion DatabaseClipSuggestion::suggestClip(
    const core::LogSelectorProfile& profile, const core::AssetID& assetID,
    const std::optional<sidecar::ClipReasoning>& reasoning, double minConfidence,
    const std::optional<std::set<std::string>>& castScope, const std::vector<std::string>& briefEntityNames,
    const std::optional<std::map<std::string, FieldValue>>& currentValues,
    const std::optional<std::vector<DatabaseRejectedValues::RejectedFieldValueRow>>& rejectedRows) {
    Database::Access access(database_);
    access.connection("suggestClip");
    auto& health = IndexReadHealth::shared();

    const std::map<std::string, FieldValue> current =
        DatabaseFieldReads::currentValues(access, profile, assetID, currentValues);
    const auto hasContent = [&](const std::string& key) {
        const auto it = current.find(key);
        return it != current.end() && it->second.hasContent();
    };
    const auto currentList = [&](const std::string& key) {
        const auto it = current.find(key);
        return it == current.end() ? std::vector<std::string>{} : it->second.listForm();
    };

    std::vector<LogSuggestion> logSuggestions =
        DatabaseSuggestLog::suggestLog(access, profile, assetID, castScope, current);

    const auto record =
        health.noting("suggestClip.fetchAsset", [&] { return DatabaseAssets::fetchAsset(access, assetID); })
            .value_or(std::nullopt);
    std::optional<std::filesystem::path> url;
    std::optional<std::string> ext;
    if (record) {
        url = record->url();
        std::string extension = record->url().extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        ext = std::move(extension);
    }
    const auto request = health.noting("suggestClip.buildLogSuggestRequest", [&] {
        return DatabaseSuggestRequest::buildLogSuggestRequest(access, profile, castScope, briefEntityNames);
    });

    std::map<std::string, core::FieldSuggestion> fromNames;
    if (url && request) {
        const auto haystack = core::FilenameEvidence::haystack(*url);
        for (core::FieldSuggestion& suggestion :
             core::FilenameEvidence::suggest(haystack.stem, haystack.folders, *request))
            fromNames.insert_or_assign(suggestion.key, std::move(suggestion));
    }

    std::set<std::string> raised;
    if (!fromNames.empty()) {
        std::map<std::string, LogSuggestion> byKey;
        for (LogSuggestion& suggestion : logSuggestions)
            byKey.emplace(suggestion.key, std::move(suggestion));
        for (const auto& [key, suggestion] : fromNames) {
            const auto field = profile.field(key);
            if (!field || field->kind == core::FieldKind::toggle || hasContent(key)) continue;
            if (const auto it = byKey.find(key);
                it != byKey.end() && it->second.confidence >= ClipSuggestionEngine::filenameConfidence)
                continue;
            FieldValue value =
                core::isMultiValue(field->kind)
                    ? FieldValue::list(suggestion.values)
                    : FieldValue::scalar(suggestion.values.empty() ? std::string{}
                                                                   : suggestion.values.front());
            byKey.insert_or_assign(
                key, LogSuggestion{key, std::move(value), ClipSuggestionEngine::filenameConfidence});
            raised.insert(key);
        }
        logSuggestions.clear();
        for (const core::FieldDef& field : profile.fields) {
            const auto it = byKey.find(field.key);
            if (it == byKey.end()) continue;
            logSuggestions.push_back(std::move(it->second));
            byKey.erase(it);
        }
    }

    core::ClipEvidence evidence =
        ClipSuggestionEngine::buildEvidence(current, logSuggestions, profile, slomoVerdict(access, assetID));
    if (reasoning) evidence = reasoning->merged(evidence);

    const auto captured =
        health.noting("suggestClip.captureDate", [&] { return captureDate(access, assetID); })
            .value_or(std::nullopt);
    if (captured) {
        const std::string day = core::RenameTemplate::isoDay(*captured);
        for (const core::FieldDef& field : profile.fields) {
            if (field.kind != core::FieldKind::date || evidence.extraFields.contains(field.key) ||
                hasContent(field.key))
                continue;
            evidence.extraFields.emplace(field.key, std::vector<std::string>{day});
        }
    }

    core::ClipSuggestion composed =
        core::SuggestionComposer::compose(profile, evidence, ext, minConfidence, request);
    std::vector<core::FieldSuggestion> fields = std::move(composed.fields);
    std::int64_t hidden = 0;
    const auto resultHas = [&](const std::string& key, bool withValues) {
        for (const core::FieldSuggestion& field : fields)
            if (field.key == key && (!withValues || !field.values.empty())) return true;
        return false;
    };

    if (!fromNames.empty()) {
        for (core::FieldSuggestion& field : fields) {
            if (!raised.contains(field.key)) continue;
            const core::FieldSuggestion& named = fromNames.at(field.key);
            if (!equalIgnoringCase(field.values, named.values)) continue;
            field.source = named.source;
            const bool mismatch =
                field.note &&
                field.note->find(core::SuggestionComposer::possessionMismatchMarker) != std::string::npos;
            if (!mismatch) {
                field.confidence = named.confidence;
                field.note = named.note;
            } else if (named.note) {
                field.note = *field.note + " " + *named.note;
            }
        }
        for (const auto& [key, named] : fromNames) {
            const auto field = profile.field(key);
            if (!field || field->kind != core::FieldKind::toggle || !field->aiSuggestable ||
                hasContent(key) || resultHas(key, false))
                continue;
            if (named.confidence >= minConfidence)
                fields.push_back(named);
            else
                ++hidden;
        }
    }

    const auto digestRows = health
                                .noting("suggestClip.digestSuggestions",
                                        [&] { return DatabaseDigest::digestSuggestions(access, assetID); })
                                .value_or(std::vector<DatabaseDigest::DigestSuggestionRow>{});
    std::set<std::string> digestKeys;
    for (const DatabaseDigest::DigestSuggestionRow& row : digestRows) {
        const auto field = profile.field(row.fieldKey);
        if (!field || !field->aiSuggestable || digestKeys.contains(field->key)) continue;
        std::vector<std::string> proposed{row.suggestedValue};
        if ((field->kind == core::FieldKind::subject || field->kind == core::FieldKind::players) &&
            core::LookupResolver::splitEmbeddedJersey(row.suggestedValue)) {
            const auto fieldDefinition = request ? request->field(field->key) : std::nullopt;
            const auto canonical = fieldDefinition ? fieldDefinition->canonical(row.suggestedValue) : std::nullopt;
            if (!canonical) continue;
            proposed = {*canonical};
        }
        const bool filled = hasContent(field->key);
        if (filled ? equalIgnoringCase(currentList(field->key), proposed) : resultHas(field->key, true))
            continue;
        // A second row for the key would be skipped either way, so it is neither added nor hidden.
        digestKeys.insert(field->key);
        if (minConfidence > ClipSuggestionEngine::digestConfidence) {
            ++hidden;
            continue;
        }
        std::string note = row.why && !row.why->empty() ? *row.why : ClipSuggestionEngine::digestNote;
        if (row.currentValue && !row.currentValue->empty() && filled)
            note += " (digest read this clip as \u201C" + *row.currentValue + "\u201D)";
        fields.push_back(core::FieldSuggestion{field->key, field->label, std::move(proposed),
                                               ClipSuggestionEngine::digestConfidence, "digest",
                                               std::move(note)});
    }

    std::vector<DatabaseRejectedValues::RejectedFieldValueRow> rejected;
    if (rejectedRows)
        rejected = *rejectedRows;
    else
        rejected = health
                       .noting("suggestClip.rejectedFieldValues",
                               [&] { return DatabaseRejectedValues::rejectedFieldValues(access, assetID); })
                       .value_or(std::vector<DatabaseRejectedValues::RejectedFieldValueRow>{});
    if (!rejected.empty()) {
        std::map<std::string, std::set<std::string>> rejectedByKey;
        for (const DatabaseRejectedValues::RejectedFieldValueRow& row : rejected)
            rejectedByKey[core::text::lowercased(row.fieldKey)].insert(core::text::lowercased(row.value));
        std::vector<core::FieldSuggestion> kept;
        for (core::FieldSuggestion& field : fields) {
            const auto it = rejectedByKey.find(core::text::lowercased(field.key));
            if (it == rejectedByKey.end()) {
                kept.push_back(std::move(field));
                continue;
            }
            std::set<std::string> currentLower;
            for (const std::string& value : currentList(field.key))
                currentLower.insert(core::text::lowercased(value));
            std::vector<std::string> values;
            for (std::string& value : field.values) {
                const std::string form = core::text::lowercased(core::text::trimmed(value));
                if (it->second.contains(form) && !currentLower.contains(form)) continue;
                values.push_back(std::move(value));
            }
            if (values.empty()) continue;
            field.values = std::move(values);
            kept.push_back(std::move(field));
        }
        fields = std::move(kept);
    }

    return core::ClipSuggestion{std::move(fields), std::move(composed.suggestedFilename),
                                composed.hiddenByFloor + hidden};
}

} // namespace quillon::index
