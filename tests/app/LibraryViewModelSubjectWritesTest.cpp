#include "app/library/LibraryViewModelSubjectWrites.h"

#include "LibraryViewModelEditsFixture.h"
#include "app/library/LibraryViewModelFieldWrites.h"
#include "app/library/LibraryViewModelSubjectLinks.h"
#include "app/library/LibraryViewModelSubjectMarking.h"
#include "app/library/SidecarWriteThrough.h"
#include "index/db/Database.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/people/DatabaseEntities.h"

#include <set>

namespace quillon::app {
namespace {

using namespace test;
using core::FieldKind;
using core::FieldTarget;
using index::FieldValue;
using index::FieldWrite;
using Keys = std::set<std::string>;
using Names = std::vector<std::string>;

class LibraryViewModelSubjectWritesTest : public LibraryViewModelEditsFixture {
protected:
    void SetUp() override {
        LibraryViewModelEditsFixture::SetUp();
        if (HasFatalFailure()) return;
        addEntity(*primary, "E-ANN", "person", "Ann Lee");
        addEntity(*primary, "e-bob", "person", "Bob");
        addEntity(*primary, "e-ball", "item", "Ball");
    }
    static void addEntity(index::Database& db, const std::string& id, const std::string& kind, const std::string& name,
                          bool deleted = false) {
        index::DatabaseEntities(db).upsertEntity(core::Entity(id, kind, name, {}, "", std::nullopt, deleted, {}, {}));
    }
    static void addAnchor(index::Database& db, const std::string& id, const std::string& entityID, const AssetID& clip,
                          const std::string& polarity) {
        index::Database::Access access(db);
        auto statement = access.prepare("INSERT INTO subject_anchors (id, entity_id, asset_id, polarity, created_at, "
                                        "updated_at) VALUES (?, ?, ?, ?, 0, 0)");
        statement.bindText(1, id);
        statement.bindText(2, entityID);
        statement.bindText(3, clip.rawValue());
        statement.bindText(4, polarity);
        statement.stepDone();
    }
    static void addSuggestion(index::Database& db, const std::string& entityID, const AssetID& clip, double confidence) {
        index::Database::Access access(db);
        auto statement = access.prepare("INSERT INTO subject_links (entity_id, asset_id, confirmed, confidence, "
                                        "best_t_ms, created_at, updated_at) VALUES (?, ?, 0, ?, 0, 0, 0)");
        statement.bindText(1, entityID);
        statement.bindText(2, clip.rawValue());
        statement.bindDouble(3, confidence);
        statement.stepDone();
    }
    void castProject(std::optional<std::vector<core::ProjectSubject>> cast = std::vector<core::ProjectSubject>{}) {
        auto& state = model->mutableState();
        state.projects["p1"] = core::ClipProject(core::ClipProject::Init{.id = "p1", .name = "Derby", .subjects = cast});
        state.projects["p2"] = core::ClipProject(
            core::ClipProject::Init{.id = "p2", .name = "Day two", .parentID = std::string("p1")});
        state.activeProjectID = "p2";
    }
    Names castNames() const {
        Names names;
        const auto& subjects = model->state().projects.at("p1").subjects;
        if (subjects)
            for (const auto& subject : *subjects) names.push_back(subject.id + "=" + subject.name);
        return names;
    }
    static FieldWrite subjectWrite(FieldValue value, FieldKind kind = FieldKind::subject, bool confirmed = true,
                                   const std::string& key = "who") {
        return FieldWrite{field(key, kind, FieldTarget::logField), std::move(value), sidecar::LogSource::user, confirmed};
    }
    void handle(const FieldWrite& write, const IDs& ids) { model->subjectWrites().handleSubjectFieldWrite(write, ids); }
    Keys keys(std::initializer_list<std::pair<const char*, AssetID>> pairs) const {
        Keys out;
        for (const auto& [entity, clip] : pairs) out.insert(std::string(entity) + "|" + clip.rawValue());
        return out;
    }
    void resetBookkeeping() {
        auto& state = model->mutableState();
        state.pendingSpanRederives.clear();
        state.subjectExamplePrompt.reset();
        state.projects.clear();
        state.activeProjectID.reset();
    }
};

TEST_F(LibraryViewModelSubjectWritesTest, AWriteQueuesSpansJoinsTheCastAndRefreshesOnlyForConfirmedSubjectKinds) {
    struct Case {
        const char* name;
        FieldWrite write;
        IDs ids;
        bool project;
        Keys spans;
        Names cast;
        bool refreshed;
    };
    const Names ann{"e-ann=Ann Lee"};
    const std::vector<Case> cases{
        {"an unconfirmed suggestion changes nothing", subjectWrite(FieldValue::scalar("Ann Lee"), FieldKind::subject, false),
         {local}, true, {}, {}, false},
        {"a text field is no subject field", subjectWrite(FieldValue::scalar("Ann Lee"), FieldKind::text), {local}, true, {}, {},
         false},
        {"players join the cast but refresh no subject views", subjectWrite(FieldValue::scalar("ann LEE"), FieldKind::players),
         {local}, true, keys({{"e-ann", local}}), ann, false},
        {"a blank name and an unknown name match nothing", subjectWrite(FieldValue::list({"  \n", "Nobody"})), {local}, true, {},
         {}, true},
        {"two clips and two names queue four pairs", subjectWrite(FieldValue::list({" ANN LEE ", "bob"})), {local, member},
         true, keys({{"e-ann", local}, {"e-bob", local}, {"e-ann", member}, {"e-bob", member}}),
         {"e-ann=Ann Lee", "e-bob=Bob"}, true},
        {"without an active project the cast stays", subjectWrite(FieldValue::scalar("Bob")), {local}, false,
         keys({{"e-bob", local}}), {}, true},
        {"a cleared value names nobody", subjectWrite(FieldValue::cleared()), {local}, true, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetBookkeeping();
        if (c.project) castProject();
        const auto revision = model->state().subjectsRevision;
        handle(c.write, c.ids);
        EXPECT_EQ(model->state().pendingSpanRederives, c.spans);
        if (!c.spans.empty()) EXPECT_TRUE(model->state().spanRederiveTask);
        if (c.project) EXPECT_EQ(castNames(), c.cast);
        EXPECT_EQ(model->state().subjectsRevision, revision + (c.refreshed ? 1 : 0));
        EXPECT_EQ(model->state().subjectExamplePrompt.has_value(), false) << "no prompt without a named subject on one clip";
    }
}

TEST_F(LibraryViewModelSubjectWritesTest, ACastJoinUpdatesTheMemberInPlaceAndKeepsItsOwnMode) {
    core::ProjectSubject stored("e-ann", "person", "Old name", "face", core::JerseyBinding{7, {}}, {"Annie"}, {}, true, {}, {});
    castProject(std::vector<core::ProjectSubject>{stored});
    handle(subjectWrite(FieldValue::scalar("Ann Lee"), FieldKind::players), {local});
    const auto& cast = *model->state().projects.at("p1").subjects;
    ASSERT_EQ(cast.size(), 1u);
    EXPECT_EQ(cast[0].name, "Ann Lee");
    EXPECT_FALSE(cast[0].deleted) << "the join revives a removed member";
    EXPECT_EQ(cast[0].recognitionMode, "face") << "an entity without a mode keeps the member's";
    EXPECT_EQ(cast[0].jerseyBinding, (core::JerseyBinding{7, {}}));
    EXPECT_EQ(cast[0].aliases, Names{"Annie"});
    EXPECT_FALSE(model->state().projects.count("p2") && model->state().projects.at("p2").subjects)
        << "the cast of the chain's owner changes, not the open sub-project";
}

TEST_F(LibraryViewModelSubjectWritesTest, OneClipAsksForAnExampleOfTheFirstSubjectWithoutEvidenceAndClearsOnceAllHaveSome) {
    addAnchor(*primary, "a1", "e-ann", local, "positive");
    addAnchor(*primary, "a2", "e-bob", local, "negative");
    addAnchor(*primary, "a3", "e-bob", member, "positive");
    const SubjectExamplePrompt otherClip{"e-ball", "Ball", member, "who"};

    // Through the palette's write path: the value lands, links Bob with no score, and asks for Bob.
    EXPECT_FALSE(model->fieldWrites().fireFieldWrite(subjectWrite(FieldValue::list({"Ann Lee", "Bob"})), {local}).empty());
    EXPECT_EQ(model->state().subjectExamplePrompt, (SubjectExamplePrompt{"e-bob", "Bob", local, "who"}))
        << "a negative box and an unscored link are no evidence; a box on another clip is none here";

    // Several clips neither raise nor clear.
    model->mutableState().subjectExamplePrompt = otherClip;
    handle(subjectWrite(FieldValue::scalar("Ball")), {local, member});
    EXPECT_EQ(model->state().subjectExamplePrompt, otherClip);

    // Evidence for all: a request of the same clip and field is settled, others stay.
    model->mutableState().subjectExamplePrompt = SubjectExamplePrompt{"e-bob", "Bob", local, "who"};
    addSuggestion(*primary, "e-bob", member, 0.9);
    handle(subjectWrite(FieldValue::list({"Ann Lee", "Bob"})), {local});
    EXPECT_TRUE(model->state().subjectExamplePrompt) << "Bob's scored link is on another clip";
    index::Database::Access(*primary).prepare("DELETE FROM subject_links WHERE entity_id = 'e-bob'").stepDone();
    addSuggestion(*primary, "e-bob", local, 0.4);
    for (const auto& kept : {otherClip, SubjectExamplePrompt{"e-bob", "Bob", local, "lead"}}) {
        model->mutableState().subjectExamplePrompt = kept;
        handle(subjectWrite(FieldValue::list({"Ann Lee", "Bob"})), {local});
        EXPECT_EQ(model->state().subjectExamplePrompt, kept) << "another clip's or field's request stays";
    }
    model->mutableState().subjectExamplePrompt = SubjectExamplePrompt{"e-bob", "Bob", local, "who"};
    handle(subjectWrite(FieldValue::list({"Ann Lee", "Bob"})), {local});
    EXPECT_FALSE(model->state().subjectExamplePrompt);
}

TEST_F(LibraryViewModelSubjectWritesTest, ArmingTheMarqueeTakesThePromptAndPrefillsALiveSubject) {
    addEntity(*primary, "e-gone", "person", "Gone", true);
    struct Case {
        const char* entityID;
        std::optional<std::string> prefill;
    };
    for (const auto& c : std::vector<Case>{{"E-BOB", "Bob"}, {"e-gone", std::nullopt}, {"e-none", std::nullopt}}) {
        SCOPED_TRACE(c.entityID);
        model->mutableState().subjectMarkPrefill.reset();
        model->mutableState().subjectExamplePrompt = SubjectExamplePrompt{c.entityID, "x", local, "who"};
        model->subjectMarking().armSubjectExampleMarquee(*model->state().subjectExamplePrompt);
        EXPECT_FALSE(model->state().subjectExamplePrompt);
        const auto& prefill = model->state().subjectMarkPrefill;
        EXPECT_EQ(prefill ? std::optional(prefill->name) : std::nullopt, c.prefill);
    }
}

TEST_F(LibraryViewModelSubjectWritesTest, SuggestionsMatchAnywhereInTheNameWithinKindsAndTheActiveCast) {
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
             {"e-6", "zed Lee"}, {"e-5", "Eve Lee"}, {"e-4", "bea lee"}, {"e-3", "Cy Lee"}, {"e-2", "Dee Lee"}})
        addEntity(*primary, id, "person", name);
    addEntity(*primary, "e-x", "person", "Old Lee", true);
    const auto suggest = [&](const std::string& typed, const Names& kinds) {
        Names names;
        for (const auto& entity : model->subjectLinks().subjectFieldSuggestions(typed, kinds)) names.push_back(entity.name);
        return names;
    };
    struct Case {
        const char* typed;
        Names kinds;
        Names expected;
    };
    for (const auto& c : std::vector<Case>{
             {" lee\n", {}, {"Ann Lee", "bea lee", "Cy Lee", "Dee Lee", "Eve Lee"}},
             {"  ", {}, {}},
             {"L", {"ITEM", ""}, {"Ball"}},
             {"o", {"place"}, {}},
         }) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(suggest(c.typed, c.kinds), c.expected);
    }
    castProject();
    EXPECT_EQ(suggest("lee", {}), Names{}) << "an empty cast suggests nothing";
    castProject(std::vector<core::ProjectSubject>{core::ProjectSubject("E-3", "person", "Cy Lee", "", {}, {}, {}, false, {}, {})});
    EXPECT_EQ(suggest("lee", {}), Names{"Cy Lee"});
}

TEST_F(LibraryViewModelSubjectWritesTest, RemovingASubjectClearsItsLinksNamesAndTagsOnEveryWritableClip) {
    defaults->setBool("Quillon.sidecar.emitXMP", true);
    addEntity(*primary, "e-ann2", "person", "Ann");
    addEntity(*own, "e-ann2", "person", "Ann");
    auto palette = core::LogSelectorProfile(core::LogSelectorProfile::Init{
        .id = "people", .name = "People",
        .fields = {field("who", FieldKind::subject), field("team", FieldKind::players), field("lead", FieldKind::players),
                   field("note", FieldKind::text)}});
    model->mutableState().logProfiles.push_back(palette);
    index::DatabaseLogFields fields(*primary);
    fields.setLogFieldList("who", {"Ann", "ann", "Bob"}, sidecar::LogSource::ai, 0.5, false, std::nullopt, local);
    fields.setLogFieldList("team", {"ANN"}, sidecar::LogSource::user, std::nullopt, true, std::nullopt, local);
    fields.setLogField("lead", std::string("Ann Lee"), sidecar::LogSource::user, std::nullopt, true, std::nullopt, local);
    fields.setLogField("note", std::string("ann"), sidecar::LogSource::user, std::nullopt, true, std::nullopt, local);
    index::DatabaseLogFields(*own).setLogField("who", std::string("Ann"), sidecar::LogSource::user, std::nullopt, true,
                                              std::nullopt, member);
    ASSERT_TRUE(index::DatabaseEntities(*primary).confirmSubjectPresence("e-ann2", local, std::nullopt, std::nullopt));
    ASSERT_TRUE(index::DatabaseEntities(*own).confirmSubjectPresence("e-ann2", member, std::nullopt, std::nullopt));
    model->subjectLinks().refreshSubjects();
    ASSERT_TRUE(model->state().assetsWithConfirmedSubjects.contains(local));

    // Nothing happens for no clips or an unknown subject: no refresh either.
    const auto subjects = model->state().subjectsRevision;
    const auto tags = model->state().tagsRevision;
    model->subjectLinks().removeSubjectFromClips("e-ann2", {});
    model->subjectLinks().removeSubjectFromClips("e-nobody", {local});
    EXPECT_EQ(model->state().subjectsRevision, subjects);

    model->subjectLinks().removeSubjectFromClips("E-ANN2", {offline, local, member});
    const auto after = fields.logFields(local);
    ASSERT_TRUE(after.count("who"));
    EXPECT_EQ(after.at("who").value.asStrings(), Names{"Bob"});
    EXPECT_TRUE(after.at("who").confirmed);
    EXPECT_EQ(after.at("who").source, sidecar::LogSource::user);
    EXPECT_FALSE(after.count("team")) << "a list left empty goes";
    EXPECT_EQ(after.at("lead").value.asStrings(), Names{"Ann Lee"}) << "a longer name is another value";
    EXPECT_EQ(after.at("note").value.asStrings(), Names{"ann"}) << "fields of other kinds are never touched";
    EXPECT_FALSE(index::DatabaseLogFields(*own).logFields(member).count("who")) << "the member clip is cleared in its own index";
    for (auto* db : {primary.get(), own.get()}) {
        EXPECT_TRUE(index::DatabaseEntities(*db).subjectLinks("e-ann2", std::nullopt, false).empty());
        EXPECT_TRUE(index::DatabaseEntities(*db).assetIDsWithConfirmedSubjectLinks().empty());
    }
    const auto localTags = index::DatabaseNativeFields(*primary).tags(local, index::TagSource::subject);
    EXPECT_TRUE(localTags.empty()) << "the mirror follows the links";
    EXPECT_EQ(model->state().tagsRevision, tags + 1);
    EXPECT_GT(model->state().subjectsRevision, subjects);
    EXPECT_FALSE(model->state().assetsWithConfirmedSubjects.contains(local));
    EXPECT_EQ(pendingSidecars(), (std::vector<std::string>{local.rawValue(), member.rawValue()}));
}

TEST_F(LibraryViewModelSubjectWritesTest, SpanRequestsOfOneWindowAreTakenTogetherAndALaterOneOpensANewWindow) {
    auto& links = model->subjectLinks();
    links.scheduleSubjectSpanRederive("", local);
    EXPECT_TRUE(model->state().pendingSpanRederives.empty());
    EXPECT_FALSE(model->state().spanRederiveTask);
    links.scheduleSubjectSpanRederive("Ann", local);
    links.scheduleSubjectSpanRederive("ann", local);
    links.scheduleSubjectSpanRederive("bob", member);
    EXPECT_EQ(model->state().pendingSpanRederives, keys({{"ann", local}, {"bob", member}}));
    ASSERT_TRUE(model->state().spanRederiveTask);
    ASSERT_TRUE(pumpUntil([&] { return !model->state().spanRederiveTask; }));
    EXPECT_TRUE(model->state().pendingSpanRederives.empty());
    links.scheduleSubjectSpanRederive("bob", local);
    EXPECT_TRUE(model->state().spanRederiveTask) << "a request after a drain starts a new window";
}

TEST_F(LibraryViewModelSubjectWritesTest, AClipsSubjectsAndTheirDisplayOrderComeFromTheClipsOwnIndex) {
    addEntity(*own, "e-bob", "person", "Bob");
    addEntity(*own, "e-ann", "person", "Ann Lee");
    addAnchor(*own, "b1", "e-bob", member, "positive");
    ASSERT_TRUE(index::DatabaseEntities(*own).confirmSubjectPresence("e-ann", member, std::nullopt, std::nullopt));
    const auto subjects = model->subjectLinks().subjectsInClip(member);
    Names names;
    for (const auto& s : subjects) names.push_back(s.name.value_or("?"));
    EXPECT_EQ(names, (Names{"Bob", "Ann Lee"})) << "the anchored subject first";
    EXPECT_TRUE(model->subjectLinks().subjectsInClip(offline).empty());
    EXPECT_TRUE(model->subjectLinks().subjectsInClip(local).empty()) << "the member's links are not in the primary";
    EXPECT_EQ(model->subjectMarking().orderedSubjectDisplayNames(member, {"Ann Lee", "Bob"}), (Names{"Bob", "Ann Lee"}));
    EXPECT_EQ(model->subjectMarking().orderedSubjectDisplayNames(offline, {"Ann Lee", "Bob"}), (Names{"Ann Lee", "Bob"}));
}

} // namespace
} // namespace quillon::app
