#include "core/rename/BestNameComposer.h"

#include "core/common/Text.h"

#include <algorithm>

namespace quillon::core {

namespace {

bool hasValues(const FieldDef& field, const std::vector<RenameContext>& contexts) {
    return std::any_of(contexts.begin(), contexts.end(), [&](const RenameContext& context) {
        const auto found = context.logFields.find(field.key);
        return found != context.logFields.end() && !found->second.empty();
    });
}

const FieldDef* firstWithValues(const std::vector<const FieldDef*>& fields, const std::vector<RenameContext>& contexts,
                                bool (*matches)(const FieldDef&)) {
    for (const FieldDef* field : fields)
        if (matches(*field) && hasValues(*field, contexts)) return field;
    return nullptr;
}

std::string fieldToken(const FieldDef& field) {
    return "{f:" + field.key + "}";
}

} // namespace

std::string BestNameComposer::templateFor(const LogSelectorProfile& profile, const std::vector<RenameContext>& contexts) {
    std::vector<const FieldDef*> fields;
    for (const auto& field : profile.fields)
        fields.push_back(&field);
    std::stable_sort(fields.begin(), fields.end(), [](const FieldDef* a, const FieldDef* b) { return a->order < b->order; });

    std::vector<std::string> parts = {"{date:YYYY-MM-DD}", "{original}"};
    const FieldDef* who = firstWithValues(fields, contexts, [](const FieldDef& f) { return f.kind == FieldKind::subject; });
    if (!who) who = firstWithValues(fields, contexts, [](const FieldDef& f) { return f.kind == FieldKind::players; });
    if (who) parts.push_back(fieldToken(*who));

    if (firstWithValues(fields, contexts, [](const FieldDef& f) { return f.key == "action"; })) {
        parts.emplace_back("{f:action}");
    } else if (std::any_of(contexts.begin(), contexts.end(), [](const RenameContext& c) {
                   return c.actionFragment && !text::trimmed(*c.actionFragment).empty();
               })) {
        parts.emplace_back("{action}");
    } else if (const FieldDef* what =
                   firstWithValues(fields, contexts, [](const FieldDef& f) { return f.kind == FieldKind::select; })) {
        parts.push_back(fieldToken(*what));
    }

    if (std::any_of(contexts.begin(), contexts.end(),
                    [](const RenameContext& c) { return c.aiDescription && !c.aiDescription->empty(); }))
        parts.emplace_back("{compact_description}");

    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += '_';
        out += part;
    }
    return out;
}

} // namespace quillon::core
