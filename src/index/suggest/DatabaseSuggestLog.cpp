// On-device log proposals for one clip, and the clip evidence they read: screen text, transcript and
// the clip's text bundle.
#include "index/suggest/DatabaseSuggestLog.h"

#include "core/common/Text.h"
#include "core/palette/FieldDef.h"
#include "core/palette/LookupResolver.h"
#include "index/db/IndexReadHealth.h"
#include "index/suggest/DatabaseClipSuggestion.h"
#include "index/suggest/DatabaseSuggestRequest.h"
#include "index/suggest/OnDeviceLogSuggester.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/ai/DatabaseClipText.h"
#include "index/tables/clips/DatabaseMetadata.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseSubjectResolution.h"

#include <utility>

namespace quillon::index {

namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// White-space runs as one space, trimmed.
std::string collapsedWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (const char c : text) {
        if (isAsciiSpace(c)) {
            inRun = true;
            continue;
        }
        if (inRun && !out.empty()) out.push_back(' ');
        inRun = false;
        out.push_back(c);
    }
    return core::text::trimmed(out);
}

} // namespace

// --- clip evidence ------------------------------------------------------------------------------

std::vector<OCRLineRow> DatabaseSuggestLog::ocrText(const core::AssetID& assetID) {
    Database::Access access(database_);
    access.connection("ocrText"); // throws when closed
    return DatabaseClipText::ocrText(access, assetID);
}

std::vector<TranscriptSegmentRow> DatabaseSuggestLog::transcriptSegments(const core::AssetID& assetID) {
    Database::Access access(database_);
    access.connection("transcriptSegments"); // throws when closed
    return DatabaseClipText::transcriptSegments(access, assetID);
}

std::string DatabaseSuggestLog::suggesterTextBundle(const core::AssetID& assetID) {
    Database::Access access(database_);
    access.connection("suggesterTextBundle"); // throws when closed
    return suggesterTextBundle(access, assetID);
}

std::string DatabaseSuggestLog::suggesterTextBundle(Database::Access& access, const core::AssetID& assetID) {
    access.connection("suggesterTextBundle");
    std::string out;
    const auto add = [&](std::string_view part) {
        const std::string collapsed = collapsedWhitespace(part);
        if (collapsed.empty()) return;
        if (!out.empty()) out.push_back('\n');
        out.append(collapsed);
    };
    if (const auto title = DatabaseMetadata::metadataText(access, "title", assetID)) add(*title);
    if (const auto notes = DatabaseMetadata::metadataText(access, "notes", assetID)) add(*notes);
    for (const std::string& tag : DatabaseNativeFields::tags(access, assetID, std::nullopt))
        add(tag);
    for (const TranscriptSegmentRow& segment : DatabaseClipText::transcriptSegments(access, assetID))
        add(segment.text);
    for (const OCRLineRow& line : DatabaseClipText::ocrText(access, assetID))
        add(line.text);
    return out;
}

// --- proposals ----------------------------------------------------------------------------------

std::vector<LogSuggestion>
DatabaseSuggestLog::suggestLog(const core::LogSelectorProfile& profile, const core::AssetID& assetID,
                               const std::optional<std::set<std::string>>& castScope,
                               const std::optional<std::map<std::string, FieldValue>>& currentValues) {
    Database::Access access(database_);
    access.connection("suggestLog"); // throws when closed
    return suggestLog(access, profile, assetID, castScope, currentValues);
}

std::vector<LogSuggestion>
DatabaseSuggestLog::suggestLog(Database::Access& access, const core::LogSelectorProfile& profile,
                               const core::AssetID& assetID,
                               const std::optional<std::set<std::string>>& castScope,
                               const std::optional<std::map<std::string, FieldValue>>& currentValues) {
    auto& health = IndexReadHealth::shared();

    const core::LogSuggestRequest request =
        DatabaseSuggestRequest::buildLogSuggestRequest(access, profile, castScope, {});

    const std::map<std::string, FieldValue> current =
        DatabaseFieldReads::currentValues(access, profile, assetID, currentValues);
    const auto isFilled = [&](const std::string& key) {
        const auto it = current.find(key);
        return it != current.end() && it->second.hasContent();
    };

    std::vector<std::int64_t> numbers;
    for (const NumberedSubjectRow& row : DatabaseEntities::numberedSubjects(access, assetID))
        numbers.push_back(row.number);
    numbers = OnDeviceLogSuggester::orderedUnique(numbers);

    std::vector<std::string> ocrLines;
    for (const OCRLineRow& row : health.noting("suggest.ocrText", [&] { return DatabaseClipText::ocrText(access, assetID); })
                                     .value_or(std::vector<OCRLineRow>{}))
        ocrLines.push_back(row.text);

    std::vector<LogSuggestion> out;
    for (const core::LogFieldDefinition& fieldDefinition : request.fields) {
        if (fieldDefinition.kind != "players" || isFilled(fieldDefinition.key)) continue;
        const auto def = profile.field(fieldDefinition.key);
        if (!def) continue;
        const auto tableID = core::LogSuggestRequest::lookupTableID(*def, profile);
        if (!tableID) continue;
        const auto table = profile.lookupTable(*tableID);
        if (!table) continue;

        std::vector<std::string> ocrNames;
        if (!ocrLines.empty()) {
            const auto entries =
                health
                    .noting("suggest.lookupEntries",
                            [&] { return DatabaseSuggestRequest::lookupEntries(access, *table); })
                    .value_or(std::vector<core::LookupEntry>{});
            for (const auto& match : core::LookupResolver::jerseyNamePairsFromOCR(ocrLines, entries))
                ocrNames.push_back(match.entry.canonical);
        }
        const auto resolve = [&](std::int64_t number) {
            std::vector<std::string> names;
            for (core::LookupHit& hit :
                 health.noting("suggest.resolveLookup", [&] { return DatabaseSubjectResolution::resolveJersey(access, *table, number); })
                     .value_or(std::vector<core::LookupHit>{}))
                names.push_back(std::move(hit.value));
            return names;
        };
        if (auto proposal = OnDeviceLogSuggester::suggestPlayers(numbers, ocrNames, resolve, fieldDefinition))
            out.push_back(std::move(*proposal));
    }

    // A failure here loses the players proposals too: the call fails as a whole.
    const std::string text = suggesterTextBundle(access, assetID);
    if (text.empty()) return out;
    for (const core::LogFieldDefinition& fieldDefinition : request.fields) {
        if (isFilled(fieldDefinition.key)) continue;
        std::optional<LogSuggestion> proposal;
        if (fieldDefinition.kind == "select")
            proposal = OnDeviceLogSuggester::suggestAction(text, fieldDefinition);
        else if (fieldDefinition.kind == "multi_select")
            proposal = OnDeviceLogSuggester::suggestMultiSelect(text, fieldDefinition);
        if (proposal) out.push_back(std::move(*proposal));
    }
    return out;
}

} // namespace quillon::index
