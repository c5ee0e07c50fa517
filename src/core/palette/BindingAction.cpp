#include "core/palette/BindingAction.h"

#include "core/palette/FieldDef.h"

#include <utility>

namespace quillon::core {

namespace {
constexpr std::string_view kKindRaw[] = {"stamp", "pick", "keyword", "codeReplace"};
}

std::string_view toString(BindingAction::Kind kind) {
    return kKindRaw[static_cast<std::size_t>(kind)];
}

std::optional<BindingAction::Kind> bindingActionKindFromString(std::string_view raw) {
    for (std::size_t i = 0; i < std::size(kKindRaw); ++i)
        if (kKindRaw[i] == raw) return static_cast<BindingAction::Kind>(i);
    return std::nullopt;
}

BindingAction::BindingAction(Kind kind, std::string_view fieldKey, std::optional<std::string> value,
                             std::optional<std::string> lookupTableID)
    : kind(kind), fieldKey(FieldDef::slug(fieldKey)), value(std::move(value)),
      lookupTableID(std::move(lookupTableID)) {}

BindingAction BindingAction::stamp(std::string_view fieldKey, std::string value) {
    return BindingAction(Kind::stamp, fieldKey, std::move(value));
}

BindingAction BindingAction::pick(std::string_view fieldKey, std::string value) {
    return BindingAction(Kind::pick, fieldKey, std::move(value));
}

BindingAction BindingAction::keyword(std::string_view fieldKey, std::string value) {
    return BindingAction(Kind::keyword, fieldKey, std::move(value));
}

BindingAction BindingAction::codeReplace(std::string_view fieldKey, std::string table) {
    return BindingAction(Kind::codeReplace, fieldKey, std::nullopt, std::move(table));
}

} // namespace quillon::core
