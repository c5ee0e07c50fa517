// The suggestion request of a logging profile, enriched with the people the index knows, and the
// lookup-entry and jersey-pair readers the suggesters share.
#include "index/suggest/DatabaseSuggestRequest.h"

#include "core/common/Text.h"
#include "core/palette/FieldDef.h"
#include "core/palette/LookupResolver.h"
#include "core/subjects/Entity.h"
#include "index/db/IndexReadHealth.h"
#include "index/suggest/DatabaseSuggestLog.h"
#include "index/tables/ai/DatabaseClipText.h"
#include "index/tables/people/DatabaseEntities.h"
#include "index/tables/people/DatabaseRosters.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace quillon::index {

namespace {

constexpr std::string_view kDetailJoiner = " \u00B7 ";
constexpr std::string_view kJerseyLabel = "jersey";
constexpr std::string_view kBriefDetail = "brief";
constexpr std::string_view kSubjectKind = "subject";
constexpr std::string_view kPlayersKind = "players";

// Names and kinds compare in this form ("lower-cased"); canonically equal spellings agree.
std::string lowerKey(std::string_view s) {
    return core::text::nfc(core::text::lowercased(s));
}

std::string asciiLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return s;
}

bool isPeopleField(const core::LogFieldDefinition& fieldDefinition) {
    return fieldDefinition.kind == kSubjectKind || fieldDefinition.kind == kPlayersKind;
}

// The table bound to the field (its own, else its code layer's), when the profile has it.
std::optional<core::LookupTable> boundTable(const core::FieldDef& def,
                                            const core::LogSelectorProfile& profile) {
    const auto id = core::LogSuggestRequest::lookupTableID(def, profile);
    if (!id) return std::nullopt;
    return profile.lookupTable(*id);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out.append(kDetailJoiner);
        out.append(part);
    }
    return out;
}

void labelCodes(core::LogFieldDefinition& fieldDefinition) {
    if (!fieldDefinition.codeLabel && !fieldDefinition.codeMap.empty()) fieldDefinition.codeLabel = std::string(kJerseyLabel);
}

} // namespace

core::LogSuggestRequest
DatabaseSuggestRequest::buildLogSuggestRequest(const core::LogSelectorProfile& profile,
                                               const std::optional<std::set<std::string>>& castScope,
                                               const std::vector<std::string>& briefEntityNames) {
    Database::Access access(database_);
    return buildLogSuggestRequest(access, profile, castScope, briefEntityNames);
}

core::LogSuggestRequest DatabaseSuggestRequest::buildLogSuggestRequest(
    Database::Access& access, const core::LogSelectorProfile& profile,
    const std::optional<std::set<std::string>>& castScope, const std::vector<std::string>& briefEntityNames) {
    std::optional<Database::CachedSuggestRequest>& cached = access.suggestRequestCache();
    if (cached && cached->gen == access.rosterGeneration() && cached->profile == profile &&
        cached->castScope == castScope && cached->briefEntityNames == briefEntityNames)
        return cached->request;

    core::LogSuggestRequest request = core::LogSuggestRequest::fromProfile(profile);
    std::vector<core::Entity> kept;
    if (std::any_of(request.fields.begin(), request.fields.end(), isPeopleField)) {
        access.connection("buildLogSuggestRequest");
        kept = DatabaseEntities::entities(access, false);
        if (castScope) {
            // Entity ids are stored lower-cased.
            std::set<std::string> scope;
            for (const std::string& id : *castScope)
                scope.insert(asciiLower(id));
            std::erase_if(kept, [&](const core::Entity& e) { return scope.count(asciiLower(e.id)) == 0; });
        }
    }

    for (core::LogFieldDefinition& fieldDefinition : request.fields) {
        if (!isPeopleField(fieldDefinition)) continue;
        const auto def = profile.field(fieldDefinition.key);
        if (!def) continue;
        const auto table = boundTable(*def, profile);
        const std::optional<std::string> rosterID = table ? table->rosterID : std::nullopt;

        std::vector<core::LogOptionDefinition> options;
        std::set<std::string> seen;
        if (fieldDefinition.kind == kSubjectKind) {
            // A subject field's options name the entity kinds it takes; none takes every kind.
            std::set<std::string> allowedKinds;
            for (const std::string& option : def->options)
                if (std::string kind = lowerKey(option); !kind.empty()) allowedKinds.insert(std::move(kind));
            for (const core::Entity& e : kept) {
                if (e.name.empty()) continue;
                if (!allowedKinds.empty() && allowedKinds.count(e.kind) == 0) continue;
                if (seen.insert(lowerKey(e.name)).second) options.push_back({e.name, e.kind});
            }
            for (const core::LogOptionDefinition& option : fieldDefinition.options)
                if (seen.insert(lowerKey(option.value)).second) options.push_back(option);
            if (rosterID) appendRoster(access, *rosterID, fieldDefinition, options, seen);
            for (const std::string& name : briefEntityNames) {
                std::string trimmed = core::text::trimmed(name);
                if (!trimmed.empty() && seen.insert(lowerKey(trimmed)).second)
                    options.push_back({std::move(trimmed), std::string(kBriefDetail)});
            }
            fieldDefinition.options = std::move(options);
            if (allowedKinds.empty() || allowedKinds.count(std::string(core::Entity::kindPerson)) != 0)
                core::LogSuggestRequest::unionCodeMap(fieldDefinition.codeMap,
                                                      core::LogSuggestRequest::entityCodeMap(kept));
        } else {
            options = fieldDefinition.options;
            for (const core::LogOptionDefinition& option : options)
                seen.insert(lowerKey(option.value));
            // A field that lists its own players takes no roster.
            if (fieldDefinition.options.empty() && rosterID)
                appendRoster(access, *rosterID, fieldDefinition, options, seen);
            for (const core::Entity& e : kept) {
                if (e.kind != core::Entity::kindPerson || e.name.empty()) continue;
                if (!seen.insert(lowerKey(e.name)).second) continue;
                std::optional<std::string> detail;
                if (e.jerseyBinding && e.jerseyBinding->number != 0)
                    detail = "#" + std::to_string(e.jerseyBinding->number);
                options.push_back({e.name, std::move(detail)});
            }
            fieldDefinition.options = std::move(options);
            core::LogSuggestRequest::unionCodeMap(fieldDefinition.codeMap,
                                                  core::LogSuggestRequest::entityCodeMap(kept));
        }
        labelCodes(fieldDefinition);
    }

    cached = Database::CachedSuggestRequest{profile, access.rosterGeneration(), castScope, briefEntityNames,
                                            request};
    return request;
}

void DatabaseSuggestRequest::appendRoster(Database::Access& access, const std::string& rosterID,
                                          core::LogFieldDefinition& fieldDefinition,
                                          std::vector<core::LogOptionDefinition>& options,
                                          std::set<std::string>& seen) {
    access.connection("buildLogSuggestRequest");
    const std::vector<DatabaseRosters::RosterEntry> entries = DatabaseRosters::rosterEntries(access, rosterID);
    if (entries.empty()) return;

    const std::optional<DatabaseRosters::Roster> roster =
        IndexReadHealth::shared()
            .noting("suggest.roster", [&] { return DatabaseRosters::roster(access, rosterID); })
            .value_or(std::nullopt);
    std::vector<std::string> rosterParts;
    if (roster) {
        if (std::string team = core::text::trimSpacesAndTabs(roster->team.value_or("")); !team.empty())
            rosterParts.push_back("team=" + team);
        if (std::string side = core::text::trimSpacesAndTabs(roster->side.value_or("")); !side.empty())
            rosterParts.push_back("side=" + side);
    }

    for (const DatabaseRosters::RosterEntry& entry : entries) {
        if (entry.name.empty()) continue;
        if (seen.insert(lowerKey(entry.name)).second) options.push_back({entry.name, entry.position});
        std::vector<std::string>& names = fieldDefinition.codeMap[std::to_string(entry.number)];
        if (std::find(names.begin(), names.end(), entry.name) == names.end()) names.push_back(entry.name);
        if (fieldDefinition.rowDetails.count(entry.name) != 0) continue;
        std::vector<std::string> parts;
        if (entry.position)
            if (std::string position = core::text::trimSpacesAndTabs(*entry.position); !position.empty())
                parts.push_back("pos=" + position);
        parts.insert(parts.end(), rosterParts.begin(), rosterParts.end());
        if (!parts.empty()) fieldDefinition.rowDetails.emplace(entry.name, joined(parts));
    }
    if (!fieldDefinition.codeLabel) fieldDefinition.codeLabel = std::string(kJerseyLabel);
}

std::vector<core::LookupEntry> DatabaseSuggestRequest::lookupEntries(const core::LookupTable& table) {
    Database::Access access(database_);
    return lookupEntries(access, table);
}

std::vector<core::LookupEntry> DatabaseSuggestRequest::lookupEntries(Database::Access& access,
                                                                     const core::LookupTable& table) {
    if (!table.rosterID) return core::LookupResolver::entries(table);
    access.connection("lookupEntries");
    std::vector<core::LookupEntry> out;
    std::unordered_map<std::string, std::size_t> byName;
    for (const DatabaseRosters::RosterEntry& entry : DatabaseRosters::rosterEntries(access, *table.rosterID)) {
        std::string name = core::text::trimSpacesAndTabs(entry.name);
        std::string normalized = core::LookupResolver::normalize(name);
        if (normalized.empty()) continue;
        std::string code = std::to_string(entry.number);
        if (const auto it = byName.find(normalized); it != byName.end()) {
            std::vector<std::string>& codes = out[it->second].codes;
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(std::move(code));
            continue;
        }
        byName.emplace(std::move(normalized), out.size());
        out.push_back(core::LookupEntry{std::move(name), entry.position, {}, {std::move(code)}});
    }
    return out;
}

std::vector<DatabaseSuggestRequest::JerseyNamePair>
DatabaseSuggestRequest::jerseyNamePairs(const core::LogSelectorProfile& profile,
                                        const core::AssetID& assetID) {
    Database::Access access(database_);
    const auto rows = IndexReadHealth::shared().noting("jerseyPairs.ocrText", [&] {
        access.connection("jerseyNamePairs"); // throws when closed
        return DatabaseClipText::ocrText(access, assetID);
    });
    if (!rows || rows->empty()) return {};
    std::vector<std::string> lines;
    lines.reserve(rows->size());
    for (const OCRLineRow& row : *rows)
        lines.push_back(row.text);

    std::vector<JerseyNamePair> out;
    std::set<std::pair<std::int64_t, std::string>> seen;
    for (const core::FieldDef& def : profile.fields) {
        if (def.kind != core::FieldKind::players) continue;
        const auto table = boundTable(def, profile);
        if (!table) continue;
        const auto entries = IndexReadHealth::shared().noting("jerseyPairs.lookupEntries",
                                                              [&] { return lookupEntries(access, *table); });
        if (!entries) continue;
        for (const auto& match : core::LookupResolver::jerseyNamePairsFromOCR(lines, *entries))
            if (seen.emplace(match.number, lowerKey(match.entry.canonical)).second)
                out.push_back(JerseyNamePair{match.number, match.entry.canonical});
    }
    return out;
}

} // namespace quillon::index
