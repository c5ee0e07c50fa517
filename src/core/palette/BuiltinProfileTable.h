#pragma once

#include "core/palette/FieldDef.h"
#include "core/palette/FieldKind.h"
#include "core/palette/FieldTarget.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/StandardProperty.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Row types of the built-in profile tables and the one builder that turns them into profiles. Used
// only by the sources of the built-in field library and profiles.
namespace quillon::core::builtin {

// One field as a table row. Empty text in `standardProperty`, `hint` and `aiGuidance` means absent.
// The defaults are those of a profile's own fields.
struct FieldRow {
    std::string_view key;
    std::string_view label;
    FieldKind kind = FieldKind::text;
    std::vector<std::string_view> options{};
    std::string_view standardProperty{};
    bool aiAllowNewValues = true;
    std::string_view hint{};
    FieldTarget target = FieldTarget::logField;
    bool rosterBound = false;
    bool mirrorToTags = false;
    const StandardProperty::SynonymTable* synonyms = nullptr;
    std::string_view aiGuidance{};
};

// One built-in profile as a table: identity, the spine arguments and the profile's own fields.
struct ProfileTable {
    std::string_view id;
    std::string_view name;
    std::string_view description;
    std::string_view actionLabel;
    std::vector<std::string_view> actionOptions;
    bool includePlayers = false;
    bool includeTeam = false;
    bool includeSubjects = false;
    bool includeAction = true;
    FieldKind actionKind = FieldKind::multiSelect;
    std::string_view actionGuidance{};
    std::vector<FieldRow> ownFields{};
};

std::vector<std::string> strings(std::span<const std::string_view> values);

template <std::size_t N> std::vector<std::string_view> views(const std::array<std::string_view, N>& values) {
    return {values.begin(), values.end()};
}

// The field through the FieldDef constructor (which slugs the key and trims the property).
FieldDef makeField(const FieldRow& row);

// The spine with the own fields appended, the spine bindings (team keys as the table says), version 1,
// built-in, nothing else.
LogSelectorProfile makeProfile(const ProfileTable& table);

} // namespace quillon::core::builtin
