#include "core/palette/DefaultLogSelectorProfiles.h"
#include "core/palette/MVUAthleticsProfile.h"
#include "core/palette/PresetBundle.h"
#include "core/palette/StandardProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace quillon::core;
namespace D = quillon::core::DefaultLogSelectorProfiles;
namespace SP = quillon::core::StandardProperty;

namespace {

using Strings = std::vector<std::string>;

Strings keysOf(const std::vector<FieldDef>& fields) {
    Strings keys;
    for (const auto& f : fields)
        keys.push_back(f.key);
    return keys;
}

// "base:f stamp take=good", several actions joined by " ; ".
std::string render(const KeyBinding& binding) {
    std::string text = binding.id();
    for (std::size_t i = 0; i < binding.actions.size(); ++i) {
        const auto& a = binding.actions[i];
        text += i == 0 ? " " : " ; ";
        text += std::string(toString(a.kind)) + " " + a.fieldKey + "=" + a.value.value_or("<none>");
        if (a.lookupTableID) text += " @" + *a.lookupTableID;
    }
    return text;
}

Strings render(const std::vector<KeyBinding>& bindings) {
    Strings out;
    for (const auto& b : bindings)
        out.push_back(render(b));
    return out;
}

// The binding list every built-in is stated to have: take keys, team keys when it has a team,
// digits picking the listed action options, the five shot keys, Command-1..5 ratings.
Strings expectedBindings(bool team, const Strings& digitValues) {
    Strings out{"base:f stamp take=good", "base:x stamp take=bad"};
    if (team) {
        out.push_back("base:u pick team=us");
        out.push_back("base:t pick team=them");
    }
    for (std::size_t i = 0; i < digitValues.size(); ++i)
        out.push_back("base:" + std::to_string(i + 1) + " pick action=" + digitValues[i]);
    for (const char* shot : {"base:w pick shot=WS", "base:d pick shot=MS", "base:c pick shot=CU",
                             "base:n pick shot-purpose=insert", "base:e pick shot-purpose=establishing"})
        out.push_back(shot);
    for (int n = 1; n <= 5; ++n)
        out.push_back("command:" + std::to_string(n) + " stamp rating=" + std::to_string(n));
    return out;
}

const Strings kCatalogueIDs{"standard",  "sports",       "american-football",   "news-wire",
                            "interview", "wedding",      "music-entertainment", "archive",
                            "narrative", "mvu-athletics"};

TEST(BuiltinCatalogue, ListsTheTenProfilesInOrder) {
    const auto profiles = D::all();
    Strings ids;
    for (const auto& p : profiles) {
        ids.push_back(p.id);
        EXPECT_TRUE(p.isBuiltin) << p.id;
        EXPECT_EQ(p.version, 1) << p.id;
        EXPECT_FALSE(p.aiContext) << p.id;
        EXPECT_FALSE(p.displayNameTemplate) << p.id;
        EXPECT_FALSE(p.fileNameTemplate) << p.id;
        EXPECT_FALSE(p.updatedAt) << p.id;
        EXPECT_TRUE(p.description && !p.description->empty()) << p.id;
    }
    EXPECT_EQ(ids, kCatalogueIDs);
}

struct ProfileCase {
    std::string id;
    std::string name;
    std::string actionLabel;
    FieldKind actionKind;
    Strings actionOptions;
    Strings fieldKeys;
    bool team;
    Strings digitValues;
    std::size_t bindingCount;
};

const std::vector<ProfileCase>& profileCases() {
    static const Strings spine{
        "shot", "shot-purpose", "camera-angle", "camera-move", "camera-modifier", "camera-label", "slomo"};
    static const Strings tail{"location", "keywords", "log-note", "note"};
    auto keys = [](Strings head, Strings middle, Strings own) {
        Strings out = std::move(head);
        out.insert(out.end(), spine.begin(), spine.end());
        out.insert(out.end(), middle.begin(), middle.end());
        out.insert(out.end(), tail.begin(), tail.end());
        out.insert(out.end(), own.begin(), own.end());
        return out;
    };
    const Strings assetKinds(SP::assetTypeOptions.begin(), SP::assetTypeOptions.end());
    static const std::vector<ProfileCase> cases{
        {"standard",
         "Standard",
         "Action",
         FieldKind::select,
         {"establishing", "main-subject", "detail", "cutaway", "transition", "title-card"},
         keys({"take", "rating", "action"}, {}, {"coverage", "usable"}),
         false,
         {"establishing", "main-subject", "detail", "cutaway", "transition", "title-card"},
         18},
        {"sports",
         "Live Event & Sports",
         "Action",
         FieldKind::multiSelect,
         {"score", "turnover", "stop", "foul", "restart", "substitution", "celebration", "injury"},
         keys({"take", "rating", "team", "action"}, {"players"}, {"coverage", "side"}),
         true,
         {"score", "turnover", "stop", "foul", "restart", "substitution", "celebration", "injury"},
         22},
        {"american-football",
         "American Football",
         "Play",
         FieldKind::multiSelect,
         {"touchdown", "gain", "pressure", "tackle", "sack", "interception", "fumble", "field-goal", "punt",
          "block"},
         keys({"take", "rating", "team", "action"}, {"players"}, {"coverage", "side"}),
         true,
         {"touchdown", "gain", "pressure", "tackle", "sack", "interception", "fumble", "field-goal", "punt"},
         23},
        {"news-wire",
         "News & Wire",
         "Action",
         FieldKind::multiSelect,
         {"soundbite", "upsound", "nats", "walk-up", "arrival", "protest", "aftermath", "presser"},
         keys({"take", "rating", "action"}, {"subjects"},
              {"coverage", "speaker", "language", "material-class", "cleared"}),
         false,
         {"soundbite", "upsound", "nats", "walk-up", "arrival", "protest", "aftermath", "presser"},
         20},
        {"interview",
         "Interview & Documentary",
         "Action",
         FieldKind::multiSelect,
         {"answer", "story", "emotion", "disagreement", "correction", "laugh", "silence"},
         keys({"take", "rating", "action"}, {"subjects"},
              {"coverage", "speaker", "language", "digital-source-type", "usable", "sensitive"}),
         false,
         {"answer", "story", "emotion", "disagreement", "correction", "laugh", "silence"},
         19},
        {"wedding",
         "Event & Wedding",
         "Action",
         FieldKind::multiSelect,
         {"arrival", "ceremony", "vows", "rings", "kiss", "toast", "first-dance", "cake", "exit", "candid"},
         keys({"take", "rating", "action"}, {"subjects"}, {"coverage", "venue-zone"}),
         false,
         {"arrival", "ceremony", "vows", "rings", "kiss", "toast", "first-dance", "cake", "exit"},
         21},
        {"music-entertainment",
         "Music & Entertainment",
         "Attribute",
         FieldKind::multiSelect,
         {"fans", "reaction", "pyro", "confetti", "smoke", "spotlight"},
         keys({"take", "rating", "action"}, {"subjects"}, {"coverage", "side", "speaker"}),
         false,
         {"fans", "reaction", "pyro", "confetti", "smoke", "spotlight"},
         18},
        {"archive",
         "Archive & Ingest",
         "Asset Kind",
         FieldKind::multiSelect,
         assetKinds,
         keys({"take", "rating", "action"}, {"subjects"},
              {"form", "genre", "digital-source-type", "visual-colour", "copyright-notice", "restrictions",
               "condition"}),
         false,
         {"Album", "Airing", "Clip", "Collection", "Compilation", "Episode", "Excerpt", "Program", "Promo"},
         21},
        {"narrative",
         "Narrative",
         "Coverage",
         FieldKind::multiSelect,
         {"master", "two-shot", "single", "over-the-shoulder", "insert", "pickup"},
         keys({"take", "rating", "action"}, {},
              {"scene", "slate", "shot-number", "take-number", "setup", "character"}),
         false,
         {"master", "two-shot", "single", "over-the-shoulder", "insert", "pickup"},
         18},
    };
    return cases;
}

TEST(BuiltinProfiles, FieldsBindingsAndActionAsStated) {
    const std::vector<std::size_t> fieldCounts{16, 18, 18, 20, 21, 17, 18, 22, 20};
    ASSERT_EQ(profileCases().size(), fieldCounts.size());
    for (std::size_t i = 0; i < profileCases().size(); ++i) {
        const ProfileCase& c = profileCases()[i];
        SCOPED_TRACE(c.id);
        const LogSelectorProfile p = D::byID(c.id);
        ASSERT_EQ(p.id, c.id);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(keysOf(p.fields), c.fieldKeys);
        EXPECT_EQ(p.fields.size(), fieldCounts[i]);
        for (std::size_t n = 0; n < p.fields.size(); ++n)
            EXPECT_EQ(p.fields[n].order, static_cast<std::int64_t>(n)) << p.fields[n].key;

        const auto action = p.field("action");
        ASSERT_TRUE(action);
        EXPECT_EQ(action->label, c.actionLabel);
        EXPECT_EQ(action->kind, c.actionKind);
        EXPECT_EQ(action->options, c.actionOptions);
        EXPECT_EQ(action->target, FieldTarget::logField);
        EXPECT_FALSE(action->aiAllowNewValues);
        EXPECT_EQ(action->standardProperty, "dc:subject");
        EXPECT_TRUE(action->aiGuidance && !action->aiGuidance->empty());
        EXPECT_FALSE(action->hint);

        EXPECT_EQ(render(p.bindings), expectedBindings(c.team, c.digitValues));
        EXPECT_EQ(p.bindings.size(), c.bindingCount);
        EXPECT_TRUE(p.codeLayers.empty());
        EXPECT_TRUE(p.lookupTables.empty());
    }
}

struct OwnFieldCase {
    std::string profile;
    std::string key;
    std::string label;
    FieldKind kind;
    Strings options;
    std::optional<std::string> property;
    bool aiAllowNewValues;
    bool hasHint;
};

TEST(BuiltinProfiles, OwnFieldsAsStated) {
    const Strings dst(SP::digitalSourceTypeOptions.begin(), SP::digitalSourceTypeOptions.end());
    const Strings languages{"en", "es", "fr", "de", "pt", "zh", "ar", "NATS"};
    const std::vector<OwnFieldCase> cases{
        {"standard",
         "coverage",
         "Coverage",
         FieldKind::select,
         {"a-roll", "b-roll", "nat-sound", "interview", "screen-recording", "graphic"},
         "dc:subject",
         false,
         true},
        {"standard", "usable", "Technically usable", FieldKind::toggle, {}, "dc:subject", true, true},
        {"sports",
         "coverage",
         "Coverage",
         FieldKind::select,
         {"game-action", "broll", "nat-sound", "crowd", "bench", "presentation"},
         "dc:subject",
         false,
         true},
        {"sports",
         "side",
         "Side",
         FieldKind::select,
         {"field", "sideline", "stands", "tunnel", "press-room"},
         "dc:subject",
         false,
         true},
        {"american-football",
         "coverage",
         "Coverage",
         FieldKind::select,
         {"game-action", "broll", "nat-sound", "crowd", "sideline"},
         "dc:subject",
         false,
         true},
        {"american-football",
         "side",
         "Side",
         FieldKind::select,
         {"near-side", "far-side", "end-zone", "sideline", "locker-room", "tunnel"},
         "dc:subject",
         false,
         true},
        {"wedding",
         "coverage",
         "Coverage",
         FieldKind::select,
         {"a-roll", "b-roll", "nat-sound", "detail", "reaction"},
         "dc:subject",
         false,
         true},
        {"wedding",
         "venue-zone",
         "Venue Zone",
         FieldKind::select,
         {"getting-ready", "aisle", "altar", "cocktail-hour", "reception", "dance-floor", "outdoors"},
         "dc:subject",
         false,
         true},
        {"interview",
         "coverage",
         "Coverage",
         FieldKind::select,
         {"interview", "verite", "archival", "atmosphere", "wild-sound", "re-enactment"},
         "dc:subject",
         false,
         true},
        {"interview", "speaker", "Speaker", FieldKind::select, {}, "Iptc4xmpExt:PersonHeard", true, true},
        {"interview", "language", "Language", FieldKind::multiSelect, languages, "dc:language", false, true},
        {"interview", "digital-source-type", "Digital Source Type", FieldKind::select, dst,
         "Iptc4xmpExt:DigitalSourceType", false, true},
        {"interview", "usable", "Technically usable", FieldKind::toggle, {}, "dc:subject", true, true},
        {"interview",
         "sensitive",
         "Sensitive",
         FieldKind::toggle,
         {},
         "Iptc4xmpExt:ContentWarning",
         true,
         true},
        {"news-wire",
         "coverage",
         "Coverage",
         FieldKind::select,
         {"a-roll", "b-roll", "nats", "standup", "handout"},
         "dc:subject",
         false,
         true},
        {"news-wire", "speaker", "Speaker", FieldKind::select, {}, "Iptc4xmpExt:PersonHeard", true, true},
        {"news-wire", "language", "Language", FieldKind::multiSelect, languages, "dc:language", false, true},
        {"news-wire",
         "material-class",
         "Material Class",
         FieldKind::select,
         {"Raw Footage", "Clip", "Excerpt", "Promo"},
         "pbcoreAssetType",
         false,
         false},
        {"news-wire", "cleared", "Cleared to air", FieldKind::toggle, {}, "dc:subject", true, true},
        {"music-entertainment",
         "coverage",
         "Coverage",
         FieldKind::select,
         {"performance", "b-roll", "nat-sound", "crowd", "backstage"},
         "dc:subject",
         false,
         true},
        {"music-entertainment",
         "side",
         "Vantage",
         FieldKind::select,
         {"sound board", "pit", "stage left", "stage right", "risers", "fan area"},
         "dc:subject",
         false,
         true},
        {"music-entertainment",
         "speaker",
         "Artist",
         FieldKind::select,
         {},
         "Iptc4xmpExt:PersonHeard",
         true,
         true},
        {"archive",
         "form",
         "Form",
         FieldKind::select,
         {"Rushes", "Trims", "Outtakes", "Field footage", "Interviews", "Screen tests", "Home movies",
          "Promos"},
         "dc:subject",
         false,
         true},
        {"archive",
         "genre",
         "Genre",
         FieldKind::multiSelect,
         {"News", "Documentary", "Sport", "Drama", "Interview", "Music", "Education", "Advertisement"},
         "Iptc4xmpExt:Genre",
         false,
         false},
        {"archive", "digital-source-type", "Digital Source Type", FieldKind::select, dst,
         "Iptc4xmpExt:DigitalSourceType", false, false},
        {"archive",
         "visual-colour",
         "Visual Colour",
         FieldKind::select,
         {"colour", "black and white"},
         "Iptc4xmpExt:VisualColour",
         false,
         false},
        {"archive", "copyright-notice", "Copyright Notice", FieldKind::text, {}, "dc:rights", true, false},
        {"archive", "restrictions", "Restrictions", FieldKind::text, {}, "xmpRights:UsageTerms", true, false},
        {"archive", "condition", "Condition", FieldKind::text, {}, std::nullopt, true, true},
        {"narrative", "scene", "Scene", FieldKind::text, {}, "xmpDM:scene", true, false},
        {"narrative", "slate", "Slate", FieldKind::text, {}, "xmpDM:shotName", true, true},
        {"narrative", "shot-number", "Shot Number", FieldKind::text, {}, "xmpDM:shotNumber", true, false},
        {"narrative", "take-number", "Take Number", FieldKind::number, {}, "xmpDM:takeNumber", true, true},
        {"narrative", "setup", "Setup", FieldKind::text, {}, std::nullopt, true, false},
        {"narrative", "character", "Character", FieldKind::subject, {}, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile + "/" + c.key);
        const auto field = D::byID(c.profile).field(c.key);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->label, c.label);
        EXPECT_EQ(field->kind, c.kind);
        EXPECT_EQ(field->options, c.options);
        EXPECT_EQ(field->standardProperty, c.property);
        EXPECT_EQ(field->aiAllowNewValues, c.aiAllowNewValues);
        EXPECT_EQ(field->hint.has_value(), c.hasHint);
        // Own fields are log fields whatever their kind (a text field does not go to the note).
        EXPECT_EQ(field->target, FieldTarget::logField);
        EXPECT_EQ(field->mirrorToTags, c.key == "character");
        EXPECT_FALSE(field->rosterBound);
        EXPECT_FALSE(field->lookupTableID);
        EXPECT_FALSE(field->aiGuidance);
        EXPECT_TRUE(field->synonyms.empty());
        EXPECT_TRUE(field->aiSuggestable);
        EXPECT_FALSE(field->confirmRequired);
    }
}

TEST(BuiltinProfiles, TextsWithInnerQuotesAndSharedHints) {
    EXPECT_EQ(D::interview().field("speaker")->hint, D::newsWire().field("speaker")->hint);
    EXPECT_EQ(
        D::musicEntertainment().field("speaker")->hint,
        "Which act is on stage. Populated per production — a controlled list, not free text, because "
        "\"which band\" is the search a year later and typed names drift in spelling inside one festival.");
    EXPECT_EQ(D::archive().field("condition")->hint,
              "The DMS-1 ShotComment slot — \"badly recorded\", \"vinegar syndrome\".");
    EXPECT_EQ(D::newsWire().field("coverage")->hint,
              "What the clip is FOR. `handout` is material supplied by the subject, not shot by the desk.");
    EXPECT_EQ(D::logNoteField().hint,
              "The working remark — \"focus drift at 00:14\", \"boom in shot\". Not for publication.");
    // Lengths in UTF-8 bytes of the two long AI instructions.
    EXPECT_EQ(D::cameraModifierField().aiGuidance->size(), 568u);
    EXPECT_EQ(D::cameraField().aiGuidance->size(), 373u);
    EXPECT_NE(D::sports().description->find("Hold ⇧ to code-replace"), std::string::npos);
}

TEST(BuiltinProfiles, SchemaInvariantsHoldForEveryProfile) {
    for (const auto& p : D::all()) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(FieldDef::slug(p.id), p.id);
        std::set<std::string> keys;
        for (const auto& f : p.fields) {
            EXPECT_EQ(FieldDef::slug(f.key), f.key);
            EXPECT_TRUE(keys.insert(f.key).second) << "duplicate field key " << f.key;
            EXPECT_FALSE(f.label.empty()) << f.key;
            if (f.standardProperty) {
                EXPECT_FALSE(f.standardProperty->empty()) << f.key;
            }
            // Options are stored exactly as written: never blank, never twice.
            std::set<std::string> options(f.options.begin(), f.options.end());
            EXPECT_EQ(options.size(), f.options.size()) << f.key;
            EXPECT_FALSE(options.count("")) << f.key;
            for (const auto& [canonical, forms] : f.synonyms)
                EXPECT_TRUE(options.count(canonical)) << f.key << " synonym of unknown option " << canonical;
        }
        std::set<std::string> bindingIDs;
        for (const auto& b : p.bindings) {
            EXPECT_EQ(KeyBinding::normalizeKey(b.key), b.key);
            EXPECT_EQ(b.key.size(), 1u) << b.id();
            EXPECT_TRUE(bindingIDs.insert(b.id()).second) << "key bound twice: " << b.id();
            ASSERT_FALSE(b.actions.empty()) << b.id();
            for (const auto& a : b.actions) {
                const auto field = p.field(a.fieldKey);
                ASSERT_TRUE(field) << b.id() << " names no field: " << a.fieldKey;
                EXPECT_EQ(field->key, a.fieldKey) << b.id();
                ASSERT_TRUE(a.value) << b.id();
                EXPECT_FALSE(a.lookupTableID) << b.id();
                // A picked or stamped value of an option field is one of its options.
                if (usesOptions(field->kind)) {
                    EXPECT_NE(std::find(field->options.begin(), field->options.end(), *a.value),
                              field->options.end())
                        << b.id() << " picks " << *a.value;
                }
            }
        }
        for (const auto& layer : p.codeLayers) {
            EXPECT_EQ(FieldDef::slug(layer.fieldKey), layer.fieldKey);
            EXPECT_TRUE(p.field(layer.fieldKey)) << layer.fieldKey;
            EXPECT_TRUE(p.lookupTable(layer.lookupTableID)) << layer.lookupTableID;
        }
    }
}

TEST(BuiltinProfiles, OnlyTheStatedProfilesCarryTeamPlayersSubjects) {
    for (const auto& p : D::all()) {
        SCOPED_TRACE(p.id);
        const bool sport = p.id == "sports" || p.id == "american-football" || p.id == "mvu-athletics";
        EXPECT_EQ(p.field("team").has_value(), sport);
        EXPECT_EQ(p.field("players").has_value(), sport);
        EXPECT_EQ(p.binding(ModifierLayer::base, "u").has_value(), sport);
        const bool subjects = p.id == "wedding" || p.id == "interview" || p.id == "news-wire" ||
                              p.id == "music-entertainment" || p.id == "archive";
        EXPECT_EQ(p.field("subjects").has_value(), subjects);
        // The archive palette's own fields replace coverage with form and genre.
        EXPECT_EQ(p.field("coverage").has_value(), p.id != "narrative" && p.id != "archive");
    }
    const auto players = *D::sports().field("players");
    EXPECT_EQ(players.kind, FieldKind::players);
    EXPECT_TRUE(players.rosterBound);
    EXPECT_TRUE(players.mirrorToTags);
    EXPECT_FALSE(players.aiAllowNewValues);
    EXPECT_FALSE(players.standardProperty);
    const auto team = *D::sports().field("team");
    EXPECT_EQ(team.options, (Strings{"us", "them"}));
    EXPECT_EQ(team.hint, "Which side the play belongs to.");
    EXPECT_FALSE(team.standardProperty);
    const auto subjectsField = *D::wedding().field("subjects");
    EXPECT_EQ(subjectsField.kind, FieldKind::subject);
    EXPECT_TRUE(subjectsField.mirrorToTags);
    EXPECT_FALSE(subjectsField.rosterBound);
}

TEST(BuiltinProfiles, ReadsAreIndependentCopies) {
    LogSelectorProfile first = D::standard();
    first.fields.clear();
    first.name = "changed";
    EXPECT_EQ(D::standard().name, "Standard");
    EXPECT_EQ(D::standard().fields.size(), 16u);
    EXPECT_EQ(D::standard(), D::standard());

    auto profiles = D::all();
    profiles[1].bindings.clear();
    EXPECT_EQ(D::all()[1].bindings.size(), 22u);
}

TEST(BuiltinProfiles, RoundTripThroughTheirDocumentForm) {
    for (const auto& p : D::all()) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(LogSelectorProfile::fromDocument(p.documentBytes()), p);
    }
}

struct SharedFieldCase {
    FieldDef (*make)();
    std::string key;
    std::string label;
    FieldKind kind;
    FieldTarget target;
    std::string property;
    bool aiAllowNewValues;
    Strings options;
    bool hasHint;
    bool hasGuidance;
    const SP::SynonymTable* synonyms;
};

template <std::size_t N> Strings strings(const std::array<std::string_view, N>& values) {
    return {values.begin(), values.end()};
}

TEST(FieldLibrary, SharedFieldsAsStated) {
    const std::vector<SharedFieldCase> cases{
        {D::takeField,
         "take",
         "Take",
         FieldKind::flag,
         FieldTarget::reviewFlag,
         "xmpDM:good",
         true,
         {},
         false,
         false,
         nullptr},
        {D::ratingField,
         "rating",
         "Rating",
         FieldKind::rating,
         FieldTarget::rating,
         "xmp:Rating",
         true,
         {},
         false,
         false,
         nullptr},
        {D::shotSizeField,
         "shot",
         "Shot Size",
         FieldKind::select,
         FieldTarget::logField,
         "xmpDM:shotSize",
         false,
         {"EWS", "WS", "MWS", "MS", "MCU", "CU", "ECU"},
         true,
         false,
         &SP::shotSizeSynonyms()},
        {D::slomoField,
         "slomo",
         "Slow motion",
         FieldKind::toggle,
         FieldTarget::logField,
         "dc:subject",
         true,
         {},
         true,
         false,
         nullptr},
        {D::shotPurposeField,
         "shot-purpose",
         "Shot Purpose",
         FieldKind::multiSelect,
         FieldTarget::logField,
         "dc:subject",
         false,
         {"establishing", "gv", "cutaway", "insert", "detail", "transition", "hero", "various"},
         true,
         false,
         nullptr},
        {D::cameraAngleField, "camera-angle", "Camera Angle", FieldKind::select, FieldTarget::logField,
         "xmpDM:cameraAngle", false, strings(SP::cameraAngleOptions), true, false, nullptr},
        {D::cameraMoveField, "camera-move", "Camera Move", FieldKind::multiSelect, FieldTarget::logField,
         "xmpDM:cameraMove", false, strings(SP::cameraMoveOptions), true, false, nullptr},
        {D::cameraModifierField,
         "camera-modifier",
         "Camera Modifier",
         FieldKind::multiSelect,
         FieldTarget::logField,
         "dc:subject",
         false,
         {"haze filter", "star filter", "slow shutter", "motion blur", "vhs", "360", "fisheye"},
         true,
         true,
         nullptr},
        {D::cameraField,
         "camera-label",
         "Camera Designation",
         FieldKind::select,
         FieldTarget::logField,
         "xmpDM:cameraLabel",
         false,
         {"ACAM", "BCAM", "CCAM", "Gimbal", "Sticks", "Handheld"},
         true,
         true,
         &SP::cameraDesignationSynonyms()},
        {D::locationField,
         "location",
         "Location",
         FieldKind::text,
         FieldTarget::logField,
         "xmpDM:shotLocation",
         true,
         {},
         true,
         false,
         nullptr},
        {D::logNoteField,
         "log-note",
         "Log Note",
         FieldKind::text,
         FieldTarget::logField,
         "xmpDM:logComment",
         true,
         {},
         true,
         false,
         nullptr},
        {D::keywordsField,
         "keywords",
         "Keywords",
         FieldKind::keywords,
         FieldTarget::tags,
         "dc:subject",
         true,
         {},
         false,
         false,
         nullptr},
        {D::noteField,
         "note",
         "Note",
         FieldKind::text,
         FieldTarget::note,
         "dc:description",
         true,
         {},
         true,
         false,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const FieldDef f = c.make();
        EXPECT_EQ(f.key, c.key);
        EXPECT_EQ(f.label, c.label);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.target, c.target);
        EXPECT_EQ(f.standardProperty, c.property);
        EXPECT_EQ(f.aiAllowNewValues, c.aiAllowNewValues);
        EXPECT_EQ(f.options, c.options);
        EXPECT_EQ(f.hint.has_value(), c.hasHint);
        EXPECT_EQ(f.aiGuidance.has_value(), c.hasGuidance);
        if (c.synonyms) {
            EXPECT_EQ(f.synonyms, *c.synonyms);
        } else {
            EXPECT_TRUE(f.synonyms.empty());
        }
        EXPECT_EQ(f.order, 0);
        EXPECT_FALSE(f.rosterBound);
        EXPECT_FALSE(f.mirrorToTags);
        EXPECT_FALSE(f.lookupTableID);
        EXPECT_TRUE(f.aiSuggestable);
        EXPECT_FALSE(f.confirmRequired);
        EXPECT_EQ(c.make(), f); // equal, independent values on every read
    }
    EXPECT_EQ(strings(D::shotSizeOptions), strings(SP::shotSizeOptions));
}

TEST(FieldLibrary, SpinePositionsFollowTheFlags) {
    struct Case {
        bool players, team, subjects, action;
        std::map<std::string, std::int64_t> orders;
        std::size_t count;
    };
    const std::vector<Case> cases{
        {false, false, false, true, {{"action", 2}, {"shot", 3}}, 14},
        {false, true, false, true, {{"team", 2}, {"action", 3}, {"shot", 4}}, 15},
        {true, false, true, false, {{"players", 9}, {"subjects", 10}, {"location", 11}}, 15},
        {false, false, false, false, {{"shot", 2}, {"slomo", 8}, {"note", 12}}, 13},
        {true, true, true, true, {{"team", 2}, {"players", 11}, {"subjects", 12}, {"note", 16}}, 17},
    };
    for (const auto& c : cases) {
        const auto fields = D::spineFields("Action", {"a"}, c.players, c.team, c.subjects, c.action,
                                           FieldKind::select, std::nullopt, {});
        ASSERT_EQ(fields.size(), c.count);
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i].order, static_cast<std::int64_t>(i));
        for (const auto& entry : c.orders) {
            const std::string& key = entry.first;
            const auto it =
                std::find_if(fields.begin(), fields.end(), [&](const FieldDef& f) { return f.key == key; });
            ASSERT_NE(it, fields.end()) << key;
            EXPECT_EQ(it->order, entry.second) << key;
        }
    }

    // Extra fields are appended with their position as order, even over a duplicate key.
    FieldDef extra1 = D::noteField();
    extra1.order = 99;
    FieldDef extra2 = D::takeField();
    extra2.order = -4;
    const auto withExtra = D::spineFields("A", {}, false, false, false, false, FieldKind::select,
                                          std::nullopt, {extra1, extra2});
    ASSERT_EQ(withExtra.size(), 15u);
    EXPECT_EQ(withExtra[13].key, "note");
    EXPECT_EQ(withExtra[13].order, 13);
    EXPECT_EQ(withExtra[14].key, "take");
    EXPECT_EQ(withExtra[14].order, 14);
}

TEST(FieldLibrary, ActionFieldFollowsItsKind) {
    auto actionOf = [](FieldKind kind) {
        const auto fields = D::spineFields(" Label ", {" x ", "y"}, false, false, false, true, kind,
                                           std::string(" guide "), {});
        return fields[2];
    };
    const FieldDef text = actionOf(FieldKind::text);
    EXPECT_EQ(text.key, "action");
    EXPECT_EQ(text.target, FieldTarget::note);
    EXPECT_TRUE(text.aiAllowNewValues);
    EXPECT_EQ(text.label, " Label "); // taken as passed
    EXPECT_EQ(text.options, (Strings{" x ", "y"}));
    EXPECT_EQ(text.aiGuidance, " guide ");
    EXPECT_EQ(text.standardProperty, "dc:subject");
    const FieldDef multi = actionOf(FieldKind::multiSelect);
    EXPECT_EQ(multi.target, FieldTarget::logField);
    EXPECT_FALSE(multi.aiAllowNewValues);
    EXPECT_EQ(actionOf(FieldKind::flag).target, FieldTarget::reviewFlag);
    EXPECT_FALSE(actionOf(FieldKind::subject).aiAllowNewValues);
    EXPECT_TRUE(actionOf(FieldKind::number).aiAllowNewValues);
}

TEST(FieldLibrary, SpineBindingsNumberOnlyNineOptions) {
    Strings twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back("opt" + std::to_string(i));
    const auto bindings = D::spineBindings(twelve, false);
    EXPECT_EQ(render(bindings), expectedBindings(false, Strings(twelve.begin(), twelve.begin() + 9)));
    EXPECT_EQ(D::spineBindings({}, false).size(), 12u);
    EXPECT_EQ(D::spineBindings({}, true).size(), 14u);
    EXPECT_EQ(render(D::takeBindings()), (Strings{"base:f stamp take=good", "base:x stamp take=bad"}));
    EXPECT_EQ(render(D::newProfileBindings()), expectedBindings(false, {}));

    // Base-layer keys never collide.
    std::set<std::string> baseKeys;
    for (const auto& b : D::spineBindings(twelve, true))
        if (b.layer == ModifierLayer::base) {
            EXPECT_TRUE(baseKeys.insert(b.key).second) << b.key;
        }
    EXPECT_EQ(baseKeys.size(), 2u + 2u + 9u + 5u);
}

TEST(FieldLibrary, LegacyAndNewProfileFields) {
    const auto legacy = D::legacyFields();
    ASSERT_EQ(keysOf(legacy), (Strings{"take", "rating", "color", "keywords", "note"}));
    for (std::size_t i = 0; i < legacy.size(); ++i) {
        EXPECT_EQ(legacy[i].order, static_cast<std::int64_t>(i));
        EXPECT_TRUE(legacy[i].aiAllowNewValues);
        EXPECT_FALSE(legacy[i].hint) << legacy[i].key;
        EXPECT_TRUE(legacy[i].options.empty());
    }
    FieldDef take = D::takeField();
    take.order = 0;
    EXPECT_EQ(legacy[0], take);
    FieldDef keywords = D::keywordsField();
    keywords.order = 3;
    EXPECT_EQ(legacy[3], keywords);
    EXPECT_EQ(legacy[2].kind, FieldKind::color);
    EXPECT_EQ(legacy[2].target, FieldTarget::colorLabel);
    EXPECT_EQ(legacy[2].standardProperty, "xmp:Label");
    EXPECT_EQ(legacy[4].target, FieldTarget::note);
    EXPECT_EQ(legacy[4].standardProperty, "dc:description");

    const auto fresh = D::newProfileFields();
    EXPECT_EQ(keysOf(fresh), (Strings{"take", "rating", "action", "shot", "shot-purpose", "camera-angle",
                                      "camera-move", "camera-modifier", "camera-label", "slomo", "location",
                                      "keywords", "log-note", "note"}));
    EXPECT_EQ(fresh[2].label, "Action");
    EXPECT_EQ(fresh[2].kind, FieldKind::multiSelect);
    EXPECT_TRUE(fresh[2].options.empty());
    EXPECT_FALSE(fresh[2].aiGuidance);
}

TEST(BuiltinCatalogue, ByIDNormalisesThenMatchesNamesThenFallsBack) {
    struct Case {
        std::string argument;
        std::string expectedID;
    };
    for (const Case& c : std::vector<Case>{
             {"sports", "sports"},
             {"  SPORTS ", "sports"},
             {"american_football", "american-football"},
             {"American Football", "american-football"},
             {"live event & sports", "sports"},
             {"LIVE EVENT & SPORTS", "sports"},
             {"News_Wire", "news-wire"},
             {"MVU-Athletics", "mvu-athletics"},
             {"", "standard"},
             {"no-such-profile", "standard"},
             {"live event sports", "standard"},
         })
        EXPECT_EQ(D::byID(c.argument).id, c.expectedID) << c.argument;
}

TEST(BuiltinCatalogue, StandardPropertyMapIsTheStatedTable) {
    const std::map<std::string, std::string> expected{
        {"take", "xmpDM:good"},
        {"rating", "xmp:Rating"},
        {"action", "dc:subject"},
        {"shot", "xmpDM:shotSize"},
        {"shot-purpose", "dc:subject"},
        {"camera-angle", "xmpDM:cameraAngle"},
        {"camera-move", "xmpDM:cameraMove"},
        {"camera-modifier", "dc:subject"},
        {"camera-label", "xmpDM:cameraLabel"},
        {"slomo", "dc:subject"},
        {"location", "xmpDM:shotLocation"},
        {"keywords", "dc:subject"},
        {"log-note", "xmpDM:logComment"},
        {"note", "dc:description"},
        {"scene", "xmpDM:scene"},
        {"slate", "xmpDM:shotName"},
        {"take-number", "xmpDM:takeNumber"},
        {"coverage", "dc:subject"},
        {"usable", "dc:subject"},
        {"side", "dc:subject"},
        {"venue-zone", "dc:subject"},
        {"speaker", "Iptc4xmpExt:PersonHeard"},
        {"language", "dc:language"},
        {"digital-source-type", "Iptc4xmpExt:DigitalSourceType"},
        {"sensitive", "Iptc4xmpExt:ContentWarning"},
        {"material-class", "pbcoreAssetType"},
        {"cleared", "dc:subject"},
        {"form", "dc:subject"},
        {"genre", "Iptc4xmpExt:Genre"},
        {"visual-colour", "Iptc4xmpExt:VisualColour"},
        {"copyright-notice", "dc:rights"},
        {"restrictions", "xmpRights:UsageTerms"},
        {"shot-number", "xmpDM:shotNumber"},
    };
    ASSERT_EQ(expected.size(), 33u);
    EXPECT_EQ(D::standardPropertyByFieldKey(), expected);
    EXPECT_TRUE(D::conflictingStandardPropertyKeys().empty());

    // Every property a built-in names is one of the published names.
    const std::set<std::string_view> known{
        SP::good,           SP::shotSize,     SP::cameraAngle,
        SP::cameraMove,     SP::logComment,   SP::shotLocation,
        SP::cameraLabel,    SP::scene,        SP::shotName,
        SP::shotNumber,     SP::takeNumber,   SP::subject,
        SP::description,    SP::rights,       SP::language,
        SP::rating,         SP::label,        SP::digitalSourceType,
        SP::genre,          SP::visualColour, SP::personHeard,
        SP::contentWarning, SP::sceneCode,    SP::assetType,
        SP::usageTerms,     SP::credit,       SP::source,
    };
    for (const auto& [key, property] : D::standardPropertyByFieldKey())
        EXPECT_TRUE(known.count(property)) << key << " -> " << property;
    for (const auto& p : D::all())
        for (const auto& f : p.fields)
            if (f.standardProperty) {
                EXPECT_TRUE(known.count(*f.standardProperty)) << p.id << "/" << f.key;
            }
}

TEST(BuiltinCatalogue, MigrateTurnsDigitShortcutsIntoCommandBindings) {
    std::map<std::string, PresetAction> shortcuts{
        {"3", PresetAction({"Goal", "", "Replay"}, 4, "red")},
        {"1", PresetAction(std::string("Crowd"))},
        {"5", PresetAction({""}, std::nullopt, "")}, // nothing usable: no binding
        {"7", PresetAction({}, 0, std::nullopt)},    // rating 0 still stamps
        {"0", PresetAction(std::string("zero"))},
        {"10", PresetAction(std::string("ten"))},
        {"a", PresetAction(std::string("letter"))},
    };
    const PresetBundle bundle("My Old Preset: Sports!", 3, std::string("legacy"), true, shortcuts);
    const LogSelectorProfile p = D::migrate(bundle);
    EXPECT_EQ(p.id, "my-old-preset-sports");
    EXPECT_EQ(p.name, "My Old Preset: Sports!");
    EXPECT_EQ(p.description, "legacy");
    EXPECT_EQ(p.version, 3);
    EXPECT_TRUE(p.isBuiltin);
    EXPECT_FALSE(p.aiContext);
    EXPECT_EQ(p.fields, D::legacyFields());
    EXPECT_TRUE(p.codeLayers.empty());
    EXPECT_TRUE(p.lookupTables.empty());
    EXPECT_FALSE(p.updatedAt);
    EXPECT_EQ(render(p.bindings), (Strings{
                                      "base:f stamp take=good",
                                      "base:x stamp take=bad",
                                      "command:1 keyword keywords=Crowd",
                                      "command:3 keyword keywords=Goal ; keyword keywords=Replay ; stamp "
                                      "rating=4 ; stamp color=red",
                                      "command:7 stamp rating=0",
                                  }));

    const LogSelectorProfile empty = D::migrate(PresetBundle("Bare", 1, std::nullopt, false, {}));
    EXPECT_EQ(render(empty.bindings), render(D::takeBindings()));
    EXPECT_EQ(keysOf(empty.fields), (Strings{"take", "rating", "color", "keywords", "note"}));
    EXPECT_FALSE(empty.isBuiltin);
    EXPECT_FALSE(empty.description);
}

TEST(MVUAthletics, RosterHasTheStatedShape) {
    const auto& athletes = MVUAthletics::athletes;
    ASSERT_EQ(athletes.size(), 108u);
    const std::set<std::string_view> positions{"QB",   "RB", "WR", "TE", "OL", "DT",  "DE",
                                               "EDGE", "LB", "DB", "PK", "P",  "K/P", "LS"};
    std::set<std::pair<std::string_view, std::string_view>> jerseyAndName;
    std::map<int, int> perNumber;
    int previous = -1;
    for (std::size_t i = 0; i < athletes.size(); ++i) {
        const auto& a = athletes[i];
        SCOPED_TRACE(std::string(a.jersey) + " " + std::string(a.name));
        ASSERT_FALSE(a.jersey.empty());
        ASSERT_TRUE(
            std::all_of(a.jersey.begin(), a.jersey.end(), [](char c) { return c >= '0' && c <= '9'; }));
        EXPECT_TRUE(a.jersey == "0" || a.jersey.front() != '0') << "leading zero";
        const int number = std::stoi(std::string(a.jersey));
        EXPECT_LE(number, 99);
        EXPECT_GE(number, previous) << "not in jersey order"; // so shared numbers stand together
        previous = number;
        ++perNumber[number];
        EXPECT_TRUE(positions.count(a.position)) << a.position;
        EXPECT_TRUE(jerseyAndName.emplace(a.jersey, a.name).second) << "duplicate row";
        EXPECT_NE(a.name.find(' '), std::string_view::npos) << "first and last name";
    }
    EXPECT_EQ(perNumber.size(), 84u);
    EXPECT_EQ(std::count_if(perNumber.begin(), perNumber.end(), [](const auto& e) { return e.second == 2; }),
              24);
    EXPECT_TRUE(std::all_of(perNumber.begin(), perNumber.end(), [](const auto& e) { return e.second <= 2; }));
}

TEST(MVUAthletics, ProfileIsAmericanFootballWithTheRosterAttached) {
    const LogSelectorProfile demo = DefaultLogSelectorProfiles::mvuAthletics();
    const LogSelectorProfile football = D::americanFootball();
    EXPECT_EQ(demo.id, "mvu-athletics");
    EXPECT_EQ(demo.name, "MVU Athletics");
    EXPECT_EQ(
        demo.description,
        "Demo — MVU Ospreys football media logging: the American Football palette with the 2026 roster "
        "attached. Hold ⇧ and type a jersey number to code-replace it into the athlete's name (many numbers "
        "resolve to two players — offense + defense). Players mirror to tags so clips are findable by name "
        "in Browse.");
    EXPECT_EQ(demo.fields, football.fields);
    EXPECT_EQ(demo.bindings, football.bindings);
    EXPECT_EQ(demo.isBuiltin, football.isBuiltin);
    EXPECT_EQ(demo.version, football.version);
    EXPECT_FALSE(football.codeLayer(ModifierLayer::shift));

    const auto layer = demo.codeLayer(ModifierLayer::shift);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->fieldKey, "players");
    EXPECT_EQ(layer->lookupTableID, "mvu-football-2026");
    ASSERT_EQ(demo.codeLayers.size(), 1u);
    ASSERT_EQ(demo.lookupTables.size(), 1u);
    EXPECT_EQ(demo.lookupTables[0], MVUAthletics::rosterTable());
    EXPECT_EQ(DefaultLogSelectorProfiles::mvuAthletics(), demo); // rebuilt, equal

    const LookupTable table = MVUAthletics::rosterTable();
    EXPECT_EQ(table.id, "mvu-football-2026");
    EXPECT_EQ(table.name, "MVU Football 2026");
    EXPECT_EQ(table.codeColumn, "jersey");
    EXPECT_EQ(table.valueColumn, "name");
    EXPECT_EQ(table.detailColumns, (Strings{"position"}));
    EXPECT_TRUE(table.nameColumns.empty());
    EXPECT_FALSE(table.rosterID);
    ASSERT_EQ(table.rows.size(), 108u);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const auto& row = table.rows[i];
        const auto& a = MVUAthletics::athletes[i];
        EXPECT_EQ(row, (LookupTable::Row{{"jersey", std::string(a.jersey)},
                                         {"name", std::string(a.name)},
                                         {"position", std::string(a.position)}}));
    }

    // A shared number resolves to both athletes, with their positions as detail.
    std::map<std::string_view, std::vector<const MVUAthletics::Athlete*>> byNumber;
    for (const auto& a : MVUAthletics::athletes)
        byNumber[a.jersey].push_back(&a);
    const auto shared =
        std::find_if(byNumber.begin(), byNumber.end(), [](const auto& e) { return e.second.size() == 2; });
    ASSERT_NE(shared, byNumber.end());
    const auto hits = table.resolveInline(std::string(shared->first));
    ASSERT_EQ(hits.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(hits[i].value, shared->second[i]->name);
        EXPECT_EQ(hits[i].detail, std::string(shared->second[i]->position));
    }
    for (int n = 0; n <= 99; ++n)
        if (!byNumber.count(std::to_string(n))) {
            EXPECT_TRUE(table.resolveInline(std::to_string(n)).empty()) << n;
            break;
        }
}

} // namespace
