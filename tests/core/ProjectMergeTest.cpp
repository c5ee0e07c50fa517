#include "core/projects/ClipProject.h"
#include "core/projects/FractionalOrder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>

using namespace quillon::core;
using Json = nlohmann::json;
using Field = ClipProject::ScalarField;

namespace {

ClipProject project(std::string name, double updated, std::optional<ClipProject::FieldClocks> clocks = {}) {
    ClipProject p(ClipProject::Init{.id = "p", .name = std::move(name), .updatedAt = unixTime(updated)});
    p.fieldClocks = std::move(clocks);
    return p;
}

ProjectMember member(std::string id, std::string key, double updated, bool deleted = false,
                     std::optional<std::string> note = {}) {
    return ProjectMember(id, std::nullopt, "/v/" + id, std::move(key), std::move(note), std::nullopt, deleted,
                         {}, unixTime(updated));
}

LogSelectorProfile palette(std::string name, std::optional<double> updated) {
    LogSelectorProfile::Init init;
    init.id = "pal";
    init.name = std::move(name);
    init.updatedAt = updated;
    return LogSelectorProfile(std::move(init));
}

} // namespace

// ---- the Part's cases ------------------------------------------------------------------------------

TEST(ProjectMerge, ScalarFieldsFollowTheirClocks) {
    // B's later name clock wins.
    auto r = ClipProject::merged(project("A", 300, ClipProject::FieldClocks{{"name", 100}}),
                                 project("B", 50, ClipProject::FieldClocks{{"name", 200}}));
    EXPECT_EQ(r.name, "B");
    EXPECT_EQ(r.fieldClocks->at("name"), 200);
    EXPECT_EQ(r.updatedAt, unixTime(300));

    // A without an entry counts its updatedAt (300) and beats B's entry 200; the entry becomes 300.
    r = ClipProject::merged(project("A", 300), project("B", 100, ClipProject::FieldClocks{{"name", 200}}));
    EXPECT_EQ(r.name, "A");
    EXPECT_EQ(r.fieldClocks->at("name"), 300);
    EXPECT_FALSE(r.fieldClocks->count("author"));

    // No entry on either side: the later updatedAt decides and no entry is made.
    auto a = project("n", 10), b = project("n", 20);
    a.author = "older";
    b.author = "newer";
    r = ClipProject::merged(a, b);
    EXPECT_EQ(r.author, "newer");
    EXPECT_EQ(r.fieldClocks, std::nullopt);

    // Equal clocks: the value comes from the record winner (here the later updatedAt), whatever the other
    // holds.
    a = project("fromA", 10, ClipProject::FieldClocks{{"name", 5}});
    b = project("fromB", 20, ClipProject::FieldClocks{{"name", 5}});
    EXPECT_EQ(ClipProject::merged(a, b).name, "fromB");
    EXPECT_EQ(ClipProject::merged(b, a).name, "fromB");
}

TEST(ProjectMerge, MergingWithItselfNormalises) {
    ClipProject p = project("n", 10, ClipProject::FieldClocks{{"bogus", 1}});
    p.members = {member("b", "b", 1), member("a", "a", 1), member("a", "a", 2, false, "newer")};
    const ClipProject r = ClipProject::merged(p, p);
    ASSERT_EQ(r.members.size(), 2u);
    EXPECT_EQ(r.members[0].id, "a");
    EXPECT_EQ(r.members[0].note, "newer");
    EXPECT_EQ(r.fieldClocks, std::nullopt);
    ClipProject q = project("n", 10, ClipProject::FieldClocks{});
    EXPECT_EQ(ClipProject::merged(q, q).fieldClocks, std::nullopt);
    EXPECT_EQ(ClipProject::merged(q, q), project("n", 10));
}

TEST(ProjectMerge, ProjectTombstoneAlwaysWins) {
    ClipProject old = project("n", 10), young = project("n", 20);
    old.deleted = true;
    EXPECT_TRUE(ClipProject::merged(old, young).deleted);
    EXPECT_TRUE(ClipProject::merged(young, old).deleted);
}

TEST(ProjectMerge, MemberRecordRule) {
    EXPECT_FALSE(ClipProject::mergedMember(member("m", "a", 10, true), member("m", "a", 20)).deleted);
    EXPECT_TRUE(ClipProject::mergedMember(member("m", "a", 10, true), member("m", "a", 10)).deleted);
    EXPECT_TRUE(ClipProject::mergedMember(member("m", "a", 10), member("m", "a", 10, true)).deleted);
    const auto x = member("m", "a", 10, false, "alpha"), y = member("m", "a", 10, false, "beta");
    EXPECT_EQ(ClipProject::mergedMember(x, y).note, "alpha");
    EXPECT_EQ(ClipProject::mergedMember(y, x).note, "alpha");
}

TEST(ProjectMerge, MergedMembersAreOrderedByKeyThenId) {
    const auto out = ClipProject::mergedMembers({member("z", "b", 1), member("y", "a", 1)},
                                                {member("x", "a", 1), member("w", "c", 1, true)});
    std::vector<std::string> ids;
    for (const auto& m : out)
        ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"x", "y", "z", "w"}));
}

TEST(ProjectMerge, Palettes) {
    const auto name = [](const std::optional<LogSelectorProfile>& p) {
        return p ? p->name : std::string("none");
    };
    EXPECT_EQ(name(ClipProject::mergedPalette(std::nullopt, palette("b", 1))), "b");
    EXPECT_EQ(name(ClipProject::mergedPalette(palette("a", 1), std::nullopt)), "a");
    EXPECT_EQ(name(ClipProject::mergedPalette(palette("a", 5), palette("b", 7))), "b");
    EXPECT_EQ(name(ClipProject::mergedPalette(palette("a", 7), palette("b", 5))), "a");
    // Absent against exactly 0: the second argument, so the order decides here.
    EXPECT_EQ(name(ClipProject::mergedPalette(palette("a", std::nullopt), palette("b", 0))), "b");
    EXPECT_EQ(name(ClipProject::mergedPalette(palette("b", 0), palette("a", std::nullopt))), "a");
    // Absent against a negative time: the one without a time.
    EXPECT_EQ(name(ClipProject::mergedPalette(palette("a", std::nullopt), palette("b", -1))), "a");
    EXPECT_EQ(name(ClipProject::mergedPalette(palette("b", -1), palette("a", std::nullopt))), "a");
    // Equal times: the smaller text, in either order.
    EXPECT_EQ(name(ClipProject::mergedPalette(palette("a", 3), palette("b", 3))),
              name(ClipProject::mergedPalette(palette("b", 3), palette("a", 3))));
    const ClipProject withPalette = [] {
        ClipProject p = project("n", 1);
        p.palette = palette("own", 1);
        return p;
    }();
    EXPECT_EQ(withPalette.resolvedPalette(palette("global", 1)).name, "own");
    EXPECT_EQ(project("n", 1).resolvedPalette(palette("global", 1)).name, "global");
}

TEST(ProjectMerge, SequenceAndSubjectLists) {
    EXPECT_EQ(ClipSequence::mergedLists(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(ClipSequence::mergedLists(std::nullopt, std::vector<ClipSequence>{}),
              std::vector<ClipSequence>{});
    EXPECT_EQ(ClipProject::mergedSubjectLists(std::nullopt, std::nullopt), std::nullopt);

    // The merged subject carries both sides' anchors, though its fields come from the newer version.
    const auto anchor = [](std::string id) {
        return ProjectSubjectAnchor(id, std::nullopt, 0, 0, 0, 0, 0, "positive", "", 0, {}, false,
                                    unixTime(1));
    };
    const ProjectSubject older("s", "person", "Old", "", {}, {}, {anchor("a2"), anchor("a1")}, false,
                               unixTime(1), unixTime(5));
    const ProjectSubject newer("s", "person", "New", "", {}, {}, {}, false, unixTime(3), unixTime(9));
    const ProjectSubject r = ProjectSubject::merged(older, newer);
    EXPECT_EQ(r.name, "New");
    ASSERT_EQ(r.anchors.size(), 2u);
    EXPECT_EQ(r.anchors[0].id, "a1");
    EXPECT_EQ(r.createdAt, unixTime(1));
    EXPECT_EQ(r.updatedAt, unixTime(9));

    const ClipSequence s1("q", "One", "draft", {}, false, unixTime(2), unixTime(4),
                          {SequenceItem("i1", {}, {}, "", {}, {}, "b", {}, false, {}, unixTime(1))});
    const ClipSequence s2("q", "Two", "confirmed", {}, true, unixTime(1), unixTime(3),
                          {SequenceItem("i2", {}, {}, "", {}, {}, "a", {}, false, {}, unixTime(1))});
    const ClipSequence m = ClipSequence::merged(s1, s2);
    EXPECT_EQ(m.name, "One");
    EXPECT_FALSE(m.deleted);
    EXPECT_EQ(m.createdAt, unixTime(1));
    ASSERT_EQ(m.items.size(), 2u);
    EXPECT_EQ(m.items[0].id, "i2");
}

TEST(ProjectMerge, StampedFieldClocks) {
    ClipProject before = project("old", 40, ClipProject::FieldClocks{{"brief", 50}, {"other", 7}});
    ClipProject after = before;
    after.name = "new";
    const auto clocks = ClipProject::stampedFieldClocks(before, after, unixTime(99));
    EXPECT_EQ(clocks.at("name"), 99);
    EXPECT_EQ(clocks.at("author"), 40);
    EXPECT_EQ(clocks.at("brief"), 50);
    EXPECT_EQ(clocks.at("other"), 7);
    EXPECT_EQ(clocks.size(), ClipProject::allScalarFields.size() + 1);
    for (Field f : ClipProject::allScalarFields)
        EXPECT_EQ(scalarFieldFromString(toString(f)), f);
    EXPECT_EQ(scalarFieldFromString("Name"), std::nullopt);
}

TEST(ProjectMerge, ScalarEqualThreshold) {
    ClipProject a = project("n", 1), b = project("n", 1);
    a.suggestedTierThreshold = std::numeric_limits<double>::quiet_NaN();
    b.suggestedTierThreshold = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ClipProject::scalarEqual(a, b, Field::suggestedTierThreshold));
    a.suggestedTierThreshold = 0.5;
    b.suggestedTierThreshold = 0.5;
    EXPECT_TRUE(ClipProject::scalarEqual(a, b, Field::suggestedTierThreshold));
}

// ---- property: random edit histories merge to one result in every order ----------------------------

namespace {

// Several copies of one project edited and synchronised at random. Every edit happens at its own time
// and stamps the clocks the way the editors do.
class History {
public:
    explicit History(std::uint64_t seed) : rng_(seed) {
        ClipProject base(ClipProject::Init{
            .id = "proj", .name = "base", .createdAt = unixTime(now()), .updatedAt = unixTime(now())});
        for (int i = 0; i < 3; ++i)
            base.members.push_back(newMember(base));
        replicas_.assign(3, base);
    }

    // Runs `steps` edits and syncs; keeps a snapshot every so often.
    void run(int steps) {
        for (int i = 0; i < steps; ++i) {
            const std::size_t r = pick(replicas_.size());
            if (roll(100) < 15) {
                const std::size_t s = pick(replicas_.size());
                replicas_[r] = ClipProject::merged(replicas_[r], replicas_[s]);
            } else {
                replicas_[r] = edit(replicas_[r]);
            }
            if (roll(100) < 4) snapshots_.push_back(replicas_[pick(replicas_.size())]);
        }
    }

    std::vector<ClipProject> versions() const {
        std::vector<ClipProject> out = replicas_;
        for (std::size_t i = 0; i < snapshots_.size() && out.size() < 5; ++i)
            out.push_back(snapshots_[i]);
        return out;
    }

private:
    double now() { return 1700000000.0 + static_cast<double>(++tick_) * 1.37; }
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    std::string label(const char* prefix) { return prefix + std::to_string(roll(4)); }

    ProjectMember newMember(const ClipProject& p) {
        const auto live = p.liveMembers();
        const UnixTime t = unixTime(now());
        const int n = ++ids_;
        return ProjectMember(
            "m" + std::to_string(n), "ck" + std::to_string(n), "/media/u/Card/c.mov",
            FractionalOrder::append(live.empty() ? std::nullopt
                                                 : std::optional<std::string_view>(live.back().orderKey)),
            std::nullopt, std::nullopt, false, t, t);
    }

    void editScalar(ClipProject& p) {
        switch (static_cast<Field>(roll(10))) {
        case Field::name:
            p.name = label("name");
            break;
        case Field::brief:
            p.brief = roll(3) == 0 ? std::nullopt
                                   : std::optional<ProjectBrief>(ProjectBrief{.aspect = label("16:")});
            break;
        case Field::author:
            p.author = roll(3) == 0 ? std::nullopt : std::optional<std::string>(label("a"));
            break;
        case Field::smartQuery:
            p.smartQuery = roll(3) == 0 ? std::nullopt : std::optional<std::string>(label("q"));
            break;
        case Field::smartScope:
            p.smartScope = label("/s");
            break;
        case Field::parentID:
            p.parentID = roll(2) ? std::nullopt : std::optional<std::string>(label("parent"));
            break;
        case Field::smartScopeWholeLibrary: {
            const int v = roll(3);
            p.smartScopeWholeLibrary = v == 0 ? std::nullopt : std::optional<bool>(v == 1);
            break;
        }
        case Field::preferredEngineFamily:
            p.preferredEngineFamily = label("engine");
            break;
        case Field::suggestedTierEnabled:
            p.suggestedTierEnabled = roll(2) == 1;
            break;
        case Field::suggestedTierThreshold:
            p.suggestedTierThreshold = 0.5 + 0.1 * roll(5);
            break;
        }
    }

    void editMembers(ClipProject& p, UnixTime t) {
        if (p.members.empty() || roll(4) == 0) {
            p.members.push_back(newMember(p));
            p.members.back().addedAt = p.members.back().updatedAt = t;
            return;
        }
        ProjectMember& m = p.members[pick(p.members.size())];
        switch (roll(3)) {
        case 0:
            m.note = label("note");
            break;
        case 1:
            m.deleted = !m.deleted;
            break;
        default: {
            const auto live = p.liveMembers();
            const std::size_t at = pick(live.size() + 1);
            const auto lower =
                at == 0 ? std::nullopt : std::optional<std::string_view>(live[at - 1].orderKey);
            const auto upper =
                at == live.size() ? std::nullopt : std::optional<std::string_view>(live[at].orderKey);
            m.orderKey = FractionalOrder::between(lower, upper);
        }
        }
        m.updatedAt = t;
    }

    void editSequences(ClipProject& p, UnixTime t) {
        if (!p.sequences) p.sequences.emplace();
        auto& seqs = *p.sequences;
        if (seqs.empty() || roll(4) == 0) {
            seqs.emplace_back("s" + std::to_string(++ids_), label("cut"), "draft", std::nullopt, false, t, t,
                              std::vector<SequenceItem>{});
            return;
        }
        ClipSequence& s = seqs[pick(seqs.size())];
        switch (roll(4)) {
        case 0:
            s.status = roll(2) ? "confirmed" : "draft";
            break;
        case 1:
            s.deleted = roll(5) == 0;
            break;
        case 2:
            s.items.emplace_back("it" + std::to_string(++ids_), std::nullopt, "ck", "/p", 0, 1000,
                                 FractionalOrder::append(s.items.empty() ? std::nullopt
                                                                         : std::optional<std::string_view>(
                                                                               s.items.back().orderKey)),
                                 std::nullopt, false, t, t);
            break;
        default:
            if (!s.items.empty()) {
                SequenceItem& item = s.items[pick(s.items.size())];
                item.deleted = !item.deleted;
                item.note = label("n");
                item.updatedAt = t;
            }
        }
        s.updatedAt = t;
    }

    void editSubjects(ClipProject& p, UnixTime t) {
        if (!p.subjects) p.subjects.emplace();
        auto& subjects = *p.subjects;
        if (subjects.empty() || roll(4) == 0) {
            subjects.emplace_back("sub" + std::to_string(++ids_), "person", label("who"), "", std::nullopt,
                                  std::vector<std::string>{}, std::vector<ProjectSubjectAnchor>{}, false, t,
                                  t);
            return;
        }
        ProjectSubject& s = subjects[pick(subjects.size())];
        if (roll(2) == 0 || s.anchors.empty()) {
            s.anchors.emplace_back("an" + std::to_string(++ids_), "ck", roll(1000), 0.25, 0.5, 0.125, 0.0625,
                                   roll(2) ? "positive" : "negative", "builtin.face-auto", 1,
                                   std::vector<float>{0.1f, 0.2f, 0.3f}, false, t);
        } else {
            ProjectSubjectAnchor& a = s.anchors[pick(s.anchors.size())];
            a.deleted = !a.deleted;
            a.updatedAt = t;
        }
        s.name = label("who");
        s.updatedAt = t;
    }

    ClipProject edit(const ClipProject& before) {
        ClipProject after = before;
        const UnixTime t = unixTime(now());
        const int what = roll(100);
        if (what < 35)
            editScalar(after);
        else if (what < 65)
            editMembers(after, t);
        else if (what < 80)
            editSequences(after, t);
        else if (what < 92)
            editSubjects(after, t);
        else if (what < 99)
            after.palette = palette(label("palette"), unixSeconds(t));
        else
            after.deleted = true;
        after.fieldClocks = ClipProject::stampedFieldClocks(before, after, t);
        after.updatedAt = t;
        return after;
    }

    std::mt19937_64 rng_;
    std::vector<ClipProject> replicas_;
    std::vector<ClipProject> snapshots_;
    std::uint64_t tick_ = 0;
    int ids_ = 0;
};

ClipProject foldMerge(const std::vector<ClipProject>& versions, const std::vector<std::size_t>& order) {
    ClipProject acc = versions[order[0]];
    for (std::size_t i = 1; i < order.size(); ++i)
        acc = ClipProject::merged(acc, versions[order[i]]);
    return acc;
}

} // namespace

TEST(ProjectMerge, RandomHistoriesMergeToOneResultInEveryOrder) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        History history(seed * 7919);
        history.run(160);
        const std::vector<ClipProject> versions = history.versions();
        ASSERT_GE(versions.size(), 3u);

        std::vector<std::size_t> order(versions.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const ClipProject reference = foldMerge(versions, order);
        const std::string referenceBytes = ClipProject::encode(reference);

        // Every order of a left fold.
        int orders = 0;
        do {
            const ClipProject r = foldMerge(versions, order);
            ASSERT_EQ(r, reference) << "order #" << orders;
            if (orders % 16 == 0) {
                ASSERT_EQ(ClipProject::encode(r), referenceBytes) << "order #" << orders;
            }
            ++orders;
        } while (std::next_permutation(order.begin(), order.end()));

        // Tree-shaped merges: pairs merged first, then the pairs.
        std::mt19937_64 rng(seed);
        for (int round = 0; round < 10; ++round) {
            std::vector<ClipProject> pool = versions;
            while (pool.size() > 1) {
                std::shuffle(pool.begin(), pool.end(), rng);
                ClipProject m = ClipProject::merged(pool[0], pool[1]);
                pool.erase(pool.begin(), pool.begin() + 2);
                pool.push_back(std::move(m));
            }
            ASSERT_EQ(pool[0], reference) << "round " << round;
        }

        // The merged result absorbs every version on either side, so a write of an older copy changes
        // nothing on disk.
        for (const ClipProject& v : versions) {
            ASSERT_EQ(ClipProject::merged(reference, v), reference);
            ASSERT_EQ(ClipProject::merged(v, reference), reference);
        }

        // Versions read back from their files merge to the same bytes.
        std::vector<ClipProject> decoded;
        for (const ClipProject& v : versions)
            decoded.push_back(*ClipProject::decode(ClipProject::encode(v)));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        ASSERT_EQ(ClipProject::encode(foldMerge(decoded, order)), referenceBytes);
    }
}
