#include "index/logging/RenameContextResolver.h"

#include "core/common/Text.h"
#include "core/subjects/SubjectProminence.h"
#include "index/db/IndexReadHealth.h"
#include "index/logging/DisplayNameComposer.h"
#include "index/tables/ai/DatabaseReasoning.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseSelectionReads.h"
#include "index/tables/logging/DatabaseUserScalars.h"
#include "index/tables/people/DatabaseEntities.h"

#include "core/common/NumberFormat.h"

#include <algorithm>
#include <set>

namespace quillon::index {

namespace {

using core::FieldKind;
using core::FieldTarget;

bool containsIgnoringCase(const std::vector<std::string>& list, const std::string& value) {
    const std::string key = core::text::caseFold(value);
    return std::any_of(list.begin(), list.end(), [&](const std::string& item) { return core::text::caseFold(item) == key; });
}

void appendNew(std::vector<std::string>& list, const std::vector<std::string>& values) {
    for (const auto& value : values)
        if (!containsIgnoringCase(list, value)) list.push_back(value);
}

// The non-empty text of a scalar.
const std::string* nonEmptyScalar(const FieldValue& value) {
    const std::string* text = value.scalarText();
    return text && !text->empty() ? text : nullptr;
}

} // namespace

core::RenameContext RenameContextResolver::context(const core::MediaAsset& asset,
                                                   const std::map<std::string, FieldValue>& values,
                                                   const core::LogSelectorProfile& profile,
                                                   std::optional<core::UnixTime> modDate, std::int64_t index,
                                                   std::optional<std::string> title,
                                                   std::vector<std::string> nativeTags) {
    core::RenameContext context;
    context.tags = std::move(nativeTags);
    for (const core::FieldDef& field : profile.fields) {
        const auto stored = values.find(field.key);
        const FieldValue value = stored == values.end() ? FieldValue::cleared() : stored->second;
        switch (field.target) {
        case FieldTarget::reviewFlag:
            if (const std::string* text = value.scalarText()) {
                const std::string word = core::text::lowercased(*text);
                if (word == "good" || word == "flagged") context.take = 1;
                else if (word == "bad" || word == "rejected") context.take = -1;
            }
            break;
        case FieldTarget::rating:
            if (const std::string* text = nonEmptyScalar(value))
                if (const auto rating = core::number::parseInt(*text)) context.rating = *rating;
            break;
        case FieldTarget::colorLabel:
            if (const std::string* text = nonEmptyScalar(value)) context.colorLabel = *text;
            break;
        case FieldTarget::note:
            if (const std::string* text = nonEmptyScalar(value)) context.note = *text;
            break;
        case FieldTarget::tags: appendNew(context.tags, value.listForm()); break;
        case FieldTarget::logField:
            if (field.kind == FieldKind::toggle) {
                const std::string* text = value.scalarText();
                if (text && core::text::lowercased(*text) == "true") context.logFields[field.key] = {field.label};
                break;
            }
            if (auto list = value.listForm(); !list.empty()) {
                if (field.kind == FieldKind::players)
                    context.players.insert(context.players.end(), list.begin(), list.end());
                context.logFields[field.key] = std::move(list);
            }
            if (field.key == "action")
                if (const std::string* text = nonEmptyScalar(value)) context.action = *text;
            if (field.kind == FieldKind::aiDescription && !context.aiDescription)
                if (const std::string* text = nonEmptyScalar(value)) context.aiDescription = *text;
            break;
        }
    }
    context.originalURL = asset.url();
    if (modDate) context.captureDate = *modDate;
    else if (asset.createdAt()) context.captureDate = core::unixTime(core::unixSeconds(*asset.createdAt()));
    context.title = std::move(title);
    context.index = index;
    return context;
}

core::RenameContext RenameContextResolver::applyScopedNaming(core::RenameContext context, const core::MediaAsset& asset,
                                                             const core::LogSelectorProfile& profile, Database& db,
                                                             const std::vector<std::string>& subjectFieldKeys,
                                                             const std::vector<core::Entity>& cast) {
    auto& health = IndexReadHealth::shared();
    const auto stored = health.noting("renameContext.reasoning",
                                      [&] { return DatabaseReasoning(db).fetchReasoning(asset.id(), profile.id); });
    std::optional<std::string> fragment;
    if (stored && *stored && (*stored)->reasoning) fragment = (*stored)->reasoning->actionFragment;

    if (subjectFieldKeys.empty())
        return context.withScopedNaming(std::move(fragment), {}, {}, context.logFields);

    const auto inputs = health
                            .noting("renameContext.prominenceInputs",
                                    [&] {
                                        return DatabaseSelectionReads(db).subjectProminenceInputs(asset.id(), profile.id,
                                                                                                  cast);
                                    })
                            .value_or(std::vector<core::SubjectProminence::Input>{});
    const std::int64_t durationMs =
        health.noting("renameContext.clipDurationMs", [&] { return DatabaseSelectionReads(db).clipDurationMs(asset.id()); })
            .value_or(0);
    const auto order = core::SubjectProminence::displayOrder(inputs, durationMs, 1);

    auto reordered = context.logFields;
    std::vector<std::string> strip;
    for (const auto& key : subjectFieldKeys) {
        const auto found = context.logFields.find(key);
        if (found == context.logFields.end() || found->second.empty()) continue;
        reordered[key] = core::SubjectProminence::reorder(found->second, order);
        appendNew(strip, found->second);
    }
    appendNew(strip, context.players);

    std::set<std::string> named;
    for (const auto& name : strip)
        named.insert(core::text::lowercased(name));
    for (const core::Entity& entity : cast)
        if (!entity.deleted && named.contains(core::text::lowercased(entity.name))) appendNew(strip, entity.aliases);

    return context.withScopedNaming(std::move(fragment), subjectFieldKeys, std::move(strip), std::move(reordered));
}

std::map<std::string, core::RenameContext> RenameContextResolver::hydrate(const std::vector<core::MediaAsset>& assets,
                                                                          const core::LogSelectorProfile& profile,
                                                                          Database& db, std::stop_token stop) {
    std::vector<std::string> subjectFieldKeys;
    for (const auto& field : profile.fields)
        if (field.kind == FieldKind::players || field.kind == FieldKind::subject) subjectFieldKeys.push_back(field.key);

    auto& health = IndexReadHealth::shared();
    const auto cast = health.noting("renameContext.entities", [&] { return DatabaseEntities(db).entities(false); })
                          .value_or(std::vector<core::Entity>{});

    std::map<std::string, core::RenameContext> contexts;
    std::int64_t position = 0;
    for (const core::MediaAsset& asset : assets) {
        if (stop.stop_requested()) break;
        ++position;
        const auto values =
            health
                .noting("renameContext.fieldValues",
                        [&] { return DatabaseFieldReads(db).confirmedFieldValuesIncludingOrphans(profile, asset.id()); })
                .value_or(std::map<std::string, FieldValue>{});
        const auto title =
            health.noting("renameContext.title", [&] { return DatabaseUserScalars(db).title(asset.id()); });
        auto tags = health
                        .noting("renameContext.tags",
                                [&] { return DatabaseNativeFields(db).tags(asset.id(), TagSource::user); })
                        .value_or(std::vector<std::string>{});
        auto base = context(asset, values, profile, core::unixTime(core::unixSeconds(asset.modifiedAt())), position,
                            title ? *title : std::nullopt, std::move(tags));
        contexts.insert_or_assign(asset.urlText(),
                                  applyScopedNaming(std::move(base), asset, profile, db, subjectFieldKeys, cast));
    }
    return contexts;
}

std::unordered_map<core::AssetID, std::string>
RenameContextResolver::composedDisplayNames(const std::vector<core::MediaAsset>& assets,
                                            const core::LogSelectorProfile& profile, Database& db, std::stop_token stop) {
    const auto contexts = hydrate(assets, profile, db, std::move(stop));
    std::unordered_map<core::AssetID, std::string> names;
    for (const core::MediaAsset& asset : assets) {
        const auto found = contexts.find(asset.urlText());
        if (found == contexts.end()) continue;
        if (auto name = DisplayNameComposer::composedName(found->second, profile)) names.insert_or_assign(asset.id(), std::move(*name));
    }
    return names;
}

} // namespace quillon::index
