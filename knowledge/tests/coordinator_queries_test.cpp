/*
 * Checks the questions a coordinator answers about its members, many of them by way of the
 * members' knowledge records. Record and ListKnowledge stand in for real entries and containers: a
 * test states facts in Known, and Member() turns them into records linked through Next, gives them
 * to a new character and adds it to the coordinator's member set. The queries then see what the
 * test wrote, with no tick in between. A member's first record is its primary one, and its last is
 * the secondary one once that is switched on. The tests of keyed entities, roles, groups and
 * modules set that state directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// The 1 becomes a GameTime before the shift; a plain int shifted by 32 would be undefined.
constexpr GameTime kUnit = GameTime{1} << 32;

// What a record says about a subject: its team, whether it is alerted (state B), whether it
// is in reach, how long ago it was known and its kind.
struct Known {
    // One test fills this struct by position, so the order of the fields matters: subject, team,
    // alerted, inReach, elapsed, kind. A field inserted among them would shift the values there.
    EntityHandle subject;
    uint8_t team = 0;
    bool alerted = false;
    bool inReach = false;
    GameTime elapsed = kUnit;
    int32_t kind = 0;
    uint64_t key = 0;
    GameTime duration = kNeverTime;
};

class Record : public KnowledgeEntryBase {
public:
    explicit Record(const Known& known) : known(known) {
        // Kind and Key are plain fields of the base, not virtual answers, so they are copied once
        // here. Changing `known` in a finished record would not reach them.
        Kind = known.kind;
        Key = known.key;
    }
    // Like the getters below, this writes through `out` and returns the same pointer, so a caller
    // can dereference the result at once. `out` must not be null.
    GameTime* GetDuration(GameTime* out) const override { return &(*out = known.duration); }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = known.subject); }
    uint8_t* GetSubjectTeam(uint8_t* out) const override { return &(*out = known.team); }
    bool HasStateB() const override { return known.alerted; }
    bool TestReach() const override { return known.inReach; }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = known.elapsed); }
    GameTime* GetNewestStamp(GameTime* out) const override { return &(*out = 0); }
    Known known;
};

// A knowledge container holding the given records in one list, the first its primary one.
class ListKnowledge : public ActorKnowledge {
public:
    ListKnowledge() : ActorKnowledge(0) {}
    // Takes ownership of the record. The links are all set again on each call, except that the
    // last record keeps the Next it was built with; that has to be null for a walk to meet End.
    void Add(Record* record) {
        records.emplace_back(record);
        for (size_t i = 0; i + 1 < records.size(); ++i) records[i]->Next = records[i + 1].get();
    }
    KnowledgeEntryBase* GetPrimaryEntry() const override {
        return records.empty() ? nullptr : records[0].get();
    }
    // The last record is the secondary one when asked for.
    KnowledgeEntryBase* GetSecondaryEntry() const override {
        return withSecondary && !records.empty() ? records.back().get() : nullptr;
    }
    // The active range equals the full one, so no record is filtered out. An empty list gives a
    // null Begin, equal to End, and a loop over it runs no round. These overrides hide the base's
    // other overloads of the same names, which the using lines below bring back.
    void BeginActive(Iterator* out) const override { Begin(out); }
    void EndActive(Iterator* out) const override { *out = nullptr; }
    void Begin(Iterator* out) const override { *out = records.empty() ? nullptr : records[0].get(); }
    void End(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::Begin;
    using ActorKnowledge::BeginActive;
    using ActorKnowledge::End;
    using ActorKnowledge::EndActive;

    std::vector<std::unique_ptr<Record>> records;
    bool withSecondary = false;
};

class CoordinatorQueriesTest : public ::testing::Test {
protected:
    // A member of the team, knowing what the records say; the character owns its knowledge.
    Character* Member(uint8_t team, std::vector<Known> known = {}) {
        members_.push_back(std::make_unique<Character>());
        Character* member = members_.back().get();
        member->team = team;
        // Without records the knowledge pointer stays as the Character was built, which gives the
        // queries a member they have to step over.
        if (!known.empty()) {
            auto* knowledge = new ListKnowledge;
            for (const Known& record : known) knowledge->Add(new Record(record));
            member->knowledge = knowledge;
        }
        // The set holds handles, while members_ keeps the characters alive at fixed addresses for
        // the whole test.
        MemberSet::Add(&coordinator_.members, member->GetHandle());
        return member;
    }

    static Known About(const WorldEntity* subject, uint8_t team = 0) {
        Known record;
        record.subject = subject->GetHandle();
        record.team = team;
        return record;
    }

    ScopedAssertThrow assertThrow_;
    ActorCoordinator coordinator_;
    std::vector<std::unique_ptr<Character>> members_;
    Character subject_;
};

TEST_F(CoordinatorQueriesTest, AMemberOfTheTeamWithAnAlertedEntryAboutTheSubjectTeamCounts) {
    Member(3);  // no knowledge at all
    Known calm = About(&subject_, 7);
    Member(3, {calm});
    // A yes takes one member that is on the asked team and also holds an alerted record about the
    // subject team. Here the team 3 member is calm; further down the alerted one is on team 4, and
    // no record is about team 8.
    EXPECT_FALSE(ActorCoordinator::TeamMemberHasEntry(&coordinator_, 3, 7)) << "not alerted";
    Known alerted = calm;
    alerted.alerted = true;
    Member(4, {alerted});
    EXPECT_FALSE(ActorCoordinator::TeamMemberHasEntry(&coordinator_, 3, 7)) << "a member of another team";
    EXPECT_TRUE(ActorCoordinator::TeamMemberHasEntry(&coordinator_, 4, 7));
    EXPECT_FALSE(ActorCoordinator::TeamMemberHasEntry(&coordinator_, 4, 8)) << "about another team";
    EXPECT_FALSE(ActorCoordinator::TeamMemberHasEntry(nullptr, 4, 7));
}

TEST_F(CoordinatorQueriesTest, AnEntryOfTheKindHeldByAMemberOfTheTeamCounts) {
    Member(3);
    Known kind5 = About(&subject_);
    kind5.kind = 5;
    Member(3, {kind5});
    // The arguments are the members' team and then the kind. The two calls after this change one
    // of them each, so both have to match in the same member.
    EXPECT_TRUE(ActorCoordinator::AnyMemberHasEntry(&coordinator_, 3, 5));
    EXPECT_FALSE(ActorCoordinator::AnyMemberHasEntry(&coordinator_, 3, 6));
    EXPECT_FALSE(ActorCoordinator::AnyMemberHasEntry(&coordinator_, 4, 5));
}

TEST_F(CoordinatorQueriesTest, KnowledgeAboutASubjectIsAskedOfEveryMember) {
    Character other;
    Member(3);
    Known far = About(&subject_);
    far.elapsed = 50 * kUnit;
    // The primary record here is about `other` and has the default age of 1 unit. The one about
    // the subject comes second, is 50 units old and is out of reach.
    Member(3, {About(&other), far});
    EXPECT_FALSE(ActorCoordinator::AnyMemberKnowsAbout(&coordinator_, &subject_)) << "out of reach";
    EXPECT_FALSE(ActorCoordinator::AnyMemberKnowsAbout(&coordinator_, nullptr));
    Known near = About(&subject_);
    near.inReach = true;
    near.elapsed = 20 * kUnit;
    Member(3, {near});
    EXPECT_TRUE(ActorCoordinator::AnyMemberKnowsAbout(&coordinator_, &subject_));

    // The least time since any member knew: of the subject, or (no subject) of the primaries.
    GameTime least = 0;
    // Two records are about the subject, 50 and 20 units old, and the smaller age is returned.
    EXPECT_EQ(*ActorCoordinator::MinElapsedSinceKnown(&coordinator_, &least, subject_.GetHandle()),
              20 * kUnit);
    // With an empty handle the primaries are compared: 1 unit for the record about `other` against
    // 20 for the near one. The 50 is second in its list and does not take part.
    EXPECT_EQ(*ActorCoordinator::MinElapsedSinceKnown(&coordinator_, &least, EntityHandle{}), kUnit);

    // The primaries: only the second member's is about the other entity.
    EXPECT_TRUE(ActorCoordinator::AnyMemberPrimaryAbout(&coordinator_, other.GetHandle()));
    // True through the third member. The second member also knows the subject, but not in its
    // primary record.
    EXPECT_TRUE(ActorCoordinator::AnyMemberPrimaryAbout(&coordinator_, subject_.GetHandle()));
    Character stranger;
    EXPECT_FALSE(ActorCoordinator::AnyMemberPrimaryAbout(&coordinator_, stranger.GetHandle()));
    EXPECT_EQ(*ActorCoordinator::MinRecordValueFor(&coordinator_, &least, subject_.GetHandle()), 20 * kUnit);
    // No record is about the stranger, so the minimum has nothing to take and comes back as
    // kFarFuture.
    EXPECT_EQ(*ActorCoordinator::MinRecordValueFor(&coordinator_, &least, stranger.GetHandle()), kFarFuture);
}

TEST_F(CoordinatorQueriesTest, KeyedEntitiesAreFoundByTheKeyTheyWereSetUnder) {
    // Key 0 is refused on setting and finds nothing on lookup, so it cannot name an entity.
    EXPECT_FALSE(ActorCoordinator::SetKeyedEntity(&coordinator_, 0, subject_.GetHandle()));
    EXPECT_TRUE(ActorCoordinator::SetKeyedEntity(&coordinator_, 0x11, subject_.GetHandle()));
    EXPECT_EQ(ActorCoordinator::FindKeyedEntity(&coordinator_, 0x11), subject_.GetHandle());
    EXPECT_FALSE(ActorCoordinator::FindKeyedEntity(&coordinator_, 0x12).IsSet());
    EXPECT_FALSE(ActorCoordinator::FindKeyedEntity(&coordinator_, 0).IsSet());
    Character other;
    // Setting a key again replaces its entity and takes no second place. The loop below depends on
    // that: with 0x11 in one place, exactly kKeyedCapacity - 1 new keys still fit.
    EXPECT_TRUE(ActorCoordinator::SetKeyedEntity(&coordinator_, 0x11, other.GetHandle()));
    EXPECT_EQ(ActorCoordinator::FindKeyedEntity(&coordinator_, 0x11), other.GetHandle());
    for (uint64_t key = 0x20; key < 0x20 + ActorCoordinator::kKeyedCapacity - 1; ++key)
        ASSERT_TRUE(ActorCoordinator::SetKeyedEntity(&coordinator_, key, other.GetHandle())) << key;
    // 0x99 has to be a new key for this to fail for lack of room. It lies outside the loop's keys
    // while the capacity is at most 122.
    EXPECT_FALSE(ActorCoordinator::SetKeyedEntity(&coordinator_, 0x99, other.GetHandle())) << "full";
}

TEST_F(CoordinatorQueriesTest, OnlyTheLowestAcceptRankAmongMembersIsAccepted) {
    Character* first = Member(3);
    Character* second = Member(3);
    Character* outsider = Member(3);
    CoordinatorRoles& roles = coordinator_.roles;
    // Both hold the accept role: each is its holder number 1 and 2.
    roles.holdings[roles.count++] = {ActorCoordinator::kAcceptKey, first->GetHandle(), 0};
    // Added after the first, so its rank is 2. Holding the role is not enough: rank 1 is accepted,
    // rank 2 is not, and a member without the role has no rank to compare.
    roles.holdings[roles.count++] = {ActorCoordinator::kAcceptKey, second->GetHandle(), 0};
    EXPECT_TRUE(ActorCoordinator::AcceptsMember(&coordinator_, first));
    EXPECT_FALSE(ActorCoordinator::AcceptsMember(&coordinator_, second));
    EXPECT_FALSE(ActorCoordinator::AcceptsMember(&coordinator_, outsider)) << "holds no accept role";
    EXPECT_FALSE(ActorCoordinator::AcceptsMember(nullptr, first));
}

TEST_F(CoordinatorQueriesTest, EngageableRecordsAreValidRecordsOfAHostileTeamAndOfTheirKinds) {
    coordinator_.team = 3;
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 5, true);
    struct Case {
        uint8_t team;
        int32_t kind;
        bool engageable;
    };
    // Team 5 is hostile to the coordinator's team 3, and of its kinds 2, 3, 4 and 7 pass while 1
    // and 5 do not. The last case has the good kind 2 but team 6, which was not made hostile, so
    // the kind alone does not decide.
    for (const Case c : {Case{5, 2, true}, Case{5, 3, true}, Case{5, 4, true}, Case{5, 7, true},
                         Case{5, 1, false}, Case{5, 5, false}, Case{6, 2, false}}) {
        const Record record(Known{subject_.GetHandle(), c.team, false, false, kUnit, c.kind});
        // The team is converted to int for the message because a uint8_t would be printed as a
        // character.
        EXPECT_EQ(ActorCoordinator::IsEngageableRecord(&coordinator_, &record), c.engageable)
            << int(c.team) << " kind " << c.kind;
    }
    const Record record(Known{subject_.GetHandle(), 5, false, false, kUnit, 2});
    EXPECT_FALSE(ActorCoordinator::IsEngageableRecord(nullptr, &record));
    EXPECT_FALSE(ActorCoordinator::IsEngageableRecord(&coordinator_, nullptr));
    // The table is shared and this fixture does not reset it, so the relation is taken back here.
    // The checks above are EXPECTs, which do not return early and so cannot skip this line.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 5, false);
}

TEST_F(CoordinatorQueriesTest, AScanNeedsACoordinatorAndACharacter) {
    EXPECT_FALSE(ActorCoordinator::ScanWorldFor(nullptr, &subject_));
    EXPECT_FALSE(ActorCoordinator::ScanWorldFor(&coordinator_, nullptr));
}

TEST_F(CoordinatorQueriesTest, AMembersGroupIsTheOneItJoined) {
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    // The registry is shared between tests. It is started and emptied first so that groups left
    // from elsewhere cannot affect the join, and it is emptied again at the end.
    CoordinatorRegistry::Start(registry, CoordinatorRegistry::kStartCount);
    CoordinatorRegistry::Clear(registry);
    EXPECT_EQ(CoordinatorQueries::MembersOf(nullptr), nullptr);
    EXPECT_EQ(CoordinatorQueries::MembersOf(&subject_), nullptr) << "in no group";
    Character::JoinCoordinator(&subject_);
    ASSERT_GE(subject_.coordinatorIndex, 0);
    // The result must be the very member set inside the joined slot, not a copy, so addresses are
    // compared. The fixture's own coordinator_ plays no part in this test.
    EXPECT_EQ(CoordinatorQueries::MembersOf(&subject_), &registry->slots[subject_.coordinatorIndex]->members);
    Character::LeaveCoordinator(&subject_);
    CoordinatorRegistry::Clear(registry);
}

TEST_F(CoordinatorQueriesTest, AGroupRunsTheWatchedModuleWhenAnyMemberHasItActive) {
    BehaviourModule watched;
    watched.nameId = ActorCoordinator::kWatchedModuleId;
    BehaviourModule other;
    other.nameId = 0x1;
    Member(3);
    Character* a = Member(3);
    a->activeModule = &other;
    // One member has no active module and one runs a module with another id, so having a module
    // active is not enough.
    EXPECT_FALSE(ActorCoordinator::AnyMemberRunsModule(&coordinator_));
    Character* b = Member(3);
    b->activeModule = &watched;
    EXPECT_TRUE(ActorCoordinator::AnyMemberRunsModule(&coordinator_));
    // The modules are locals of this test while the members live until the fixture is destroyed,
    // so the pointers are cleared before the modules go.
    a->activeModule = nullptr;
    b->activeModule = nullptr;
}

// A member that is idle and not held back by a link.
class IdleCharacter : public Character {
public:
    bool IsIdleState() const override { return true; }
};

TEST_F(CoordinatorQueriesTest, MembersAreCountedByTheKeyOfTheirPrimaryRecord) {
    Known keyed = About(&subject_);
    keyed.key = 0x44;
    Member(3);
    Member(3, {keyed});
    Known otherKey = keyed;
    otherKey.key = 0x45;
    Member(3, {otherKey});
    EXPECT_EQ(ActorCoordinator::CountWithKey(&coordinator_, 0x44), 1);
    // The first member has no knowledge and so no primary record. It must not be counted as a
    // member with key 0.
    EXPECT_EQ(ActorCoordinator::CountWithKey(&coordinator_, 0), 0) << "no primary record is no key";

    // Member() makes plain Characters, so this one is set up by hand. It takes over the knowledge,
    // and its key 0x44 is shared with a member that is not idle.
    IdleCharacter idle;
    auto* knowledge = new ListKnowledge;
    knowledge->Add(new Record(keyed));
    idle.knowledge = knowledge;
    MemberSet::Add(&coordinator_.members, idle.GetHandle());
    EXPECT_TRUE(ActorCoordinator::AnyOtherReadyMemberWithKey(&coordinator_, 0x44, EntityHandle{}));
    // The handle passed last is left out of the search. With the idle member excluded, the other
    // holder of 0x44 remains but is not ready.
    EXPECT_FALSE(ActorCoordinator::AnyOtherReadyMemberWithKey(&coordinator_, 0x44, idle.GetHandle()));
    EXPECT_FALSE(ActorCoordinator::AnyOtherReadyMemberWithKey(&coordinator_, 0x45, EntityHandle{}))
        << "the member with that key is not idle";
    // `idle` is destroyed before the fixture's coordinator, so its handle is taken out of the set
    // first.
    MemberSet::Remove(&coordinator_.members, idle.GetHandle());
}

TEST_F(CoordinatorQueriesTest, TwoMembersShareASecondarySubjectAtCloseDurations) {
    Known seen = About(&subject_);
    seen.duration = 10 * kUnit;
    Character* character = Member(3, {seen});
    Known alike = seen;
    alike.duration = 10 * kUnit;
    Character* mate = Member(3, {alike});
    EXPECT_FALSE(ActorCoordinator::SameSecondarySubject(&coordinator_, character, mate)) << "no secondaries";
    // Each of the two has a single record, which becomes the secondary one as well as the primary.
    // The cast is valid because Member() installs a ListKnowledge whenever it is given records.
    static_cast<ListKnowledge*>(character->knowledge)->withSecondary = true;
    EXPECT_FALSE(ActorCoordinator::SameSecondarySubject(&coordinator_, character, mate))
        << "the mate has none";
    static_cast<ListKnowledge*>(mate->knowledge)->withSecondary = true;
    // Both secondaries are now about subject_ with a duration of 10 units, a difference of 0.
    EXPECT_TRUE(ActorCoordinator::SameSecondarySubject(&coordinator_, character, mate));
    EXPECT_TRUE(ActorCoordinator::SameSecondarySubject(&coordinator_, character, character));

    // No member shares the subject of a character without a secondary record.
    Character* lone = Member(3);
    // Starts out set to a real member, so the check can tell that the call wrote an empty handle
    // and did not merely leave `picked` alone.
    EntityHandle picked = mate->GetHandle();
    ActorCoordinator::PickMemberForRole(&coordinator_, &picked, lone, 0x1, 0);
    EXPECT_FALSE(picked.IsSet());
}

}  // namespace
