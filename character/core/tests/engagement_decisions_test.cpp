/*
 * Exercises the decisions by which a character engages its tracked target or holds back, and the
 * helpers and time stamps that feed them. The two gates, ShouldEngageTrackedTarget and
 * ShouldHoldEngagement, run through ordered steps, so the fixtures start from a state that passes
 * the early ones and the cases change one input at a time. Subclasses of Character and of the
 * knowledge types override virtual queries to return plain fields, which puts those answers under
 * the test's control. Time limits are tested on both sides of the boundary, one tick apart. Team
 * relations, the engage switch, registered names and sphere volumes are shared beyond a single
 * test, so the tests that change them also put them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "components/character_component12.h"
#include "engine/actors/component_table.h"
#include "engine/actors/held_item.h"
#include "engine/data/named_ref.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/item_definitions.h"
#include "engine/interaction/item_users.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/events/event_post.h"
#include "navigation/inventory.h"
#include "options/sphere_volumes.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

// GameTime counts whole units in its upper 32 bits, so adding 1 is the smallest possible step. A
// stamp of now - 150 units + 1 is therefore just inside the window, and now - 150 units is just
// outside it.
constexpr GameTime kUnits150 = GameTime{150} << 32;

class Engager : public Character {
public:
    bool IsEngaged() const override { return engaged; }
    bool IsAlerted() const override { return alerted; }
    bool engaged = true;
    bool alerted = true;
};

// A character in a coordinator of two, engaged and alerted, with status flag 3 set: past the
// early steps, the gates reach their timing tests.
class EngagementGates : public ::testing::Test {
protected:
    // The character reaches its coordinator through registryEntry and the post's owner. The member
    // count is written directly, without any handles, which is enough for gates that only ask
    // whether the character is alone.
    void SetUp() override {
        post_.owner = &coordinator_;
        coordinator_.members.count = 2;
        c_.registryEntry = &post_;
        Character::SetStatusFlag3(&c_, true);
    }
    // Cuts the link to the post before the fixture's members are destroyed.
    void TearDown() override { c_.registryEntry = nullptr; }
    // Replaces the whole byte, so bits from an earlier call do not linger. In these tests 0x02 is
    // the engagement override, 0x08 says that a reaction override is present, and 0x10 is that
    // override's answer.
    void SetBusy(uint8_t bits) { Character::BusyFlags(&c_) = bits; }

    ActorCoordinator coordinator_;
    EventPost post_;
    Engager c_;
};

TEST_F(EngagementGates, AVolumeContactHoldsBackEvenWithTheReactionOverride) {
    SetBusy(0x08 | 0x10);  // the reaction override, saying engage
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_));
    const GameTime now = NowOf(&c_);
    c_.volumeContactStamp = now - kUnits150 + 1;
    EXPECT_FALSE(Character::ShouldEngageTrackedTarget(&c_)) << "a tick within 150 units";
    EXPECT_TRUE(Character::ShouldHoldEngagement(&c_));
    c_.volumeContactStamp = now - kUnits150;
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_)) << "150 units have passed";
}

// Runs both gates over the same inputs. In this table they are exact opposites, but that is no
// general rule: ACharacterAloneAndNearEngages has a case where both return false.
TEST_F(EngagementGates, TheDecidingStepsOfTheEngageGateInTheirOrder) {
    struct Case {
        const char* name;
        uint8_t busy;
        bool coordinated;
        bool engaged;
        bool status3;
        bool engage;
        bool hold;
    };
    // Pairs of rows show the order of the steps. With 0x18 the character engages although status
    // flag 3 is clear, so the override is read before the flag; with 0x00 the clear flag holds it
    // back. A missing coordinator entry holds even a character that is not engaged, so that step
    // comes before the one that lets such a character engage.
    const std::vector<Case> cases = {
        {"the engagement override", 0x02, true, true, true, false, true},
        {"no coordinator entry", 0x00, false, true, true, false, true},
        {"no coordinator entry, not engaged", 0x00, false, false, true, false, true},
        {"the reaction override says no", 0x08, true, true, true, false, true},
        {"the override answers before status flag 3", 0x18, true, true, false, true, false},
        {"status flag 3 clear", 0x00, true, true, false, false, true},
        {"not engaged", 0x00, true, false, true, true, false},
        {"not engaged, status flag 3 clear", 0x00, true, false, false, false, true},
    };
    for (const Case& k : cases) {
        SetBusy(k.busy);
        c_.registryEntry = k.coordinated ? &post_ : nullptr;
        c_.engaged = k.engaged;
        Character::SetStatusFlag3(&c_, k.status3);
        EXPECT_EQ(Character::ShouldEngageTrackedTarget(&c_), k.engage) << k.name;
        EXPECT_EQ(Character::ShouldHoldEngagement(&c_), k.hold) << k.name;
    }
    // The engage switch makes a character not engaged engage before the override is read.
    SetBusy(0x08);
    // Status flag 3 is still clear from the last row, and 0x08 without 0x10 answers no, so the
    // engagement expected below can only come from the switch.
    c_.registryEntry = &post_;
    c_.engaged = false;
    g_engageSwitch = 1;
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_));
    // The switch is a global, so it has to be back at zero before another test reads a gate.
    g_engageSwitch = 0;
}

// A tracked character, a record about it and a second member: what the late steps read.
class Holding : public Character {
public:
    void* GetHeldItem() const override { return held; }
    HeldItem* held = nullptr;
};

class Shielded : public Holding {
public:
    bool IsOfShieldedClass() const override { return true; }
};

// Always valid, so that only known and seen vary between cases.
class Record : public KnowledgeEntryBase {
public:
    bool IsValid() const override { return true; }
    bool IsKnown() const override { return known; }
    bool IsSeenRecently() const override { return seen; }
    bool known = false;
    bool seen = false;
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// Replaces the carrier, veto and class queries with fields. The wide and narrow carrier answers
// are kept apart so that a test can tell which of them a gate asks for. The real carrier test is
// covered by FacedByHostileCarrier below.
class Tracker : public Engager {
public:
    bool IsOfWatchedClass() const override { return watched; }
    bool IsOfFacingClass() const override { return facing; }
    bool IsFacedByHostileCarrier(bool wide) const override { return wide ? facedWide : facedNarrow; }
    bool IsVetoedByLink() const override { return vetoed; }
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    GameTime GetMovementChangeStamp() const override { return movementChange; }
    bool watched = false;
    bool facing = false;
    bool facedWide = false;
    bool facedNarrow = false;
    bool vetoed = false;
    WorldEntity* tracked = nullptr;
    GameTime movementChange = kNeverTime;
};

// Engaged, alerted, holding the engage role, with another member beside the tracked
// character and the target within 3: every late step lets the character engage.
class LateEngagementSteps : public ::testing::Test {
protected:
    void SetUp() override {
        post_.owner = &coordinator_;
        c_.registryEntry = &post_;
        Character::SetStatusFlag3(&c_, true);
        // Real handles are needed here, unlike in EngagementGates, because the member test
        // resolves the members and measures their distance to the target.
        ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c_.GetHandle()));
        ASSERT_TRUE(MemberSet::Add(&coordinator_.members, mate_.GetHandle()));
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &c_, kEngageRole, 0));
        tracked_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 0.0f};
        // The mate stands exactly 6 from the target, the largest distance that still counts.
        mate_.transform.position = Vec4{10.0f, 0.0f, 6.0f, 0.0f};
        c_.tracked = &tracked_;
        // The gate reads this stored distance rather than working it out: the character itself
        // stays at the origin, 10 away from the target, yet counts as within 3.
        c_.targetDistance = 3.0f;
        // Bit 0x10 marks the item as one that engages when used; clearing it is one of the cases
        // below. The item must also be in the hands of somebody other than the character, here the
        // mate.
        engaging_.flags = 0x10;
        item_.definition = &engaging_;
        item_.holder = mate_.GetHandle();
        tracked_.held = &item_;
        knowledge_ = new PrimaryKnowledge;
        knowledge_->primary = &record_;
        c_.knowledge = knowledge_;
    }
    void TearDown() override { c_.registryEntry = nullptr; }

public:
    // These members are public because the case functions reach them through a LateEngagementSteps
    // pointer, which protected access from a derived test class would not allow.
    static constexpr uint64_t kEngageRole = 0x4f8b891466d52a93;
    ActorCoordinator coordinator_;
    EventPost post_;
    HeldItemDefinition engaging_{};
    HeldItem item_{};
    Tracker c_;
    Character mate_;
    Shielded tracked_;
    Record record_;
    PrimaryKnowledge* knowledge_ = nullptr;
};

TEST_F(LateEngagementSteps, EachLateStepCanHoldTheCharacterBack) {
    // Every case is read against this baseline. If the unchanged fixture did not engage, a case
    // expecting false would prove nothing, so the test stops here.
    ASSERT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    const GameTime now = NowOf(&c_);
    const GameTime unit = GameTime{1} << 32;
    struct Case {
        const char* name;
        // A plain function pointer, so the case functions cannot capture anything; the fixture,
        // the current time and the length of one unit are passed in instead.
        void (*apply)(LateEngagementSteps*, GameTime now, GameTime unit);
        bool engage;
    };
    const std::vector<Case> cases = {
        {"faced by a hostile carrier",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->c_.facing = t->c_.facedWide = true; }, false},
        {"faced, but not of the facing class",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->c_.facedWide = true; }, true},
        {"faced only in the narrow test",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->c_.facing = t->c_.facedNarrow = true; }, true},
        {"a tick within 5 units of the busy end",
         [](LateEngagementSteps* t, GameTime n, GameTime u) { t->c_.busyEndStamp = n - 5 * u + 1; }, false},
        {"5 units after the busy end",
         [](LateEngagementSteps* t, GameTime n, GameTime u) { t->c_.busyEndStamp = n - 5 * u; }, true},
        {"without the engage role",
         [](LateEngagementSteps* t, GameTime, GameTime) {
             // The role is taken again after every case, at the end of the loop, which undoes
             // this.
             ActorCoordinator::DropRole(&t->coordinator_, &t->c_, kEngageRole);
         },
         false},
        {"nothing tracked", [](LateEngagementSteps* t, GameTime, GameTime) { t->c_.tracked = nullptr; },
         false},
        {"vetoed by a link while the target is seen",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->c_.vetoed = t->record_.seen = true; }, false},
        {"vetoed, the target not seen lately",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->c_.vetoed = true; }, true},
        {"seen, not vetoed", [](LateEngagementSteps* t, GameTime, GameTime) { t->record_.seen = true; },
         true},
        {"the mate beyond 6 of the target",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->mate_.transform.position.z = 6.01f; }, false},
        {"only the character itself near the target",
         [](LateEngagementSteps* t, GameTime, GameTime) {
             // Moves the mate out of range, 7 from the target, and puts the character right on top
             // of it. The gate must still hold, which shows that the character does not count as
             // its own companion.
             t->mate_.transform.position.z = 7.0f;
             t->c_.transform.position = t->tracked_.transform.position;
         },
         false},
        {"the target beyond 3",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->c_.targetDistance = 3.01f; }, false},
        {"the target's item in the character's own hands",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->item_.holder = t->c_.GetHandle(); }, false},
        {"the target's item held by nobody",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->item_.holder = EntityHandle{}; }, false},
        {"the target's item does not engage when used",
         [](LateEngagementSteps* t, GameTime, GameTime) { t->engaging_.flags = 0; }, false},
        {"a partner within 3 units skips the member test",
         [](LateEngagementSteps* t, GameTime n, GameTime u) {
             // The mate at 7 would fail the member test, so engaging here shows that a partner
             // stamp less than 3 units old passes over that test. The next case uses the same mate
             // with a stamp exactly 3 units old and is held back.
             t->c_.partnerStamp = n - 3 * u + 1;
             t->mate_.transform.position.z = 7.0f;
         },
         true},
        {"a partner 3 units ago no longer counts",
         [](LateEngagementSteps* t, GameTime n, GameTime u) {
             t->c_.partnerStamp = n - 3 * u;
             t->mate_.transform.position.z = 7.0f;
         },
         false},
        {"not alerted engages before the timing",
         [](LateEngagementSteps* t, GameTime n, GameTime) {
             // The fresh busy end and the missing target would each hold an alerted character
             // back, so engaging shows that the alert step is decided before both.
             t->c_.alerted = false;
             t->c_.busyEndStamp = n;
             t->c_.tracked = nullptr;
         },
         true},
    };
    for (const Case& k : cases) {
        k.apply(this, now, unit);
        EXPECT_EQ(Character::ShouldEngageTrackedTarget(&c_), k.engage) << k.name;
        // Undo the case's changes.
        c_.facing = c_.facedWide = c_.facedNarrow = c_.vetoed = false;
        // A new case that changes any other field needs its reset among these lines, or the change
        // carries over into the cases after it.
        c_.alerted = true;
        c_.busyEndStamp = c_.partnerStamp = kNeverTime;
        c_.tracked = &tracked_;
        c_.targetDistance = 3.0f;
        c_.transform.position = Vec4{};
        mate_.transform.position = Vec4{10.0f, 0.0f, 6.0f, 0.0f};
        record_.seen = false;
        item_.holder = mate_.GetHandle();
        engaging_.flags = 0x10;
        ActorCoordinator::TakeRole(&coordinator_, &c_, kEngageRole, 0);
    }
}

// The member test resolves each member it passes on its way to one near the target, and so
// marks it touched; a member far off is passed and marked all the same.
TEST_F(LateEngagementSteps, TheMemberTestTouchesTheMembersItWalks) {
    Character farOff;
    farOff.transform.position = Vec4{90.0f, 0.0f, 0.0f, 0.0f};
    // The mate is taken out and added again behind the far member, so that the walk has to pass
    // the far one before it finds somebody near the target.
    MemberSet::Remove(&coordinator_.members, mate_.GetHandle());
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, farOff.GetHandle()));
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, mate_.GetHandle()));
    // Cleared just before the call, so that a mark found afterwards comes from the gate and not
    // from the setup.
    farOff.touched = 0;
    ASSERT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    EXPECT_EQ(farOff.touched.load(), 1);
    // The far member is a local and is gone before the fixture's coordinator, so its handle leaves
    // the set first.
    MemberSet::Remove(&coordinator_.members, farOff.GetHandle());
}

TEST_F(LateEngagementSteps, TheHoldGateEndsOnTheNarrowCarrierTest) {
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_));
    // The steps of this test build on each other and nothing is reset between them, so their order
    // matters. The wide answer alone would stop the engage gate but leaves this one unmoved.
    c_.facing = c_.facedWide = true;
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_)) << "the hold gate asks the narrow test";
    c_.facedNarrow = true;
    EXPECT_TRUE(Character::ShouldHoldEngagement(&c_));
    const GameTime now = NowOf(&c_);
    // The narrow answer is still true here, so the partner stamp is what lifts the hold.
    c_.partnerStamp = now;
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_)) << "a partner just now";
    // One tick inside the 300 units. This hold stands even though the partner stamp is still
    // fresh.
    c_.movementChange = now - (GameTime{300} << 32) + 1;
    EXPECT_TRUE(Character::ShouldHoldEngagement(&c_)) << "the movement changed within 300 units";
    c_.engaged = false;
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_)) << "the movement hold needs an engagement";
    Character::BusyFlags(&c_) = 0x08 | 0x10;  // the reaction override, saying engage
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_));
    c_.alerted = false;
    Character::SetStatusFlag3(&c_, false);
    EXPECT_TRUE(Character::ShouldHoldEngagement(&c_))
        << "neither alerted nor flag 3 holds before the override";
}

TEST_F(LateEngagementSteps, AWatchedCharacterHoldsBackFromAShieldedTargetOffTheSurface) {
    // The watched class, a shielded target and a clear surface bit must all come together to hold
    // the character back, and together they outweigh an override that says engage. The steps below
    // lift one of the three at a time.
    c_.watched = true;
    Character::BusyFlags(&c_) = 0x08 | 0x10;  // the reaction override, saying engage
    EXPECT_FALSE(Character::ShouldEngageTrackedTarget(&c_));
    EXPECT_TRUE(Character::ShouldHoldEngagement(&c_));
    // Sets two neighbouring bits but not 0x08, to show that the gate tests that one bit and not
    // merely for a value other than zero.
    c_.targetPositionFlags = 0x01 | 0x04;
    EXPECT_FALSE(Character::ShouldEngageTrackedTarget(&c_)) << "only the surface bit lifts it";
    c_.targetPositionFlags = 0x08;
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    EXPECT_FALSE(Character::ShouldHoldEngagement(&c_));
    c_.targetPositionFlags = 0;
    c_.watched = false;
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    c_.watched = true;
    // Same item and same place as the usual target, so the missing shielded class is the only
    // difference.
    Holding plain;  // a tracked character of no shielded class, where the target stood
    plain.held = &item_;
    plain.transform.position = tracked_.transform.position;
    c_.tracked = &plain;
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    // The plain target is a local, so the fixture must not go on pointing at it.
    c_.tracked = &tracked_;
}

// Beyond the near distance and within the far one, the character engages only a target that
// threatens: ready in both tests of its slot-12 component, acting lately with an item at least
// matched by the character's own, or wielding a threat as its item's secondary user.
TEST_F(LateEngagementSteps, BeyondTheNearDistanceOnlyAThreateningTargetIsEngaged) {
    // Lies between the near limit of 3 and the far limit of 8. In this band the gate needs
    // IsTrackedTargetThreatening to be true, and beyond 8 even a threat does not help.
    c_.targetDistance = 5.0f;
    EXPECT_FALSE(Character::ShouldEngageTrackedTarget(&c_));
    // Slot 12 needs a table to sit in, so one is created only when the target has none yet.
    if (tracked_.componentTable == nullptr) tracked_.componentTable = CharacterComponentTable::Create();
    CharacterComponent12* ready = CharacterComponent12::Create(&tracked_);
    ASSERT_NE(ready, nullptr);
    ComponentTable::Set(tracked_.componentTable, 12, ready);
    ready->readyA = 1;
    EXPECT_FALSE(Character::IsTrackedTargetThreatening(&c_)) << "ready in one test only";
    ready->readyB = 1;
    EXPECT_TRUE(Character::IsTrackedTargetThreatening(&c_));
    EXPECT_TRUE(Character::ShouldEngageTrackedTarget(&c_));
    c_.targetDistance = 8.01f;
    EXPECT_FALSE(Character::ShouldEngageTrackedTarget(&c_)) << "beyond the far distance";
    // Readiness is taken away again so that the checks below depend on the action record alone.
    ready->readyA = ready->readyB = 0;

    // An action 299 units ago still threatens, one 300 units ago no longer does.
    EntityClock then = *ClockOf(&tracked_);
    then.now = NowOf(&c_) - (GameTime{299} << 32);
    tracked_.clock = &then;
    Entity::PostActionRecord(&tracked_, ActionReport{});
    tracked_.clock = nullptr;
    EXPECT_TRUE(Character::IsTrackedTargetThreatening(&c_));
    // Without an inventory the recent action was enough. Once the character has an item of its
    // own, that item's level is compared with the target's, which counts as 3 here: level 2 is too
    // low and level 3 matches it.
    c_.inventory = new Inventory;
    ASSERT_TRUE(Inventory::AddNewItem(c_.inventory, 0x75, false));
    InventoryItem* own = Inventory::GetItem(c_.inventory, 0);
    own->kind = 2;
    own->level = 2;
    EXPECT_FALSE(Character::IsTrackedTargetThreatening(&c_)) << "the character's item is below the default 3";
    own->level = 3;
    EXPECT_TRUE(Character::IsTrackedTargetThreatening(&c_));
    // One more unit back makes 300, where the window closes. The new record takes the place of the
    // earlier one; if that one still counted, the target would go on threatening.
    then.now -= GameTime{1} << 32;
    tracked_.clock = &then;
    Entity::PostActionRecord(&tracked_, ActionReport{});
    tracked_.clock = nullptr;
    EXPECT_FALSE(Character::IsTrackedTargetThreatening(&c_));
    // Drops the record and the inventory, so that the last part is decided by the item's secondary
    // user alone.
    Entity::ForgetActionRecords(&tracked_);
    Inventory::Release(c_.inventory);
    c_.inventory = nullptr;

    // Its item held as secondary user, with definition bit 30.
    item_.secondUser = tracked_.GetHandle();
    EXPECT_FALSE(Character::IsTrackedTargetThreatening(&c_));
    engaging_.flagWord = uint64_t{1} << 30;
    EXPECT_TRUE(Character::IsTrackedTargetThreatening(&c_));
    item_.secondUser = mate_.GetHandle();
    EXPECT_FALSE(Character::IsTrackedTargetThreatening(&c_));
}

// The tracked entity as a carrier: hostile in the character's knowledge, its driver of an
// allied team, and facing the way the tracker says the character is approached.
TEST(FacedByHostileCarrier, TheCarriersFacingAgainstTheApproachDecides) {
    ActorCoordinator coordinator;
    EventPost post;
    post.owner = &coordinator;
    CharacterVariantB carrier;
    Character driver;
    carrier.occupantSlots[0] = driver.GetHandle();
    carrier.transform.position = Vec4{0.0f, 0.0f, -10.0f, 0.0f};  // 10 ahead along -z, facing +z
    // Overrides only the tracked entity, so the carrier test that runs here is the real one,
    // unlike in Tracker above.
    struct Tracking : Character {
        WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
        WorldEntity* tracked = nullptr;
    };
    Tracking watcher;
    watcher.registryEntry = &post;
    watcher.tracked = &carrier;
    // Stands for what the watcher knows about the carrier. The subject handle ties the record to
    // it, and mode 3 is the value that reads as hostile, while 2 does not.
    class Hostile : public KnowledgeEntryBase {
    public:
        EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
        bool IsValid() const override { return true; }
        int32_t GetMode() const override { return mode; }
        EntityHandle subject;
        int32_t mode = 3;
    };
    Hostile record;
    record.subject = carrier.GetHandle();
    CharacterKnowledge knowledge;
    knowledge.AppendEntry(&record);
    watcher.knowledge = &knowledge;
    TeamRelationTable* teams = TeamRelations::GetTable();
    watcher.team = 40;
    driver.team = 41;
    TeamRelations::SetAllied(teams, 40, 41, true);

    EXPECT_TRUE(watcher.IsFacedByHostileCarrier(false)) << "head on";
    // A turn about the vertical stores the sine and cosine of half the angle: 22.5 degrees gives
    // 0.3827 and 0.9239. The cosine of the full 45 degrees, about 0.707, still passes the narrow
    // test, while 0.5 at 60 degrees passes only the wide one.
    carrier.transform.rotation = Quat{0.0f, 0.3826834f, 0.0f, 0.9238795f};  // turned 45 degrees
    EXPECT_TRUE(watcher.IsFacedByHostileCarrier(false));
    carrier.transform.rotation = Quat{0.0f, 0.5f, 0.0f, 0.8660254f};  // 60 degrees: cos 0.5
    EXPECT_FALSE(watcher.IsFacedByHostileCarrier(false));
    EXPECT_TRUE(watcher.IsFacedByHostileCarrier(true)) << "the wide test takes 60 degrees";
    // Head on again. From here each step breaks one condition, checks it with the more lenient
    // wide test, and then restores it, so that a false result has a single cause.
    carrier.transform.rotation = Quat{};
    record.mode = 2;
    EXPECT_FALSE(watcher.IsFacedByHostileCarrier(true)) << "not known as hostile";
    record.mode = 3;
    TeamRelations::SetAllied(teams, 40, 41, false);
    EXPECT_FALSE(watcher.IsFacedByHostileCarrier(true)) << "a driver of a team not allied";
    TeamRelations::SetAllied(teams, 40, 41, true);
    carrier.occupantSlots[0] = EntityHandle{};
    EXPECT_FALSE(watcher.IsFacedByHostileCarrier(true)) << "no driver";
    carrier.occupantSlots[0] = driver.GetHandle();
    watcher.registryEntry = nullptr;
    EXPECT_FALSE(watcher.IsFacedByHostileCarrier(true)) << "no coordinator entry";
    watcher.registryEntry = &post;
    watcher.tracked = &driver;
    EXPECT_FALSE(watcher.IsFacedByHostileCarrier(true)) << "tracking no carrier";

    // The watcher was declared before the knowledge and the record and outlives both, so the links
    // between them are undone by hand.
    knowledge.UnlinkEntry(&record);
    watcher.knowledge = nullptr;
    watcher.registryEntry = nullptr;
    // The relation table is shared, so the alliance made for this test is withdrawn.
    TeamRelations::SetAllied(teams, 40, 41, false);
}

// Alone in its coordinator, with the definition's solo byte and the target within 10, a
// character engages even with status flag 3 clear; the engage gate also wants a known record.
TEST_F(LateEngagementSteps, ACharacterAloneAndNearEngages) {
    constexpr uint64_t kDefinitionName = 0x5ca7000000000071;
    CharacterDefinition definition{};
    definition.flagBytes[5] = 1;
    NameRegistry::Register(kDefinitionName, &definition);
    NamedRef::Init(&c_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
    // Leaves the character as the only member of its coordinator, which the solo rule requires.
    MemberSet::Remove(&coordinator_.members, mate_.GetHandle());
    Character::SetStatusFlag3(&c_, false);
    c_.targetDistance = 9.99f;
    record_.known = true;
    struct Case {
        const char* name;
        int32_t members;
        uint8_t solo;
        float distance;
        bool known;
        bool engage;
        bool hold;
    };
    // The distance has to be below 10: 9.99 passes and 10.0 does not. In the second row neither
    // gate returns true, because only the engage gate asks for a known record.
    const Case cases[] = {
        {"alone and near", 1, 1, 9.99f, true, true, false},
        {"the record not known", 1, 1, 9.99f, false, false, false},
        {"two members", 2, 1, 9.99f, true, false, true},
        {"no solo byte", 1, 0, 9.99f, true, false, true},
        {"the target at 10", 1, 1, 10.0f, true, false, true},
    };
    for (const Case& k : cases) {
        if (k.members == 2) MemberSet::Add(&coordinator_.members, mate_.GetHandle());
        // The registered definition is changed in place, and the gates see the new byte without
        // registering it again.
        definition.flagBytes[5] = k.solo;
        c_.targetDistance = k.distance;
        record_.known = k.known;
        EXPECT_EQ(Character::ShouldEngageTrackedTarget(&c_), k.engage) << k.name;
        EXPECT_EQ(Character::ShouldHoldEngagement(&c_), k.hold) << k.name;
        MemberSet::Remove(&coordinator_.members, mate_.GetHandle());
    }
    // The definition is a local, so the reference to it is emptied and its name withdrawn before
    // it goes out of scope.
    NamedRef::InitEmpty(&c_.taskController->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}

TEST(ChooseCandidate, TheSmallestReachWithinTheLimitWinsAndOnATieTheLaterOne) {
    Character c;
    const float reaches[] = {2.0f, 1.0f, 1.0f, 0.5f, -1.0f};
    const float scores[] = {1.0f, 1.0f, 2.0f, 0.5f, 9.0f};
    uint32_t index = 99;
    // Candidate 0 is the preferred one, with reach 2 and score 1, so the limit is 3. Candidates 1
    // and 2 tie at reach 1 and the later one wins. Candidate 3 has a shorter reach, but its score
    // of 0.5 is below the preferred 1.
    ASSERT_TRUE(Character::ChooseCandidate(&c, 0, reaches, scores, 5, &index));
    EXPECT_EQ(index, 2u) << "3 scores below the preferred, 4 has no confirmed record";
    const float far[] = {2.0f, 4.0f};
    const float even[] = {1.0f, 1.0f};
    EXPECT_FALSE(Character::ChooseCandidate(&c, 0, far, even, 2, &index))
        << "beyond 1.5 x the preferred reach";
    struct Case {
        const char* name;
        float reaches[2];
        bool chosen;
    };
    // Candidate 0 against the preferred candidate 1, scored alike.
    const Case cases[] = {
        {"exactly 1.5 x the preferred reach", {3.0f, 2.0f}, true},
        {"the limit is at most 10", {10.5f, 8.0f}, false},
        {"at the cap of 10", {10.0f, 8.0f}, true},
        {"a preferred reach of 0 leaves no limit", {0.0f, 0.0f}, false},
        {"a candidate right at the target", {0.0f, 2.0f}, true},
    };
    for (const Case& k : cases) {
        index = 99;
        EXPECT_EQ(Character::ChooseCandidate(&c, 1, k.reaches, even, 2, &index), k.chosen) << k.name;
        // The index is checked only after a success; what it holds after a refusal is left open.
        if (k.chosen) {
            EXPECT_EQ(index, 0u) << k.name;
        }
    }
}

TEST(EngagementBehind, AnEntityBehindTheFacingCountsOnlyWhileTheFallbackIsHostileToIt) {
    struct Watcher : Character {
        WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
        WorldEntity* fallback = nullptr;
    };
    Watcher c;
    Transform::InitIdentity(&c.transform);  // facing +z
    WorldEntity fallback;
    WorldEntity entity;
    fallback.team = 1;
    entity.team = 2;
    entity.transform.position = {0, 0, -3, 1};
    EXPECT_FALSE(Character::IsBehindEntity(&entity, &c)) << "no fallback";
    c.fallback = &fallback;
    EXPECT_FALSE(Character::IsBehindEntity(&entity, &c)) << "not hostile";
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, true);
    EXPECT_TRUE(Character::IsBehindEntity(&entity, &c));
    entity.transform.position = {0, 0, 3, 1};
    EXPECT_FALSE(Character::IsBehindEntity(&entity, &c)) << "in front";
    // The entity stays at z 3 while the character moves to z 5, still facing +z. Behind is
    // therefore measured from the character's own position, not from the world's origin.
    c.transform.position = {0, 0, 5, 1};
    EXPECT_TRUE(Character::IsBehindEntity(&entity, &c)) << "in front of the origin, behind the character";
    EXPECT_FALSE(Character::IsBehindEntity(nullptr, &c));
    // Clears the hostility in the shared relation table for the tests that follow.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, false);
}

// A character whose reach the test sets, entered in the world so the tracker answers for it.
class Reaching : public Character {
public:
    float GetDefaultReach() const override { return reach; }
    float reach = 0.1f;
};

// Characters entered in the world, and one tracker volume of radius 1 at (5, 0, 5).
class EnteredCharacters : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        // The volume set is shared, so it is emptied before the one volume goes in and again on
        // the way out.
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        SphereVolume volume;
        SphereVolume::Init(&volume, {5, 0, 5, 1}, Quat{}, kNeverTime, nullptr, 7);
        SphereVolumeSet::Add(GetSphereVolumeSet(), volume, 1);
    }
    void TearDown() override {
        SphereVolumeSet::Clear(GetSphereVolumeSet());
        PopulationFixture::TearDown();
    }
};

TEST_F(EnteredCharacters, TheTrackersShapeThenTheCharactersOwnTouchATrackerVolume) {
    Reaching* c = Spawn<Reaching>();
    struct Case {
        const char* name;
        Vec4 at;
        float reach;
        bool touched;
    };
    // At x 6.4 the centre is 1.4 away, more than the volume's radius of 1 plus the character's own
    // 0.1, so only the tracker's sphere can make that contact. At x 7 the distance is 2: a reach
    // of 0.1 falls short, but 1.5 plus 1 covers it.
    const Case cases[] = {
        {"the answer's sphere reaches the volume", {6.4f, 0, 5, 1}, 0.1f, true},
        {"out of the answer's reach", {7.0f, 0, 5, 1}, 0.1f, false},
        {"the character's own reach is wider", {7.0f, 0, 5, 1}, 1.5f, true},
    };
    for (const Case& k : cases) {
        c->transform.position = k.at;
        c->reach = k.reach;
        // Both results are cleared in every round, so a missed contact shows as an untouched stamp
        // and a zero sphere rather than as the previous round's values.
        c->volumeContactStamp = kNeverTime;
        c->volumeContact = Vec4{};
        Character::UpdateVolumeContact(c);
        EXPECT_EQ(c->volumeContactStamp == NowOf(c), k.touched) << k.name;
        EXPECT_EQ(c->volumeContact.x, k.touched ? 5.0f : 0.0f) << k.name;
        EXPECT_EQ(c->volumeContact.w, k.touched ? 1.0f : 0.0f) << k.name << ": the volume's sphere";
    }
}

// The per-frame update looks for the contact itself, every full update.
TEST_F(EnteredCharacters, EveryFullUpdateLooksForATrackerVolumeContact) {
    Reaching* c = Spawn<Reaching>();
    c->transform.position = {6.4f, 0, 5, 1};
    c->volumeContactStamp = kNeverTime;
    // Calls the whole update instead of UpdateVolumeContact, from the place where the tracker's
    // sphere is known to touch the volume.
    c->Update();
    EXPECT_EQ(c->volumeContactStamp, NowOf(c));
    EXPECT_EQ(c->volumeContact.x, 5.0f);
}

// Turns the item queries into fields; using_ ends in an underscore because the bare word is a C++
// keyword.
class ItemStamper : public Character {
public:
    void* GetUseItem() const override { return item; }
    bool IsUsingItem() const override { return using_; }
    bool IsBusyState() const override { return busy; }
    bool IsHoldingItem() const override { return holding; }
    WorldEntity* item = nullptr;
    bool using_ = false;
    bool busy = false;
    bool holding = false;
};

TEST(ItemEvents, AUseIsStampedUnlessTheItemsStateCategoryOrBitExcludeIt) {
    WorldEntity item;
    WorldEntity holder;
    ItemStamper c;
    c.item = &item;
    // The first handle is the primary user and the second the secondary one. As primary user the
    // character gets its own-use stamp along with the item-use stamp.
    ItemUsers::Set(&item, c.GetHandle(), EntityHandle{});
    struct Case {
        const char* name;
        int32_t useState;
        uint8_t category;
        uint64_t bits;
        bool stamped;
    };
    // After the ordinary use, each row changes a single value, so each exclusion is shown to work
    // alone.
    const Case cases[] = {
        {"an ordinary use", 3, 0, 0, true},
        {"use state 17", 17, 0, 0, false},
        {"category 16", 3, 16, 0, false},
        {"category 18", 3, 18, 0, false},
        {"definition bit 55", 3, 0, uint64_t{1} << 55, false},
    };
    for (const Case& k : cases) {
        ItemUsers::SetUse(&item, k.useState, holder.GetHandle());
        ItemEntityDefinition definition;
        definition.category = k.category;
        definition.flags = k.bits;
        ItemDefinitions::Set(&item, definition);
        c.lastItemUseStamp = c.lastOwnUseStamp = kNeverTime;
        c.lastItemHolder = EntityHandle{};
        Character::StampItemEvents(&c);
        EXPECT_EQ(c.lastItemUseStamp == NowOf(&c), k.stamped) << k.name;
        EXPECT_EQ(c.lastOwnUseStamp == NowOf(&c), k.stamped) << k.name << ": the primary user's own use";
        EXPECT_EQ(c.lastItemHolder == holder.GetHandle(), k.stamped) << k.name;
    }
    // Another character's item: the use is stamped but not as the character's own.
    ItemDefinitions::Set(&item, ItemEntityDefinition{});
    ItemUsers::Set(&item, EntityHandle{}, c.GetHandle());
    c.lastOwnUseStamp = kNeverTime;
    c.lastItemUseStamp = kNeverTime;
    Character::StampItemEvents(&c);
    EXPECT_EQ(c.lastItemUseStamp, NowOf(&c));
    EXPECT_EQ(c.lastOwnUseStamp, kNeverTime);
    // Drops what was recorded for the item before this local entity goes away.
    ItemUsers::Forget(&item);
    ItemDefinitions::Forget(&item);
}

TEST(ItemEvents, TheCharactersItemStatesStampTheirOwnTimes) {
    ItemStamper c;
    struct Case {
        bool using_, busy, holding;
    };
    // One state is set per round, and exactly one of the three stamps may move. The busy state
    // shares lastOwnUseStamp with the primary user's own use in the test above.
    for (const Case& k : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
        c.using_ = k.using_;
        c.busy = k.busy;
        c.holding = k.holding;
        c.lastFlagAStamp = c.lastOwnUseStamp = c.lastFlagBStamp = kNeverTime;
        Character::StampItemEvents(&c);
        EXPECT_EQ(c.lastFlagAStamp == NowOf(&c), k.using_);
        EXPECT_EQ(c.lastOwnUseStamp == NowOf(&c), k.busy);
        EXPECT_EQ(c.lastFlagBStamp == NowOf(&c), k.holding);
        // This stamp is not reset in the loop, so the check also relies on a new character
        // starting out with kNeverTime.
        EXPECT_EQ(c.lastItemUseStamp, kNeverTime) << "no carried item";
    }
}

}  // namespace
