#include "core/suggestions/LearnedStrategy.h"

#include "core/palette/LogSelectorProfile.h"
#include "core/suggestions/TermLexicon.h"
#include "core/common/Text.h"

#include <utility>

namespace quillon::core {

namespace {

constexpr std::string_view kRosterID = "learned-roster";

std::map<std::string, std::vector<std::string>> lexiconSynonyms(const TermLexicon& lexicon,
                                                                const std::string& key) {
    std::map<std::string, std::vector<std::string>> out;
    for (const LexiconCategory& category : lexicon.categories) {
        if (!text::canonicallyEqual(category.key, key)) continue;
        for (const LexiconTerm& term : category.terms) {
            const std::string canonical = text::lowerKey(term.canonical);
            std::vector<std::string> aliases;
            for (const std::string& alias : term.aliases)
                if (text::lowerKey(alias) != canonical) aliases.push_back(alias);
            if (!aliases.empty()) out[term.canonical] = std::move(aliases);
        }
        break; // the first category with the key
    }
    return out;
}

std::string modifierLabel(const TermLexicon& lexicon, const std::string& value) {
    for (const LexiconModifier& modifier : lexicon.modifiers)
        if (text::canonicallyEqual(modifier.key, value)) return modifier.label;
    return text::capitalizedWords(value);
}

} // namespace

std::vector<LearnedField> LearnedStrategy::keptFields(std::int64_t threshold) const {
    std::vector<LearnedField> out;
    for (const LearnedField& field : fields) {
        LearnedField kept = field;
        kept.values.clear();
        for (const LearnedValue& v : field.values)
            if (v.count >= threshold) kept.values.push_back(v);
        if (!kept.values.empty()) out.push_back(std::move(kept));
    }
    return out;
}

LogSelectorProfile LearnedStrategy::toProfile(std::string_view name, const TermLexicon& lexicon,
                                              std::int64_t minValueCount) const {
    // Fold near-duplicate spellings first; every round leaves fewer people, so this ends.
    if (std::vector<MergeSuggestion> merges = safeMerges(); !merges.empty())
        return applying(merges).toProfile(name, lexicon, minValueCount);

    std::vector<const LearnedPerson*> athletes;
    for (const LearnedPerson& p : people)
        if (p.role == LearnedPerson::Role::athlete) athletes.push_back(&p);

    std::vector<FieldDef> profileFields;
    const auto add = [&](FieldDef::Init init) {
        init.order = static_cast<std::int64_t>(profileFields.size());
        profileFields.emplace_back(std::move(init));
    };

    if (!athletes.empty()) {
        FieldDef::Init players;
        players.key = "players";
        players.label = "Players";
        players.kind = FieldKind::players;
        players.mirrorToTags = true;
        players.lookupTableID = std::string(kRosterID);
        players.hint = "Who is in the clip (jersey \u2192 athlete once OCR/roster codes are added).";
        add(std::move(players));
    }
    if (goodTakeCount >= 1) {
        FieldDef::Init take;
        take.key = "take";
        take.label = "Take";
        take.kind = FieldKind::flag;
        take.hint = "Marks a good take, one the logger flagged as \"GREAT / HUGE\".";
        add(std::move(take));
    }
    for (const LearnedField& learned : keptFields(minValueCount)) {
        FieldDef::Init field;
        field.key = learned.key;
        field.label = learned.label;
        field.kind = learned.kind;
        for (const LearnedValue& v : learned.values)
            field.options.push_back(v.value);
        field.synonyms = lexiconSynonyms(lexicon, learned.key);
        add(std::move(field));
    }
    for (const LearnedValue& modifier : modifiers) {
        if (modifier.count < minValueCount) continue;
        FieldDef::Init toggle;
        toggle.key = modifier.value;
        toggle.label = modifierLabel(lexicon, modifier.value);
        toggle.kind = FieldKind::toggle;
        toggle.hint = toggle.label + " \u2014 detectable from clip metadata (e.g. FFmpeg frame rate).";
        add(std::move(toggle));
    }
    {
        FieldDef::Init keywords;
        keywords.key = "keywords";
        keywords.label = "Keywords";
        keywords.kind = FieldKind::keywords;
        keywords.aiSuggestable = false;
        keywords.hint = "Free descriptive terms not covered by a controlled field.";
        add(std::move(keywords));
    }
    {
        FieldDef::Init subjects;
        subjects.key = "subjects";
        subjects.label = "Subjects";
        subjects.kind = FieldKind::subject;
        subjects.mirrorToTags = true;
        subjects.hint =
            "Named subjects in the clip \u2014 people, items, or places marked in the Subjects rail.";
        add(std::move(subjects));
    }

    std::vector<LookupTable> tables;
    std::vector<CodeLayer> codeLayers;
    if (!athletes.empty()) {
        LookupTable::Init roster;
        roster.id = std::string(kRosterID);
        roster.name = std::string(name) + " Roster";
        roster.codeColumn = "jersey";
        roster.valueColumn = "name";
        for (const LearnedPerson* athlete : athletes)
            roster.rows.push_back(LookupTable::Row{{"jersey", ""}, {"name", athlete->name}});
        tables.emplace_back(std::move(roster));
        codeLayers.emplace_back(ModifierLayer::shift, "players", std::string(kRosterID));
    }

    std::vector<KeyBinding> bindings;
    if (goodTakeCount >= 1)
        bindings.emplace_back(ModifierLayer::base, "f", BindingAction::stamp("take", "flagged"));

    LogSelectorProfile::Init init;
    init.id = FieldDef::slug(name);
    init.name = std::string(name);
    init.description = "Learned from " + std::to_string(fileCount) + " already-tagged files.";
    init.version = 1;
    init.isBuiltin = false;
    init.fields = std::move(profileFields);
    init.bindings = std::move(bindings);
    init.codeLayers = std::move(codeLayers);
    init.lookupTables = std::move(tables);
    return LogSelectorProfile(std::move(init));
}

} // namespace quillon::core
