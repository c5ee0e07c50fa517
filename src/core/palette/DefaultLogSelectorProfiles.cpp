#include "core/palette/DefaultLogSelectorProfiles.h"

#include "core/common/Text.h"
#include "core/palette/BindingAction.h"
#include "core/palette/BuiltinProfileTable.h"
#include "core/palette/CodeLayer.h"
#include "core/palette/MVUAthleticsProfile.h"
#include "core/palette/ModifierLayer.h"
#include "core/palette/PresetBundle.h"

#include <algorithm>
#include <set>
#include <utility>

namespace quillon::core {

namespace builtin {

std::vector<std::string> strings(std::span<const std::string_view> values) {
    return {values.begin(), values.end()};
}

FieldDef makeField(const FieldRow& row) {
    auto text = [](std::string_view s) -> std::optional<std::string> {
        if (s.empty()) return std::nullopt;
        return std::string(s);
    };
    FieldDef::Init init;
    init.key = std::string(row.key);
    init.label = std::string(row.label);
    init.kind = row.kind;
    init.options = strings(row.options);
    init.target = row.target;
    init.rosterBound = row.rosterBound;
    init.mirrorToTags = row.mirrorToTags;
    init.hint = text(row.hint);
    if (row.synonyms != nullptr) init.synonyms = *row.synonyms;
    init.aiAllowNewValues = row.aiAllowNewValues;
    init.aiGuidance = text(row.aiGuidance);
    init.standardProperty = text(row.standardProperty);
    return FieldDef(std::move(init));
}

LogSelectorProfile makeProfile(const ProfileTable& table) {
    std::vector<FieldDef> extra;
    extra.reserve(table.ownFields.size());
    for (const auto& row : table.ownFields)
        extra.push_back(makeField(row));

    const std::vector<std::string> actionOptions = strings(table.actionOptions);
    std::optional<std::string> guidance;
    if (!table.actionGuidance.empty()) guidance = std::string(table.actionGuidance);

    LogSelectorProfile::Init init;
    init.id = std::string(table.id);
    init.name = std::string(table.name);
    init.description = std::string(table.description);
    init.version = 1;
    init.isBuiltin = true;
    init.fields = DefaultLogSelectorProfiles::spineFields(
        std::string(table.actionLabel), actionOptions, table.includePlayers, table.includeTeam,
        table.includeSubjects, table.includeAction, table.actionKind, guidance, std::move(extra));
    // Every built-in binds the team keys exactly when it has the team field.
    init.bindings = DefaultLogSelectorProfiles::spineBindings(actionOptions, table.includeTeam);
    return LogSelectorProfile(std::move(init));
}

} // namespace builtin

namespace DefaultLogSelectorProfiles {

namespace {

using builtin::FieldRow;
using builtin::makeField;
using builtin::views;
namespace SP = StandardProperty;

// Every shared, spine-only and legacy field as a table row, built once on first use.
struct LibraryRows {
    FieldRow take;
    FieldRow rating;
    FieldRow shotSize;
    FieldRow slomo;
    FieldRow shotPurpose;
    FieldRow cameraAngle;
    FieldRow cameraMove;
    FieldRow cameraModifier;
    FieldRow camera;
    FieldRow location;
    FieldRow logNote;
    FieldRow keywords;
    FieldRow note;
    FieldRow team;
    FieldRow players;
    FieldRow subjects;
    FieldRow legacyColor;
    FieldRow legacyNote;
};

const LibraryRows& rows() {
    static const LibraryRows table{
        // The thirteen shared fields. Targets and new-value flags are stated on every row.
        .take =
            {
                .key = "take",
                .label = "Take",
                .kind = FieldKind::flag,
                .standardProperty = SP::good,
                .aiAllowNewValues = true,
                .target = FieldTarget::reviewFlag,
            },

        .rating =
            {
                .key = "rating",
                .label = "Rating",
                .kind = FieldKind::rating,
                .standardProperty = SP::rating,
                .aiAllowNewValues = true,
                .target = FieldTarget::rating,
            },

        .shotSize =
            {
                .key = "shot",
                .label = "Shot Size",
                .kind = FieldKind::select,
                .options = views(shotSizeOptions),
                .standardProperty = SP::shotSize,
                .aiAllowNewValues = false,
                .hint = "How tightly the subject is framed. Adobe's published xmpDM:shotSize terms, widest "
                        "to tightest.",
                .target = FieldTarget::logField,
                .synonyms = &SP::shotSizeSynonyms(),
            },

        .slomo =
            {
                .key = "slomo",
                .label = "Slow motion",
                .kind = FieldKind::toggle,
                .standardProperty = SP::subject,
                .aiAllowNewValues = true,
                .hint = "High-frame-rate or retimed. Auto-filled from the file's own frame rate when ffmpeg "
                        "is confident; "
                        "the most searched attribute when cutting a highlight.",
                .target = FieldTarget::logField,
            },

        .shotPurpose =
            {
                .key = "shot-purpose",
                .label = "Shot Purpose",
                .kind = FieldKind::multiSelect,
                .options = views(shotPurposeOptions),
                .standardProperty = SP::subject,
                .aiAllowNewValues = false,
                .hint = "What the shot is FOR — independent of how tightly it is framed. A wide establishing "
                        "shot is both.",
                .target = FieldTarget::logField,
            },

        .cameraAngle =
            {
                .key = "camera-angle",
                .label = "Camera Angle",
                .kind = FieldKind::select,
                .options = views(SP::cameraAngleOptions),
                .standardProperty = SP::cameraAngle,
                .aiAllowNewValues = false,
                .hint = "Where the camera sits relative to the subject. Adobe's published xmpDM:cameraAngle "
                        "terms.",
                .target = FieldTarget::logField,
            },

        .cameraMove =
            {
                .key = "camera-move",
                .label = "Camera Move",
                .kind = FieldKind::multiSelect,
                .options = views(SP::cameraMoveOptions),
                .standardProperty = SP::cameraMove,
                .aiAllowNewValues = false,
                .hint = "How the camera moves during the shot. Several may apply — a shot pans AND tilts.",
                .target = FieldTarget::logField,
            },

        .cameraModifier =
            {
                .key = "camera-modifier",
                .label = "Camera Modifier",
                .kind = FieldKind::multiSelect,
                .options = views(cameraModifierOptions),
                .standardProperty = SP::subject,
                .aiAllowNewValues = false,
                .hint = "How the IMAGE was made — a filter on the lens, an overcranked frame rate, a dragged "
                        "shutter, a "
                        "format look. Several may apply. Not how tightly it is framed, which is Shot Size.",
                .target = FieldTarget::logField,
                .aiGuidance = "The visible LOOK of the image, never the subject and never the camera's "
                              "movement. Tick a value ONLY "
                              "when the artefact is plainly visible: `slow motion overcrank` when motion "
                              "runs slower than life, "
                              "`motion blur` when the WHOLE frame smears rather than one moving subject, "
                              "`slow shutter` for trailed "
                              "highlights, `vhs` for tape artefacting, `fisheye` or `360` for "
                              "barrel-distorted or spherical "
                              "capture, `haze filter` and `star filter` for a diffused bloom or a "
                              "cross-flare on point lights. A "
                              "clean handheld pan is none of these — return an empty list rather than guess.",
            },

        .camera =
            {
                .key = "camera-label",
                .label = "Camera Designation",
                .kind = FieldKind::select,
                .options = views(SP::cameraDesignationOptions),
                .standardProperty = SP::cameraLabel,
                .aiAllowNewValues = false,
                .hint = "Which camera made this clip — its multicam designation (ACAM/BCAM/CCAM) or the rig "
                        "that names it on "
                        "set (Gimbal, Sticks, Handheld). Lands in xmpDM:cameraLabel, which Premiere and "
                        "Bridge read.",
                .target = FieldTarget::logField,
                .synonyms = &SP::cameraDesignationSynonyms(),
                .aiGuidance =
                    "Which camera originated the clip. NEVER guess a letter designation (ACAM/BCAM/CCAM) — "
                    "it is "
                    "not visible in the frame; leave it to the human or the filename. Gimbal / Sticks / "
                    "Handheld "
                    "may be proposed ONLY from plainly visible motion character: locked-off static framing = "
                    "Sticks, floating stabilized movement = Gimbal, human shake = Handheld. When unsure, "
                    "return "
                    "nothing.",
            },

        .location =
            {
                .key = "location",
                .label = "Location",
                .kind = FieldKind::text,
                .standardProperty = SP::shotLocation,
                .aiAllowNewValues = true,
                .hint = "Where the CAMERA was.",
                .target = FieldTarget::logField,
            },

        .logNote =
            {
                .key = "log-note",
                .label = "Log Note",
                .kind = FieldKind::text,
                .standardProperty = SP::logComment,
                .aiAllowNewValues = true,
                .hint =
                    "The working remark — \"focus drift at 00:14\", \"boom in shot\". Not for publication.",
                .target = FieldTarget::logField,
            },

        .keywords =
            {
                .key = "keywords",
                .label = "Keywords",
                .kind = FieldKind::keywords,
                .standardProperty = SP::subject,
                .aiAllowNewValues = true,
                .target = FieldTarget::tags,
            },

        .note =
            {
                .key = "note",
                .label = "Note",
                .kind = FieldKind::text,
                .standardProperty = SP::description,
                .aiAllowNewValues = true,
                .hint = "What the shot IS, publishably. Lands in dc:description.",
                .target = FieldTarget::note,
            },

        // Fields that only the spine builds (the action field is made from the spine's arguments).
        .team =
            {
                .key = "team",
                .label = "Team",
                .kind = FieldKind::select,
                .options = {"us", "them"},
                .aiAllowNewValues = false,
                .hint = "Which side the play belongs to.",
            },

        .players =
            {
                .key = "players",
                .label = "Players",
                .kind = FieldKind::players,
                .aiAllowNewValues = false,
                .rosterBound = true,
                .mirrorToTags = true,
            },

        .subjects =
            {
                .key = "subjects",
                .label = "Subjects",
                .kind = FieldKind::subject,
                .aiAllowNewValues = false,
                .mirrorToTags = true,
            },

        // The legacy bundle fields: no hints, no options, new values allowed.
        .legacyColor =
            {
                .key = "color",
                .label = "Color",
                .kind = FieldKind::color,
                .standardProperty = SP::label,
                .aiAllowNewValues = true,
                .target = FieldTarget::colorLabel,
            },

        .legacyNote =
            {
                .key = "note",
                .label = "Note",
                .kind = FieldKind::text,
                .standardProperty = SP::description,
                .aiAllowNewValues = true,
                .target = FieldTarget::note,
            },

    };
    return table;
}

FieldDef at(FieldDef field, std::int64_t order) {
    field.order = order;
    return field;
}

KeyBinding single(ModifierLayer layer, std::string_view key, BindingAction action) {
    return KeyBinding(layer, key, std::move(action));
}

} // namespace

FieldDef takeField() {
    return makeField(rows().take);
}
FieldDef ratingField() {
    return makeField(rows().rating);
}
FieldDef shotSizeField() {
    return makeField(rows().shotSize);
}
FieldDef slomoField() {
    return makeField(rows().slomo);
}
FieldDef shotPurposeField() {
    return makeField(rows().shotPurpose);
}
FieldDef cameraAngleField() {
    return makeField(rows().cameraAngle);
}
FieldDef cameraMoveField() {
    return makeField(rows().cameraMove);
}
FieldDef cameraModifierField() {
    return makeField(rows().cameraModifier);
}
FieldDef cameraField() {
    return makeField(rows().camera);
}
FieldDef locationField() {
    return makeField(rows().location);
}
FieldDef logNoteField() {
    return makeField(rows().logNote);
}
FieldDef keywordsField() {
    return makeField(rows().keywords);
}
FieldDef noteField() {
    return makeField(rows().note);
}

std::vector<FieldDef> spineFields(const std::string& actionLabel,
                                  const std::vector<std::string>& actionOptions, bool includePlayers,
                                  bool includeTeam, bool includeSubjects, bool includeAction,
                                  FieldKind actionKind, const std::optional<std::string>& actionGuidance,
                                  std::vector<FieldDef> extra) {
    std::vector<FieldDef> fields;
    fields.reserve(17 + extra.size());
    fields.push_back(takeField());
    fields.push_back(ratingField());
    if (includeTeam) fields.push_back(makeField(rows().team));
    if (includeAction) {
        FieldDef::Init init;
        init.key = std::string(Keys::action);
        init.label = actionLabel;
        init.kind = actionKind;
        init.options = actionOptions;
        init.aiGuidance = actionGuidance;
        init.standardProperty = std::string(StandardProperty::subject);
        // Target and new-value flag follow the kind.
        fields.emplace_back(std::move(init));
    }
    for (FieldDef (*make)() : {shotSizeField, shotPurposeField, cameraAngleField, cameraMoveField,
                               cameraModifierField, cameraField, slomoField})
        fields.push_back(make());
    if (includePlayers) fields.push_back(makeField(rows().players));
    if (includeSubjects) fields.push_back(makeField(rows().subjects));
    for (FieldDef (*make)() : {locationField, keywordsField, logNoteField, noteField})
        fields.push_back(make());
    for (auto& field : extra)
        fields.push_back(std::move(field));

    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i].order = static_cast<std::int64_t>(i);
    return fields;
}

std::vector<KeyBinding> spineBindings(const std::vector<std::string>& actionOptions, bool includeTeam) {
    std::vector<KeyBinding> bindings = takeBindings();
    if (includeTeam) {
        bindings.push_back(single(ModifierLayer::base, "u", BindingAction::pick(Keys::team, "us")));
        bindings.push_back(single(ModifierLayer::base, "t", BindingAction::pick(Keys::team, "them")));
    }
    const std::size_t numbered = std::min<std::size_t>(actionOptions.size(), 9);
    for (std::size_t i = 0; i < numbered; ++i)
        bindings.push_back(single(ModifierLayer::base, std::to_string(i + 1),
                                  BindingAction::pick(Keys::action, actionOptions[i])));
    for (const auto& shotKey : shotKeys)
        bindings.push_back(single(ModifierLayer::base, shotKey.key,
                                  BindingAction::pick(shotKey.field, std::string(shotKey.value))));
    for (int n = 1; n <= 5; ++n) {
        const std::string digit = std::to_string(n);
        bindings.push_back(single(ModifierLayer::command, digit, BindingAction::stamp(Keys::rating, digit)));
    }
    return bindings;
}

std::vector<KeyBinding> takeBindings() {
    return {
        single(ModifierLayer::base, "f", BindingAction::stamp(Keys::take, "good")),
        single(ModifierLayer::base, "x", BindingAction::stamp(Keys::take, "bad")),
    };
}

std::vector<FieldDef> legacyFields() {
    return {
        at(makeField(rows().take), 0),        at(makeField(rows().rating), 1),
        at(makeField(rows().legacyColor), 2), at(makeField(rows().keywords), 3),
        at(makeField(rows().legacyNote), 4),
    };
}

std::vector<FieldDef> newProfileFields() {
    return spineFields("Action", {}, false, false, false, true, FieldKind::multiSelect, std::nullopt, {});
}

std::vector<KeyBinding> newProfileBindings() {
    return spineBindings({}, false);
}

LogSelectorProfile mvuAthletics() {
    LogSelectorProfile result = americanFootball();
    result.id = "mvu-athletics";
    result.name = "MVU Athletics";
    result.description =
        "Demo — MVU Ospreys football media logging: the American Football palette with the 2026 roster "
        "attached. Hold ⇧ and type a jersey number to code-replace it into the athlete's name (many numbers "
        "resolve to two players — offense + defense). Players mirror to tags so clips are findable by name "
        "in "
        "Browse.";
    result.codeLayers = {
        CodeLayer(ModifierLayer::shift, "players", std::string(MVUAthletics::lookupTableID))};
    result.lookupTables = {MVUAthletics::rosterTable()};
    return result;
}

// ---- Catalogue ----

std::vector<LogSelectorProfile> all() {
    return {
        standard(),           sports(),  americanFootball(), newsWire(),     interview(), wedding(),
        musicEntertainment(), archive(), narrative(),        mvuAthletics(),
    };
}

LogSelectorProfile byID(std::string_view idOrName) {
    auto profiles = all();
    const std::string slug = FieldDef::slug(idOrName);
    for (auto& profile : profiles)
        if (profile.id == slug) return std::move(profile);
    const std::string wanted = text::lowerKey(idOrName);
    for (auto& profile : profiles)
        if (text::lowerKey(profile.name) == wanted) return std::move(profile);
    return standard();
}

LogSelectorProfile migrate(const PresetBundle& bundle) {
    std::vector<KeyBinding> bindings = takeBindings();
    // Only the shortcuts "1" to "9" survive, as Command-layer bindings.
    for (int n = 1; n <= 9; ++n) {
        const std::string digit = std::to_string(n);
        const auto found = bundle.shortcuts.find(digit);
        if (found == bundle.shortcuts.end()) continue;
        const PresetAction& legacy = found->second;
        std::vector<BindingAction> actions;
        for (const auto& tag : legacy.tags)
            if (!tag.empty()) actions.push_back(BindingAction::keyword(Keys::keywords, tag));
        if (legacy.rating)
            actions.push_back(BindingAction::stamp(Keys::rating, std::to_string(*legacy.rating)));
        if (legacy.color && !legacy.color->empty())
            actions.push_back(BindingAction::stamp(Keys::color, *legacy.color));
        if (!actions.empty()) bindings.emplace_back(ModifierLayer::command, digit, std::move(actions));
    }

    LogSelectorProfile::Init init;
    init.id = FieldDef::slug(bundle.name);
    init.name = bundle.name;
    init.description = bundle.description;
    init.version = bundle.version;
    init.isBuiltin = bundle.isBuiltin;
    init.fields = legacyFields();
    init.bindings = std::move(bindings);
    return LogSelectorProfile(std::move(init));
}

const std::map<std::string, std::string>& standardPropertyByFieldKey() {
    static const std::map<std::string, std::string> map = [] {
        std::map<std::string, std::string> result;
        for (const auto& profile : all())
            for (const auto& field : profile.fields)
                if (field.standardProperty)
                    result.emplace(field.key, *field.standardProperty); // the first profile wins
        return result;
    }();
    return map;
}

std::vector<std::string> conflictingStandardPropertyKeys() {
    std::map<std::string, std::string> last;
    std::set<std::string> conflicts;
    for (const auto& profile : all())
        for (const auto& field : profile.fields) {
            if (!field.standardProperty) continue;
            auto [it, inserted] = last.emplace(field.key, *field.standardProperty);
            if (!inserted && it->second != *field.standardProperty) {
                conflicts.insert(field.key);
                it->second = *field.standardProperty;
            }
        }
    return {conflicts.begin(), conflicts.end()};
}

} // namespace DefaultLogSelectorProfiles
} // namespace quillon::core
