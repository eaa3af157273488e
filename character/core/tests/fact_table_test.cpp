/*
 * Drives Character::RefreshFacts and checks what it writes: entries of the character's fact table
 * under 64-bit keys, alarm bits in statusFlags, and one entry of the shared world table. Stub
 * records, knowledge sets and characters supply the inputs, either inside a populated world or on
 * lone characters with a registered FrameState. A character's table is given one entry beforehand
 * where the refresh has to succeed, because it returns false for an empty table. The frame counter
 * moves before a new refresh, since some answers are kept for the length of a frame. Services,
 * team relations, the player and the registries are process-wide, so the tests put them back at
 * the end.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/armed_teams.h"
#include "engine/actors/armed_controller.h"
#include "engine/actors/blocked_state.h"
#include "engine/actors/state_component.h"
#include "engine/actors/step_driver.h"
#include "engine/animation/animation.h"
#include "engine/animation/rate_source.h"
#include "engine/core/services.h"
#include "engine/world/entity_targets.h"
#include "engine/world/tracked_entity.h"
#include "engine/world/world.h"
#include "events/global_facts.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"
#include "world/tests/world_fixture.h"
#include "world/world_entity_manager.h"

namespace {

// Publishes the base fixture's manager_ as the world entity manager service and clears the shared
// team relations on both sides of a test, so hostility set by one test cannot change the counts of
// the next.
class FactTableWorld : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        TeamRelations::Reset(TeamRelations::GetTable());
    }
    void TearDown() override {
        TeamRelations::Reset(TeamRelations::GetTable());
        // The service entry is cleared before the base fixture tears down, so the locator no
        // longer holds manager_ while the world is taken apart.
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
};

// The hostile-object fact sums what the world counts in each of teams 0 to 14 that the
// character regards as hostile: team 15 and the teams it does not are left out.
TEST_F(FactTableWorld, TheHostileObjectCountSumsTeamsZeroToFourteen) {
    Character* c = EnterAt(0.0f);
    c->team = 1;
    // The object counts are distinct powers of two, so the sum shows which teams were included.
    // Teams 0 and 14 give 1 + 2 = 3; letting in team 15 would give 7, and letting in the
    // non-hostile team 3 would give 11.
    const struct {
        uint8_t team;
        int32_t objects;
        bool hostile;
    } teams[] = {{0, 1, true}, {14, 2, true}, {15, 4, true}, {3, 8, false}};
    for (const auto& k : teams) {
        for (int32_t i = 0; i < k.objects; ++i) GiveSnapshot(EnterAt(1.0f), k.team, 1.0f);
        TeamRelations::SetHostile(TeamRelations::GetTable(), c->team, k.team, k.hostile);
    }
    Settle();
    SortedKeyInsertResult out;
    const uint64_t seed = 1;
    // The entry's key and value do not matter, only that the table is no longer empty: on an empty
    // table RefreshFacts returns false and leaves it empty.
    LockedKeyVector::InsertOrAssign(&c->factTable, &out, &seed, TypedValue::MakeInt(1));
    clock_->frameCounter = 41;
    ASSERT_TRUE(Character::RefreshFacts(c));
    const uint64_t key = 0x5b2afdcfd1fcbad3;
    TypedValue value;
    ASSERT_TRUE(LockedKeyVector::TryGetValue(&c->factTable, &key, &value));
    EXPECT_EQ(value.GetInt(), 3);
}

// The armed facts ask whether a live entity of the world carries an armed controller of the
// character's team that is switched on: arming bit 7 for one, bit 6 for the other. One walk a
// frame answers every character.
TEST_F(FactTableWorld, TheArmedFactsFollowTheTeamsSwitchedOnControllers) {
    Character* c = EnterAt(0.0f);
    c->team = 1;
    SortedKeyInsertResult out;
    const uint64_t seed = 1;
    LockedKeyVector::InsertOrAssign(&c->factTable, &out, &seed, TypedValue::MakeInt(1));
    // For team 1, the first controller is armed with bit 7 and switched on, the second has bit 6
    // but is switched off by flagByte 0x10, and the fourth has no arming bit. The third has bit 6
    // and is on, but belongs to team 2. So team 1 has A without B, and team 2 has B without A.
    ArmedController controllers[4];
    const struct {
        uint8_t team;
        uint8_t flagByte;
        uint8_t armingByte;
    } placed[] = {{1, 0x00, 0x80}, {1, 0x10, 0x40}, {2, 0x00, 0x40}, {1, 0x00, 0x00}};
    for (int32_t i = 0; i < 4; ++i) {
        controllers[i].team = placed[i].team;
        controllers[i].flagByte = placed[i].flagByte;
        controllers[i].armingByte = placed[i].armingByte;
        // The entity points at the array element itself, so later writes to controllers[i] change
        // what the next walk finds without entering anything again.
        EnterAt(1.0f)->attachedState = &controllers[i];
    }
    Settle();
    // The lookup is an expectation of its own, so a key that was not written fails with its hex
    // value instead of passing as false.
    const auto fact = [&](uint64_t key) {
        TypedValue value;
        EXPECT_TRUE(LockedKeyVector::TryGetValue(&c->factTable, &key, &value)) << std::hex << key;
        return value.GetBool();
    };
    // The third key holds the combined answer: true when A or B is true for the team.
    const uint64_t armedB = 0x3980bc06ab8b562b, armedA = 0x8ee42e1ddd2ecc92, either = 0xa0394cb1cc73d9b6;
    // The walk's answer outlives a test and is tied to the frame number. The hostile-object test
    // also refreshes at frame 41, so an answer left from there has to be dropped first.
    ForgetArmedControllerWalk();
    clock_->frameCounter = 41;
    ASSERT_TRUE(Character::RefreshFacts(c));
    EXPECT_TRUE(fact(armedA));
    EXPECT_FALSE(fact(armedB)) << "team 1's B controller is switched off, team 2's is another team's";
    EXPECT_TRUE(fact(either));
    EXPECT_TRUE(AnyTeamControllerArmedB(2));
    EXPECT_FALSE(AnyTeamControllerArmedA(2));

    // Within the frame the walk stands; the next frame sees the world as it is.
    controllers[1].flagByte = 0;
    // With controller 1 switched on and controller 0 disarmed, the world now holds B and not A for
    // team 1. The answer taken in frame 41 still says the reverse until the counter reaches 42.
    controllers[0].armingByte = 0;
    EXPECT_FALSE(AnyTeamControllerArmedB(1)) << "the frame's walk";
    clock_->frameCounter = 42;
    ASSERT_TRUE(Character::RefreshFacts(c));
    EXPECT_FALSE(fact(armedA));
    EXPECT_TRUE(fact(armedB));
    EXPECT_TRUE(fact(either));
    // An invalid or foreign attached state is no controller.
    controllers[1].armingByte = 0;
    GiveSnapshot(c, 1, 0.0f);
    // No team 1 controller has an arming bit left, and the one still armed is team 2's, so the
    // combined fact has to fall to false in the new frame.
    clock_->frameCounter = 43;
    ASSERT_TRUE(Character::RefreshFacts(c));
    EXPECT_FALSE(fact(either));
    EXPECT_EQ(ArmedController::Of(c), nullptr);
    EXPECT_EQ(ArmedController::Of(nullptr), nullptr);
    // Drops the answers computed from this world, so that a later test using the same frame number
    // walks its own entities.
    ForgetArmedControllerWalk();
}

// A primary record the test describes, in a container that holds only it.
class DescribedRecord : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    EntityHandle* GetSecondHandle(EntityHandle* out) const override {
        *out = second;
        return out;
    }
    float GetDistance() const override { return 7.5f; }
    bool TestReach() const override { return reach; }
    // One flag answers both states, so a test confirms a record in a single step and cannot set
    // state A apart from state B.
    bool HasStateB() const override { return confirmed; }
    bool HasStateA() const override { return confirmed; }
    GameTime* GetNewestStamp(GameTime* out) const override {
        *out = stamp;
        return out;
    }
    uint8_t* GetSubjectTeam(uint8_t* out) const override {
        *out = team;
        return out;
    }
    EntityHandle subject;
    EntityHandle second;
    bool confirmed = false;
    // kNeverTime marks a record without a stamp. A record left at this default does not latch the
    // allied alarm even when it is confirmed.
    GameTime stamp = kNeverTime;
    uint8_t team = 0;
    bool reach = true;
};

// Offers the same record through each route a reader can take: as the primary entry, by iteration
// and by query. The record is borrowed, so it has to outlive every refresh that uses this set.
class OneRecordKnowledge : public ActorKnowledge {
public:
    OneRecordKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    // With no record, Begin and End are both null and the range is empty.
    void Begin(Iterator* out) const override { *out = record; }
    void End(Iterator* out) const override { *out = nullptr; }
    void QueryRecords(PointerList64* out) const override {
        // The list is emptied first, so entries from an earlier query do not mix with the result,
        // and a null record gives an empty list rather than a null element.
        PointerList64::Clear(out);
        if (record != nullptr) PointerList64::Push(out, record);
    }
    KnowledgeEntryBase* record = nullptr;
};

// Lets a test choose the step driver, which may be null, and switch two state queries together
// through flagged.
class DrivenCharacter : public Character {
public:
    StepDriver* GetStepDriver() const override { return driver; }
    bool IsStateLocked() const override { return flagged; }
    bool IsStateFlagX() const override { return flagged; }
    StepDriver* driver = nullptr;
    bool flagged = false;
};

// A missing key is recorded as a failure and a default value is returned, so an expectation of
// false or 0 cannot pass merely because the fact was never written.
TypedValue Fact(Character* c, uint64_t key) {
    TypedValue value;
    EXPECT_TRUE(LockedKeyVector::TryGetValue(&c->factTable, &key, &value)) << std::hex << key;
    return value;
}

// For facts that are expected to be absent: unlike Fact, a missing key is an ordinary answer here
// and not a failure.
bool HasFact(Character* c, uint64_t key) {
    TypedValue value;
    return LockedKeyVector::TryGetValue(&c->factTable, &key, &value);
}

// The refresh reads the step driver, the probe bit, the rate source and the primary record: the
// record's facts stand only while there is one, the driver's read as off without one.
TEST(FactTable, TheRefreshWritesTheDriverProbeRateAndPrimaryRecordFacts) {
    // Construct builds the FrameState inside this raw, suitably aligned storage, so nothing
    // destroys it automatically. The test ends by unregistering it and then calling its destructor
    // by hand.
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* frame = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, frame, sizeof(FrameState));
    DrivenCharacter c;
    SortedKeyInsertResult out;
    const uint64_t seed = 1;
    LockedKeyVector::InsertOrAssign(&c.factTable, &out, &seed, TypedValue::MakeInt(1));

    c.scriptId = 0x5c1d;
    EntityClock clock{};
    // Game time counts seconds in units of 1 << 32. The clock stands at 1000 s and the alarm stamp
    // at 998 s, so the alarm fact has to read 2.0.
    clock.now = 1000 * (GameTime{1} << 32);
    c.clock = &clock;
    c.lastAlarmStamp = clock.now - (GameTime{2} << 32);
    // One slot was never stamped and the other is 10 seconds old. The fact is still true, so a
    // single recent stamp is enough.
    c.targetStamps[0] = kNeverTime;
    c.targetStamps[1] = clock.now - (GameTime{10} << 32);
    frame->frameCounter = 1;
    ASSERT_TRUE(Character::RefreshFacts(&c));
    EXPECT_EQ(Fact(&c, 0x2d19e518d40792b7).GetKey(), 0x5c1du);
    EXPECT_EQ(Fact(&c, 0xc4bcadba8e631b86).GetKey(), 0x5c1du);
    EXPECT_FLOAT_EQ(Fact(&c, 0xe8468e31ea3bcc14).GetFloat(), 2.0f) << "seconds since the last alarm";
    EXPECT_TRUE(Fact(&c, 0xe5979fca1eaa876b).GetBool()) << "the second target stamp is recent";
    EXPECT_FALSE(Fact(&c, 0x4f6973a66f509c00).GetBool()) << "no area";
    EXPECT_FLOAT_EQ(Fact(&c, 0x2281498aa0200e40).GetFloat(), 0.0f) << "standing still";
    EXPECT_FALSE(Fact(&c, 0x6e9cb3bbe83e104f).GetBool()) << "no driver";
    EXPECT_FLOAT_EQ(Fact(&c, 0xf406e12e5eb91e70).GetFloat(), 0.0f);
    EXPECT_FALSE(Fact(&c, 0x1c4b35d62c563f75).GetBool());
    // Absent is not the same as false here: without a rate source the key is not written at all,
    // while a source whose rate is 0 writes false, as the third refresh shows.
    EXPECT_FALSE(HasFact(&c, 0x22e17bd0a853d73e)) << "no rate source";
    EXPECT_FALSE(HasFact(&c, 0x1e62cec910e1f036)) << "no primary record";
    // The uint64_t{...} wrappers give the list one element type. Without them the literals above
    // the signed 64-bit range would be unsigned and the smaller one signed, and the list's type
    // could not be deduced.
    for (const uint64_t key :
         {uint64_t{0x8a218079bbfdffd8}, uint64_t{0x6a76f65b8ccc1f12}, uint64_t{0xb999d57bbeb67866}})
        EXPECT_FALSE(Fact(&c, key).GetBool()) << std::hex << key;

    // From here the parts missing in the first refresh are attached, and the same keys are read
    // again. The rate source keeps its default rate, which has to read as running.
    StepDriver driver;
    driver.engaged = 1;
    driver.load = 0.5f;
    c.driver = &driver;
    c.probeFlags = 0x01;
    c.flagged = true;
    c.targetNotifyFlags = 0x01;
    RateSource rate;
    SetRateSource(&c, &rate);
    // The two characters carry different script ids, 0x5b and 0x5c, so swapping the record's
    // subject and second handle would show up in the facts.
    Character subject, second;
    subject.scriptId = 0x5b;
    second.scriptId = 0x5c;
    DescribedRecord record;
    record.subject = subject.GetHandle();
    record.second = second.GetHandle();
    OneRecordKnowledge knowledge;
    knowledge.record = &record;
    c.knowledge = &knowledge;
    frame->frameCounter = 2;
    ASSERT_TRUE(Character::RefreshFacts(&c));
    EXPECT_TRUE(Fact(&c, 0x6e9cb3bbe83e104f).GetBool());
    EXPECT_FLOAT_EQ(Fact(&c, 0xf406e12e5eb91e70).GetFloat(), 0.5f);
    EXPECT_TRUE(Fact(&c, 0x1c4b35d62c563f75).GetBool());
    EXPECT_TRUE(Fact(&c, 0x22e17bd0a853d73e).GetBool());
    EXPECT_EQ(Fact(&c, 0x16f3e46051eee3e8).GetKey(), 0x5bu);
    EXPECT_EQ(Fact(&c, 0x3a9099ab23bad1a8).GetKey(), 0x5cu);
    EXPECT_FLOAT_EQ(Fact(&c, 0x1e62cec910e1f036).GetFloat(), 7.5f);
    EXPECT_TRUE(Fact(&c, 0x068542201616ec0c).GetBool());
    EXPECT_TRUE(HasFact(&c, 0x5d0e934572587a6d));
    for (const uint64_t key :
         {uint64_t{0x8a218079bbfdffd8}, uint64_t{0x6a76f65b8ccc1f12}, uint64_t{0xb999d57bbeb67866}})
        EXPECT_TRUE(Fact(&c, key).GetBool()) << std::hex << key;

    rate.rate = 0.0f;
    frame->frameCounter = 3;
    ASSERT_TRUE(Character::RefreshFacts(&c));
    EXPECT_FALSE(Fact(&c, 0x22e17bd0a853d73e).GetBool()) << "a stopped rate source";

    // c was declared before knowledge and rate and is therefore destroyed after them, so it has to
    // let go of both while they still exist.
    c.knowledge = nullptr;
    SetRateSource(&c, nullptr);
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    frame->~FrameState();
}

// A confirmed, stamped record of the local side's team latches the allied alarm, with its
// second bit while the knowledge set has flag 1; a record of the tracked target does not.
TEST(FactTable, AConfirmedRecordOfTheLocalSideLatchesTheAlliedAlarm) {
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* frame = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, frame, sizeof(FrameState));
    TeamRelations::Reset(TeamRelations::GetTable());
    TeamRelations::SetAllied(TeamRelations::GetTable(), 6, 2, true);  // team 6 sides with the local team
    Character subject;
    // The first row meets every condition and latches 0x40; the second adds flag 1 and gets 0x40 |
    // 0x80 = 0xc0. Each remaining row spoils one condition of the first: not confirmed, no stamp,
    // a team without the alliance, or the tracked target as subject.
    const struct {
        bool confirmed;
        bool stamped;
        uint8_t team;
        bool tracked;
        bool flag1;
        uint8_t latches;
    } cases[] = {{true, true, 6, false, false, 0x40},  {true, true, 6, false, true, 0xc0},
                 {false, true, 6, false, false, 0x00}, {true, false, 6, false, false, 0x00},
                 {true, true, 7, false, false, 0x00},  {true, true, 6, true, false, 0x00}};
    uint64_t n = 10;
    for (const auto& k : cases) {
        // A new character for each row keeps a bit latched by one case from showing up in the
        // next.
        Character c;
        SortedKeyInsertResult out;
        const uint64_t seed = 1;
        LockedKeyVector::InsertOrAssign(&c.factTable, &out, &seed, TypedValue::MakeInt(1));
        DescribedRecord record;
        record.subject = subject.GetHandle();
        record.confirmed = k.confirmed;
        record.stamp = k.stamped ? GameTime{5} << 32 : kNeverTime;
        record.team = k.team;
        OneRecordKnowledge knowledge;
        knowledge.record = &record;
        knowledge.Flags = k.flag1 ? ActorKnowledge::kFlagA : 0;
        c.knowledge = &knowledge;
        *GlobalTrackedEntityHandle() = k.tracked ? subject.GetHandle() : EntityHandle{};
        // The counter serves as both a fresh frame number and the case label: it starts at 10, so
        // the first row reports as case 11 and the last as case 16.
        frame->frameCounter = ++n;
        ASSERT_TRUE(Character::RefreshFacts(&c));
        // The mask keeps the two allied bits, because the same byte also holds the hostile alarm
        // in bits 0x30.
        EXPECT_EQ(c.statusFlags[13] & 0xc0, k.latches) << "case " << n;
        // The fact follows the alarm itself and does not depend on the second bit: 0x40 and 0xc0
        // both make it true.
        EXPECT_EQ(Fact(&c, 0x7341ace2745221a3).GetBool(), k.latches != 0) << "case " << n;
        // knowledge is declared after c and is destroyed first at the end of each pass, so the
        // pointer is cleared here.
        c.knowledge = nullptr;
    }
    *GlobalTrackedEntityHandle() = EntityHandle{};
    // Team relations are shared by the whole process, so the alliance between teams 6 and 2 must
    // not remain for later tests.
    TeamRelations::Reset(TeamRelations::GetTable());
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    frame->~FrameState();
}

// A confirmed, stamped record of the player latches the hostile alarm, with its second bit
// while the knowledge set has flag 1.
TEST(FactTable, AConfirmedRecordOfThePlayerLatchesTheHostileAlarm) {
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* frame = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, frame, sizeof(FrameState));
    Character player;
    SetPlayerCharacter(&player);
    // Here 0x10 is the alarm and 0x20 its second bit, so confirmed with flag 1 gives 0x30. The
    // last row sets flag 1 on an unconfirmed record and gets 0x00: the flag adds to an alarm but
    // does not raise one.
    const struct {
        bool confirmed;
        bool flag1;
        uint8_t latches;
    } cases[] = {{true, false, 0x10}, {true, true, 0x30}, {false, true, 0x00}};
    uint64_t n = 100;
    for (const auto& k : cases) {
        Character c;
        SortedKeyInsertResult out;
        const uint64_t seed = 1;
        LockedKeyVector::InsertOrAssign(&c.factTable, &out, &seed, TypedValue::MakeInt(1));
        DescribedRecord record;
        record.subject = player.GetHandle();
        record.confirmed = k.confirmed;
        record.stamp = GameTime{5} << 32;
        record.team = 7;  // no side of the local team
        OneRecordKnowledge knowledge;
        knowledge.record = &record;
        knowledge.Flags = k.flag1 ? ActorKnowledge::kFlagA : 0;
        c.knowledge = &knowledge;
        frame->frameCounter = ++n;
        ASSERT_TRUE(Character::RefreshFacts(&c));
        EXPECT_EQ(c.statusFlags[13] & 0x30, k.latches) << "case " << n;
        EXPECT_EQ(Fact(&c, 0x10e92f45c372c1a0).GetBool(), k.latches != 0) << "case " << n;
        // confirmed is what DescribedRecord answers for state A, so this fact matches it in every
        // row, whether or not flag 1 is set.
        EXPECT_EQ(Fact(&c, 0x44389227175c4565).GetBool(), k.confirmed) << "the player knowledge's state A";
        c.knowledge = nullptr;
    }
    // The player is a local object behind a global pointer, so the pointer is cleared before the
    // object goes out of scope.
    SetPlayerCharacter(nullptr);
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    frame->~FrameState();
}

// A frame clock for the refresh, registered while the fixture lives.
class FactFrames : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = FrameState::Construct(block_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
    }
    void TearDown() override {
        // Unregistering comes before the destructor call, so the locator never hands out a
        // destroyed FrameState.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        frame_->~FrameState();
    }
    // Refreshes in the next frame.
    bool Refresh(Character* c) {
        // The counter moves first, so two calls in a row never share a frame and nothing kept for
        // the previous frame can answer the second.
        ++frame_->frameCounter;
        return Character::RefreshFacts(c);
    }
    // Puts one entry into the character's table. Tests that expect Refresh to return true call
    // this first; the group test leaves it out on purpose.
    static void Seed(Character* c) {
        SortedKeyInsertResult out;
        const uint64_t seed = 1;
        LockedKeyVector::InsertOrAssign(&c->factTable, &out, &seed, TypedValue::MakeInt(1));
    }

    // Storage for the object frame_ points to. SetUp constructs it in place and TearDown destroys
    // it, so the array itself needs no cleanup.
    alignas(FrameState) unsigned char block_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
};

// The world learns that the group knows what a character's primary record is about: a member
// whose newest record about that subject passes its reach test sets the world's fact, even
// while the character's own table is empty. A member out of reach, or no world table, sets
// nothing.
TEST_F(FactFrames, AGroupMemberWhoReachesThePrimarySubjectSetsTheWorldsFact) {
    // Starts without registered tables, so that the first refresh really runs with no world table
    // to write to.
    GlobalFacts::Reset();
    ActorCoordinator coordinator;
    // The character reaches its group through this index, not through a pointer, and a negative
    // result would mean that the coordinator was not added.
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    Character c, member, subject;
    c.coordinatorIndex = index;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, c.GetHandle()));
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, member.GetHandle()));
    // The two records are separate objects that share only their subject, so the member's
    // knowledge has to be matched by the subject's handle.
    DescribedRecord primary, known;
    primary.subject = known.subject = subject.GetHandle();
    primary.reach = false;  // the character is a member too: only the other one reaches
    OneRecordKnowledge own, theirs;
    own.record = &primary;
    theirs.record = &known;
    c.knowledge = &own;
    member.knowledge = &theirs;
    const uint64_t fact = 0x5ec883f3b55f74bf;
    // A missing entry and a stored false both count as false, so this can be asked before the
    // table has any entry.
    const auto worldFact = [&] {
        TypedValue value;
        return LockedKeyVector::TryGetValue(GlobalFacts::WorldFacts(), &fact, &value) && value.GetBool();
    };

    known.reach = true;
    EXPECT_FALSE(Refresh(&c)) << "no table is registered yet";
    EXPECT_FALSE(worldFact());
    GlobalFacts::RegisterWorldFacts();
    EXPECT_EQ(GlobalFacts::Find(GlobalFacts::kWorldFactsName), GlobalFacts::WorldFacts());
    known.reach = false;
    EXPECT_FALSE(Refresh(&c));
    EXPECT_FALSE(worldFact()) << "the member's record is out of reach";
    known.reach = true;
    // The return value speaks only for the character's own table. It is false here although the
    // same call sets the world's fact, so the group check must not be skipped when that table is
    // empty.
    EXPECT_FALSE(Refresh(&c)) << "the character's own table stays empty";
    EXPECT_TRUE(worldFact());
    EXPECT_EQ(LockedKeyVector::Size(&c.factTable), 0u);

    // The knowledge sets are destroyed before the characters that point to them, and the registry
    // still holds the address of the local coordinator, so all of these links are cut first.
    c.knowledge = member.knowledge = nullptr;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    GlobalFacts::Reset();
}

// A character that reports the table's parts: its target, blocked state, hold component,
// state component and second animation graph.
class PartsCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    void* GetSpawnRecord() const override { return spawnRecord; }
    EngineObject* target = nullptr;
    void* spawnRecord = nullptr;
};

// The first refresh, on a bare character, pins down which facts get a default value and which are
// not written. The later ones attach the parts, then vary them one at a time.
TEST_F(FactFrames, TheTablesPartsNameTheirStateAndWithoutThemTheDefaultsStand) {
    PartsCharacter c;
    c.scriptId = 0x7a;
    Seed(&c);
    ASSERT_TRUE(Refresh(&c));
    EXPECT_EQ(Fact(&c, 0xa2032d71f130fec0).GetKey(), 0x1f6a59a2cea667b0u) << "no blocked state";
    EXPECT_EQ(Fact(&c, 0xf5837fc6048c54ed).GetKey(), 0u) << "no target";
    EXPECT_FALSE(Fact(&c, 0xc0429d8d2c9fe3b7).GetBool());
    EXPECT_FALSE(Fact(&c, 0x0a45d00d172ce87b).GetBool()) << "no hold component";
    EXPECT_FALSE(Fact(&c, 0xc19aa1a1e5aafde2).GetBool());
    EXPECT_FALSE(HasFact(&c, 0xe71ed87c512b495c)) << "no state component";
    EXPECT_FALSE(HasFact(&c, 0xf387a08275a38e60)) << "no second graph";
    EXPECT_EQ(Fact(&c, 0xa17ab6fe11f37fff).GetKey(), 0u) << "the character has no name";
    EXPECT_EQ(Fact(&c, 0x5285b457a8680272).GetKey(), 0u) << "no spawn record";
    EXPECT_FALSE(HasFact(&c, 0x8f01cb73ae66853c)) << "no effective name";
    // The spawn record is passed as an untyped pointer, and its first 64-bit word is what the fact
    // reports: 0x5eed, not the 7 after it.
    uint64_t spawnRecord[2] = {0x5eed, 7};
    c.spawnRecord = spawnRecord;

    // The script id's name is the name of the character that carries it; id 0 names nothing.
    c.nameHash = 0x4e41;
    BlockedState blocked;
    blocked.kind = 1;
    c.blockedState = &blocked;
    EngineObject target{0, 0x33, Vec4{}, 0, nullptr, Vec4{}};
    target.userSlots = 2;
    c.target = &target;
    c.targetNotifyFlags = 0x01;
    ASSERT_TRUE(Refresh(&c));
    EXPECT_EQ(Fact(&c, 0xa17ab6fe11f37fff).GetKey(), 0x4e41u);
    EXPECT_EQ(Fact(&c, 0x8f01cb73ae66853c).GetKey(), 0x4e41u) << "the effective name, once there is one";
    EXPECT_EQ(Fact(&c, 0x5285b457a8680272).GetKey(), 0x5eedu) << "the spawn record's id";
    c.scriptId = 0;
    ASSERT_TRUE(Refresh(&c));
    EXPECT_EQ(Fact(&c, 0xa17ab6fe11f37fff).GetKey(), 0u);
    // No refresh runs between this line and the next three checks, so they read the facts written
    // while the script id was 0. Those facts do not depend on the id.
    c.scriptId = 0x7a;
    EXPECT_EQ(Fact(&c, 0xa2032d71f130fec0).GetKey(), 0x1ba65229592c08d9u);
    EXPECT_EQ(Fact(&c, 0xf5837fc6048c54ed).GetKey(), 0x33u);
    EXPECT_TRUE(Fact(&c, 0xc0429d8d2c9fe3b7).GetBool()) << "a shared direct target the character was told of";
    // The shared-target fact needs the notice bit, a direct target and more than one user.
    const struct {
        uint8_t notify;
        uint8_t kind;
        uint8_t users;
    } notShared[] = {{0x00, 0, 2}, {0x01, 1, 2}, {0x01, 0, 1}};
    // The combination that passed above was notice 0x01, kind 0 and 2 users. Each row changes one
    // of the three, so each condition is shown to be needed by itself.
    for (const auto& k : notShared) {
        c.targetNotifyFlags = k.notify;
        target.kind = k.kind;
        target.userSlots = k.users;
        ASSERT_TRUE(Refresh(&c));
        EXPECT_FALSE(Fact(&c, 0xc0429d8d2c9fe3b7).GetBool())
            << int(k.notify) << " " << int(k.kind) << " " << int(k.users);
    }
    // Having a blocked state is not enough to change the name: kind 1 gave a different one, while
    // kind 2 gives the same name as no blocked state at all.
    blocked.kind = 2;
    ASSERT_TRUE(Refresh(&c));
    EXPECT_EQ(Fact(&c, 0xa2032d71f130fec0).GetKey(), 0x1f6a59a2cea667b0u) << "a block of another mode";
    // blocked, target and the spawn record array are declared after c and are destroyed before it,
    // so c drops its pointers to them here.
    c.blockedState = nullptr;
    c.target = nullptr;
    c.spawnRecord = nullptr;
}

// Changes the components in place between refreshes of one character, so each check also shows
// that the previous value was overwritten.
TEST_F(FactFrames, TheHoldStateAndGraphComponentsWriteWhatTheyReport) {
    Character c;
    Seed(&c);
    CharacterComponentTable table;
    c.componentTable = &table;
    ReactionComponent hold;
    StateComponent state;
    table.reactionComponent = &hold;
    table.stateComponent = &state;
    AnimationState current;
    current.id = 0x9a11;
    AnimationComponent animation{};
    animation.graphBPresent = 1;
    animation.graphBCurrent = &current;
    Entity::SetAnimationComponent(&c, &animation);

    // The second and third rows differ only in onBehalf: it turns the first fact off, while the
    // second fact follows engaged alone and stays true.
    const struct {
        uint8_t engaged;
        uint8_t onBehalf;
        bool query;
    } holds[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}};
    for (const auto& k : holds) {
        hold.engaged = k.engaged;
        hold.onBehalfOfOther = k.onBehalf;
        ASSERT_TRUE(Refresh(&c));
        EXPECT_EQ(Fact(&c, 0x0a45d00d172ce87b).GetBool(), k.query) << int(k.engaged) << int(k.onBehalf);
        EXPECT_EQ(Fact(&c, 0xc19aa1a1e5aafde2).GetBool(), k.engaged != 0);
    }
    // Held fast names one state; staged, its level; anything else the other name.
    const struct {
        uint8_t held;
        uint8_t staged;
        int32_t level;
        uint64_t name;
    } states[] = {{1, 1, 0, 0x3c0d17bad169557b}, {0, 1, 0, 0x5e76bbf62c1e0a30},
                  {0, 1, 1, 0x89b2a81960c55a4a}, {0, 1, 2, 0x0b4d8c10d825b055},
                  {0, 1, 3, 0x9e9b04c54923ae13}, {0, 1, -1, 0x9e9b04c54923ae13},
                  {0, 0, 1, 0x9e9b04c54923ae13}};
    // The first row sets held and staged together, and held wins. Levels 0, 1 and 2 each have a
    // name of their own; 3 and -1 lie outside that range and get the fallback name, as does level
    // 1 when staged is 0.
    for (const auto& k : states) {
        state.held = k.held;
        state.staged = k.staged;
        state.level = k.level;
        ASSERT_TRUE(Refresh(&c));
        EXPECT_EQ(Fact(&c, 0xe71ed87c512b495c).GetKey(), k.name)
            << int(k.held) << " " << int(k.staged) << " " << k.level;
    }
    EXPECT_EQ(Fact(&c, 0xf387a08275a38e60).GetKey(), 0x9a11u);
    // A graph without a current state leaves the last name.
    animation.graphBCurrent = nullptr;
    // The id changes along with the pointer, so a refresh that still read the old state would
    // write 0x9a12. Finding 0x9a11 shows that the entry was left alone, not written again.
    current.id = 0x9a12;
    ASSERT_TRUE(Refresh(&c));
    EXPECT_EQ(Fact(&c, 0xf387a08275a38e60).GetKey(), 0x9a11u);

    // The animation component and the table are locals declared after c, so both are detached
    // before they are destroyed.
    Entity::SetAnimationComponent(&c, nullptr);
    c.componentTable = nullptr;
}

}  // namespace
