// Texts of people and subject fields, and keywords, turned into entities and confirmed links to the clip.
#include "index/tables/people/DatabaseSubjectResolution.h"

#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "index/db/IndexReadHealth.h"
#include "index/db/Transaction.h"
#include "index/tables/people/DatabaseEntities.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>
#include <utility>

namespace quillon::index {
namespace {

// A whole decimal integer: an optional "+" or "-", then ASCII digits only, within 64 bits.
std::optional<std::int64_t> wholeInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Parse with the sign so that the most negative value is in range.
    std::string signedText = negative ? "-" : "";
    signedText.append(digits);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    if (ec != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

std::string trimmedBlanksAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> trimmedNonEmpty(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        std::string t = core::text::trimmed(text);
        if (!t.empty()) out.push_back(std::move(t));
    }
    return out;
}

bool livePersonWears(const std::vector<core::Entity>& among, std::int64_t number) {
    return std::any_of(among.begin(), among.end(), [number](const core::Entity& e) {
        return !e.deleted && e.isPerson() && e.jerseyBinding && e.jerseyBinding->number == number;
    });
}

// Runs body in a transaction of its own unless the connection is closed or already inside one.
template <class F> auto inOwnTransaction(Database::Access& access, F&& body) -> decltype(body()) {
    if (!access.isOpen()) return body();
    sqlite3* db = access.connection("inOwnTransaction");
    if (!sqlite3_get_autocommit(db)) return body();
    Transaction transaction(db);
    auto result = body();
    transaction.commit();
    return result;
}

} // namespace

std::vector<std::string>
DatabaseSubjectResolution::linkExistingSubjects(Database::Access& access,
                                                const std::vector<std::string>& names,
                                                const core::AssetID& assetID, const std::string& projectID) {
    const std::vector<std::string> wanted = trimmedNonEmpty(names);
    if (wanted.empty()) return {};
    const std::vector<core::Entity> live = DatabaseEntities::entities(access, false);
    std::vector<std::string> foldedNames;
    foldedNames.reserve(live.size());
    for (const core::Entity& entity : live)
        foldedNames.push_back(core::text::caseFold(entity.name));

    std::vector<std::string> linked;
    for (const std::string& name : wanted) {
        const auto at = std::find(foldedNames.begin(), foldedNames.end(), core::text::caseFold(name));
        if (at == foldedNames.end()) continue;
        const core::Entity& entity = live[static_cast<std::size_t>(at - foldedNames.begin())];
        // A failed read counts as no links.
        const std::vector<SubjectLink> links =
            IndexReadHealth::shared()
                .noting(
                    "logResolve.subjectLinks",
                    [&] { return DatabaseEntities::subjectLinks(access, entity.id, std::nullopt, false); })
                .value_or(std::vector<SubjectLink>{});
        const bool confirmed = std::any_of(links.begin(), links.end(), [&](const SubjectLink& link) {
            return link.assetID == assetID && link.confirmed == SubjectLink::confirmedState;
        });
        if (confirmed) continue;
        DatabaseEntities::confirmSubjectPresence(access, entity.id, assetID, std::nullopt, projectID);
        linked.push_back(entity.name);
    }
    return linked;
}

std::vector<std::string>
DatabaseSubjectResolution::linkExistingSubjects(const std::vector<std::string>& names,
                                                const core::AssetID& assetID, const std::string& projectID) {
    Database::Access access(database_);
    std::vector<std::string> linked =
        inOwnTransaction(access, [&] { return linkExistingSubjects(access, names, assetID, projectID); });
    if (!linked.empty()) access.changed(TableGroup::people, {assetID});
    return linked;
}

core::Entity DatabaseSubjectResolution::mintedEntity(Database::Access& access, std::string_view value,
                                                     std::string_view kind,
                                                     std::optional<std::int64_t> jersey,
                                                     const std::vector<core::Entity>& among) {
    const core::UnixTime at = core::unixTime(access.database().nowSeconds());
    core::Entity entity(core::Uuid::random().toLowercaseString(), std::string(kind), std::string(value), {},
                        "", std::nullopt, false, at, at);
    if (kind != core::Entity::kindPerson) return entity;
    if (!jersey) {
        // A failed read leaves no binding.
        entity.jerseyBinding =
            IndexReadHealth::shared()
                .noting("logResolve.jerseyBinding",
                        [&] { return DatabaseEntities::rosterJerseyBinding(access, value); })
                .value_or(std::nullopt);
        return entity;
    }
    if (livePersonWears(among, *jersey)) return entity;
    // A failed read counts as nobody.
    const DatabaseEntities::RosterAthletes athletes =
        IndexReadHealth::shared()
            .noting("logResolve.mintRoster",
                    [&] { return DatabaseEntities::rosterAthletes(access, *jersey); })
            .value_or(DatabaseEntities::RosterAthletes{});
    if (athletes.names.size() == 1) {
        entity.name = athletes.names.front();
        entity.jerseyBinding = core::JerseyBinding{*jersey, athletes.scope};
    } else if (athletes.names.empty()) {
        entity.jerseyBinding = core::JerseyBinding{*jersey, std::nullopt};
    }
    return entity;
}

std::vector<std::string> DatabaseSubjectResolution::confirmEntityLinks(
    Database::Access& access, const std::vector<std::string>& values, std::string_view defaultKind,
    const std::vector<std::string>& kindScope, bool resolveJersey, const core::AssetID& assetID,
    const std::optional<std::string>& projectID) {
    const std::vector<std::string> texts = trimmedNonEmpty(values);
    if (texts.empty()) return {};
    std::vector<core::Entity> known = DatabaseEntities::entities(access, false);

    std::string kind;
    if (kindScope.size() == 1) kind = core::text::lowercased(core::text::trimmed(kindScope.front()));
    if (kind.empty()) kind = defaultKind;

    std::vector<std::string> linked;
    std::unordered_set<std::string> linkedIDs;
    for (const std::string& text : texts) {
        const std::optional<std::int64_t> jersey = resolveJersey ? wholeInteger(text) : std::nullopt;
        std::optional<core::Entity> found = core::Entity::resolveExisting(text, jersey, known, false);
        if (!found && jersey && !livePersonWears(known, *jersey)) {
            const DatabaseEntities::RosterAthletes athletes =
                IndexReadHealth::shared()
                    .noting("logResolve.rosterAthletes",
                            [&] { return DatabaseEntities::rosterAthletes(access, *jersey); })
                    .value_or(DatabaseEntities::RosterAthletes{});
            if (athletes.names.size() == 1)
                found = core::Entity::resolveExisting(athletes.names.front(), std::nullopt, known, false);
        }
        if (!found) {
            if (!access.isOpen()) throw DatabaseError::execFailed(-1, "db closed", "upsertEntity");
            core::Entity minted = mintedEntity(access, text, kind, jersey, known);
            DatabaseEntities::writeEntity(access, minted);
            access.bumpRosterGeneration();
            known.push_back(minted);
            found = std::move(minted);
        }
        if (!linkedIDs.insert(found->id).second) continue;
        DatabaseEntities::confirmSubjectPresence(access, found->id, assetID, std::nullopt, projectID);
        linked.push_back(found->name);
    }
    return linked;
}

std::vector<std::string> DatabaseSubjectResolution::confirmEntityLinks(
    const std::vector<std::string>& values, std::string_view defaultKind,
    const std::vector<std::string>& kindScope, bool resolveJersey, const core::AssetID& assetID,
    const std::optional<std::string>& projectID) {
    Database::Access access(database_);
    std::vector<std::string> linked = inOwnTransaction(access, [&] {
        return confirmEntityLinks(access, values, defaultKind, kindScope, resolveJersey, assetID, projectID);
    });
    if (!linked.empty()) access.changed(TableGroup::people, {assetID});
    return linked;
}

std::vector<core::LookupHit> DatabaseSubjectResolution::resolveJersey(Database::Access& access,
                                                                      const core::LookupTable& table,
                                                                      std::int64_t number) {
    if (!table.rosterID) return table.resolveInline(std::to_string(number));
    std::vector<core::LookupHit> hits;
    for (DatabaseEntities::RosterMatch& match :
         DatabaseEntities::athletesForJersey(access, number, std::vector{*table.rosterID}))
        hits.push_back(
            core::LookupHit{std::move(match.name), std::to_string(match.number), std::move(match.position)});
    return hits;
}

std::vector<core::LookupHit> DatabaseSubjectResolution::resolveLookup(const core::LookupTable& table,
                                                                      std::string_view code) {
    if (!table.rosterID) return table.resolveInline(code);
    const std::optional<std::int64_t> number = wholeInteger(trimmedBlanksAndTabs(code));
    if (!number) return {};
    Database::Access access(database_);
    return resolveJersey(access, table, *number);
}

} // namespace quillon::index
