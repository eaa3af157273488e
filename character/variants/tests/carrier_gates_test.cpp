/*
 * Checks a rideable character, the carrier: who may board it, when its control and step gates
 * open, what its queries answer and which fields its setters write. The carrier tests put a
 * CharacterVariantB, or the listening class derived from it, on the stack, shape it through public
 * fields and compare results. Riders sit in occupantSlots, front in 0 and back in 1, and a
 * WorldEntity counts as a driver once it carries the TypeXScope record. Several tests also set
 * process-wide state such as the movement override record, the player character, controller links
 * and registered names. That state often points at locals of the test, so it has to be undone
 * before those locals die.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character_snapshot.h"
#include "character/variants/carrier_side_point_provider.h"
#include "character/variants/character_variants.h"
#include "character/variants/small_component_base.h"
#include "character/variants/tests/carrier_fixture.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/data_ref.h"
#include "engine/motion/movement_override.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/nav_region.h"
#include "engine/players/controller_link.h"
#include "engine/players/player_entities.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_state_object.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "options/boarding_point.h"
#include "options/frame_state.h"
#include "options/local_player_team.h"

namespace {

// Stands in for a carrier where a test must see the messages it receives or dictate its gate.
// HandleMessage records id and sender in step and does not call the base, so ids[i] and senders[i]
// belong to the same message and the carrier's own reaction to it does not run.
class ListeningCarrier : public CharacterVariantB {
public:
    void HandleMessage(NamedMessage* message) override {
        ids.push_back(message->id);
        senders.push_back(message->sender);
    }
    bool ControlGate() const override { return gate; }
    bool gate = false;
    std::vector<uint64_t> ids;
    std::vector<EntityHandle> senders;
};

// Puts the local player's team back on scope exit, so a test that returns early through an ASSERT
// does not leave its team behind for the next one.
class TeamScope {
public:
    explicit TeamScope(uint8_t team) {
        GetLocalPlayerTeam(&saved_);
        SetLocalPlayerTeam(team);
    }
    ~TeamScope() { SetLocalPlayerTeam(saved_); }

private:
    uint8_t saved_ = 0;
};

// The first row satisfies the whole use test and each later row breaks a single rule, so a wrong
// answer names the rule that failed. Carrier and user are rebuilt for each row because flags and
// tags would otherwise carry over.
TEST(CarrierSidePoints, TheUseTestStopsAtTheFirstFailingRule) {
    ScopedAssertThrow assertThrow;
    struct Case {
        const char* what;
        bool enabled;
        bool liveUser;
        float userHeight;
        uint64_t tag;
        bool expected;
    };
    const Case cases[] = {
        {"a user of the carrier's level", true, true, 0.5f, 0, true},
        {"the carrier is not enabled", false, true, 0.0f, 0, false},
        {"nobody asks", true, false, 0.0f, 0, false},
        {"the user stands far above", true, true, 3.0f, 0, false},
        {"the user carries a no-boarding tag", true, true, 0.0f, 0xd23b314cb3a3c050, false},
        {"the user carries a no-side-point tag", true, true, 0.0f, 0xb78dfc2e510485db, false},
    };
    for (const Case& c : cases) {
        CharacterVariantB carrier;
        Character user;
        // The carrier is enabled as constructed; the first row relies on that and leaves the flags
        // alone.
        if (!c.enabled) carrier.carrierFlags &= ~CharacterVariantB::kEnabledFlag;
        // Only the user is moved, so this height is the whole difference between the rows: 0.5 is
        // accepted and 3.0 refused. The rows do not pin the exact limit between the two.
        user.transform.position.y = c.userHeight;
        if (c.tag != 0) Entity::AddTag(&user, c.tag);
        const CarrierSidePointProvider provider{carrier.GetHandle()};
        // A default-constructed handle plays the part of an asker that does not exist.
        const EntityHandle request = c.liveUser ? user.GetHandle() : EntityHandle{};
        EXPECT_EQ(CarrierSidePointProvider::CanUse(&provider, request), c.expected) << c.what;
    }
    {
        // While the global mode holds, nobody boards a carrier someone sits in.
        CharacterVariantB carrier;
        Character rider, user;
        carrier.occupantSlots[0] = rider.GetHandle();
        const CarrierSidePointProvider provider{carrier.GetHandle()};
        // An occupied front seat alone does not refuse another user; the refusal below needs both
        // the seat taken and the global mode set.
        EXPECT_TRUE(CarrierSidePointProvider::CanUse(&provider, user.GetHandle()));
        GlobalModeFlag = 1;
        EXPECT_FALSE(CarrierSidePointProvider::CanUse(&provider, user.GetHandle()));
        // The flag is process-wide and has no scope object here, so it is cleared by hand. The
        // checks before it are EXPECTs, which carry on after a failure and so still reach this
        // line.
        GlobalModeFlag = 0;
    }
    // The provider holds a default handle, so there is no carrier to ask and the answer must be no
    // even for a live user.
    const CarrierSidePointProvider orphan{};
    Character user;
    EXPECT_FALSE(CarrierSidePointProvider::CanUse(&orphan, user.GetHandle())) << "no carrier";
}

TEST(CarrierSidePoints, ABusyRiderOrARefusingPolicyKeepsOthersOff) {
    CharacterVariantB carrier;
    Character user;
    carrier.occupancyPolicy = CarrierPolicy::Create(CarrierPolicy::kOccupancy);
    const CarrierSidePointProvider provider{carrier.GetHandle()};
    EXPECT_TRUE(CarrierSidePointProvider::CanUse(&provider, user.GetHandle()));
    // The same carrier, user and provider are asked again with only this field changed, which
    // shows that the policy is consulted on each call.
    carrier.occupancyPolicy->refuses = 1;
    EXPECT_FALSE(CarrierSidePointProvider::CanUse(&provider, user.GetHandle()));
    CarrierPolicy::Destroy(carrier.occupancyPolicy);
    // The test created the policy and destroys it itself; clearing the field keeps the carrier
    // from reaching its destructor with a dangling pointer.
    carrier.occupancyPolicy = nullptr;
}

// ControlGateA asks the carrier's gate whenever a driver is aboard, while ControlGateB does so
// only when its check argument is true. A gate that returns true means the control is refused:
// with driver and gate set, A returns false and gateResult becomes 1. An overridden movement also
// refuses, but leaves gateResult at 0, so the two refusals can be told apart.
TEST(CarrierGates, TheControlGatesAskTheCarrierOnlyWithADriverAboard) {
    ScopedAssertThrow assertThrow;
    TypeXScope typeX;
    struct Case {
        const char* what;
        bool driver;
        bool gate;
        bool overridden;
        bool check;
        bool expectedA, expectedB;
        uint8_t gateResult;
    };
    const Case cases[] = {
        {"no driver: open, whatever the gate", false, true, true, true, true, true, 0},
        {"the gate holds", true, true, false, true, false, false, 1},
        {"the gate holds, B does not ask it", true, true, false, false, false, true, 0},
        {"the movement is overridden", true, false, true, true, false, false, 0},
        {"a driver and nothing against", true, false, false, true, true, true, 0},
    };
    for (const Case& c : cases) {
        ListeningCarrier carrier;
        WorldEntity driver;
        // This record is what makes the plain WorldEntity count as a driver; TypeXScope must stay
        // alive while the entity is used.
        driver.typeRecord = TypeXScope::Record();
        if (c.driver) carrier.occupantSlots[0] = driver.GetHandle();
        carrier.gate = c.gate;
        // 7 is neither of the two results the gates write, so finding 0 afterwards proves that the
        // gate stored it and did not merely leave the field alone.
        carrier.gateResult = 7;
        MovementOverrideRecord record;
        record.flags = c.overridden ? MovementOverrideRecord::kOverriddenBit : 0;
        SetMovementOverrideRecord(&record);
        EXPECT_EQ(CharacterVariantB::ControlGateA(&carrier, 0, 0, 0), c.expectedA) << c.what;
        // A takes no check argument, so its expected result is worked out here and not read from
        // the table. In the row where B does not ask the gate, A still stores 1 while the table's
        // 0 applies to B alone.
        EXPECT_EQ(carrier.gateResult, c.gate && c.driver ? 1 : 0) << c.what;
        carrier.gateResult = 7;
        EXPECT_EQ(CharacterVariantB::ControlGateB(&carrier, c.check), c.expectedB) << c.what;
        EXPECT_EQ(carrier.gateResult, c.gateResult) << c.what;
        // The global holds the address of a record local to this iteration, so it is dropped
        // before that record goes away.
        SetMovementOverrideRecord(nullptr);
    }
}

// Walkable ground from 0 to 10 on both axes; a step is tried 0.7 along the direction.
TEST(CarrierGates, AStepIsClearWhereTheGroundGoesOnOrWhileADriverOverridesTheMovement) {
    ScopedAssertThrow assertThrow;
    TypeXScope typeX;
    // Mesh and regions are process-wide. They are emptied before the ground is added, so that
    // nothing from an earlier test is walkable, and again at the end.
    NavMesh::Reset();
    NavRegions::Reset();
    NavMesh::AddArea({0, -1, 0, 0}, {10, 1, 10, 0});
    NavRegions::Add({{0, -1, 0, 0}, {10, 1, 10, 0}, nullptr, NavRegions::kAllObjects});
    CharacterVariantB carrier;
    // This value is the reach of the tried step. From x = 5 it ends at 5.7, inside the ground;
    // from x = 9.5 it ends at 10.2, past the edge at 10, so the step is not clear.
    carrier.movementTuning[0] = 0.7f;
    WorldEntity driver;
    driver.typeRecord = TypeXScope::Record();
    MovementOverrideRecord record;
    SetMovementOverrideRecord(&record);
    struct Case {
        const char* what;
        Vec4 from;
        Vec4 direction;
        bool driver;
        bool overridden;
        bool clear;
    };
    const Case cases[] = {
        {"the ground goes on", {5, 0, 5, 1}, {1, 0, 0, 0}, false, false, true},
        {"the ground ends within the step", {9.5f, 0, 5, 1}, {1, 0, 0, 0}, false, false, false},
        {"no ground under the start", {20, 0, 20, 1}, {1, 0, 0, 0}, false, false, false},
        {"overridden without a driver still asks the ground",
         {9.5f, 0, 5, 1},
         {1, 0, 0, 0},
         false,
         true,
         false},
        {"a driver alone still asks the ground", {9.5f, 0, 5, 1}, {1, 0, 0, 0}, true, false, false},
        {"a driver while the movement is overridden", {20, 0, 20, 1}, {1, 0, 0, 0}, true, true, true},
    };
    for (const Case& c : cases) {
        // One carrier and one override record serve the whole table, so the seat and the flag are
        // written in both directions for each row instead of only being set.
        carrier.occupantSlots[0] = c.driver ? driver.GetHandle() : EntityHandle{};
        record.flags = c.overridden ? MovementOverrideRecord::kOverriddenBit : 0;
        carrier.gateResult = 7;
        // The question goes through a Character reference, as code that knows nothing of carriers
        // would ask it, and must still reach the carrier's rules.
        Character& asCharacter = carrier;
        EXPECT_EQ(asCharacter.IsStepClear(c.from, c.direction), c.clear) << c.what;
        // The field started at 7, so the step test has to reset it to 0 whether or not the step is
        // clear.
        EXPECT_EQ(carrier.gateResult, 0) << c.what;
    }
    SetMovementOverrideRecord(nullptr);
    NavMesh::Reset();
    NavRegions::Reset();
    NavRayQueries::Reset();
}

// Three sources are tried in turn: a driver gives 6, then the riders are examined from the front,
// and with nobody aboard the carrier's own relationCode is used. A front rider whose team is
// related to the local one gives 7, and an announced rider in either seat gives 6.
TEST(CarrierGates, TheRelationCodeLooksAtTheFrontRiderFirst) {
    ScopedAssertThrow assertThrow;
    TypeXScope typeX;
    TeamScope local(1);
    // The relation test names team 4 towards the local team 1.
    TeamRelationTable* table = TeamRelations::GetTable();
    // The relation table is shared, so it is reset before the single entry is made and once more
    // when the test ends.
    TeamRelations::Reset(table);
    TeamRelations::SetHostile(table, 4, 1, true);
    struct Case {
        const char* what;
        int32_t driverSlot;  // -1: none
        bool frontAllied, backAnnounced;
        bool frontAnnounced;
        uint8_t base;
        bool enabled;
        uint8_t expected;
    };
    const Case cases[] = {
        {"a driver in the back", 1, false, false, false, 0, true, 6},
        {"a related rider in front, an announced one behind", -1, true, true, false, 0, true, 7},
        {"an announced rider in front", -1, false, false, true, 0, true, 6},
        {"an announced rider behind alone", -1, false, true, false, 0, true, 6},
        {"nobody: the base code", -1, false, false, false, 3, true, 3},
        {"nobody, not enabled: a ridden base code reads as 1", -1, false, false, false, 6, false, 1},
        {"nobody, enabled: the ridden base code stays", -1, false, false, false, 6, true, 6},
    };
    for (const Case& c : cases) {
        CharacterVariantB carrier;
        WorldEntity driver;
        driver.typeRecord = TypeXScope::Record();
        Character front, back;
        // Team 4 is the one entered in the table against local team 1; team 2 has no entry, so
        // such a rider can matter only through its announced flag.
        front.team = c.frontAllied ? 4 : 2;
        back.team = 2;
        if (c.frontAnnounced) front.worldFlags |= CharacterVariantB::kAnnouncedFlag;
        if (c.backAnnounced) back.worldFlags |= CharacterVariantB::kAnnouncedFlag;
        if (c.driverSlot >= 0) {
            carrier.occupantSlots[c.driverSlot] = driver.GetHandle();
        } else {
            // A rider takes a seat only if its row gives it something to show, so the row with an
            // announced rider behind really has an empty front seat.
            if (c.frontAllied || c.frontAnnounced) carrier.occupantSlots[0] = front.GetHandle();
            if (c.backAnnounced) carrier.occupantSlots[1] = back.GetHandle();
        }
        carrier.relationCode = c.base;
        if (!c.enabled) carrier.carrierFlags &= ~CharacterVariantB::kEnabledFlag;
        EXPECT_EQ(carrier.GetRelationCode(), c.expected) << c.what;
    }
    TeamRelations::Reset(table);
}

// A rider in either seat is enough for the request to be stored, but the returned pointer is the
// back rider alone. With only a front rider the call stores 0x77 and 3 and still returns null, so
// a null answer does not mean that the request was dropped.
TEST(CarrierGates, ARequestIsStoredOnlyWhileARiderSitsAboard) {
    struct Case {
        const char* what;
        bool front, back;
        bool stored;
    };
    for (const Case& c :
         {Case{"nobody aboard", false, false, false}, Case{"a rider in front", true, false, true},
          Case{"a rider behind", false, true, true}}) {
        CharacterVariantB carrier;
        Character riders[2];
        if (c.front) carrier.occupantSlots[0] = riders[0].GetHandle();
        if (c.back) carrier.occupantSlots[1] = riders[1].GetHandle();
        Character* answer = CharacterVariantB::StoreRequest(&carrier, 0x77, 3);
        EXPECT_EQ(answer, c.back ? &riders[1] : nullptr) << c.what;
        EXPECT_EQ(carrier.pendingRequestSet, c.stored ? 1 : 0) << c.what;
        EXPECT_EQ(carrier.pendingRequestValue, c.stored ? 0x77u : 0u) << c.what;
        EXPECT_EQ(carrier.pendingRequestArg, c.stored ? 3 : 0) << c.what;
        // An occupied seat engages the carrier by itself; no player, target or controller link is
        // set up here.
        EXPECT_EQ(carrier.IsEngaged(), c.front || c.back) << c.what;
    }
}

// The seats stay empty here, so engagement can come only from the player character. It needs all
// three together: the player's carrierHandle naming this carrier, a target object in the behaviour
// record, and a mode of 9 or 10.
TEST(CarrierGates, ThePlayerOnTheCarrierEngagesItWhileItsBehaviourAimsAtATarget) {
    struct Case {
        const char* what;
        bool onThisCarrier;
        bool target;
        int32_t mode;
        bool expected;
    };
    const Case cases[] = {
        {"state 9 with a target", true, true, 9, true},
        {"state 10 with a target", true, true, 10, true},
        {"state 3", true, true, 3, false},
        {"no target", true, false, 9, false},
        {"on another carrier", false, true, 9, false},
    };
    for (const Case& c : cases) {
        CharacterVariantB carrier, other;
        Character player;
        WorldEntity target;
        player.behaviourState = BehaviourStateRecord::Create();
        // The ASSERT leaves the test at once, which is harmless to later tests because the player
        // has not been published globally yet.
        ASSERT_NE(player.behaviourState, nullptr);
        player.behaviourState->targetObject = c.target ? &target : nullptr;
        player.behaviourState->mode = c.mode;
        player.carrierHandle = c.onThisCarrier ? carrier.GetHandle() : other.GetHandle();
        SetPlayerCharacter(&player);
        EXPECT_EQ(carrier.IsEngaged(), c.expected) << c.what;
        // The player is a local of this iteration, so the global is cleared before its behaviour
        // record is released and before the character itself is destroyed.
        SetPlayerCharacter(nullptr);
        BehaviourStateRecord::Release(player.behaviourState);
        player.behaviourState = nullptr;
    }
}

// No seat is filled; only lastOccupant names the driver. The three checks go from no link through
// an idle link to an active one, and just the last engages the carrier.
TEST(CarrierGates, ADriverThatLeftEngagesTheCarrierWhileItsLinkIsActive) {
    ScopedAssertThrow assertThrow;
    TypeXScope typeX;
    CharacterVariantB carrier;
    WorldEntity driver;
    driver.typeRecord = TypeXScope::Record();
    carrier.lastOccupant = driver.GetHandle();
    EXPECT_FALSE(carrier.IsEngaged()) << "no link";
    ControllerLink link;
    ControllerLinks::Set(&driver, &link);
    EXPECT_FALSE(carrier.IsEngaged()) << "an idle link";
    link.active = 1;
    EXPECT_TRUE(carrier.IsEngaged());
    // The link table was given the address of a local, so the entry is removed before the link
    // goes out of scope.
    ControllerLinks::Set(&driver, nullptr);
}

TEST(CarrierGates, TheOverrideTableReadsTheMotionObjectAndTheProviderState) {
    ScopedAssertThrow assertThrow;
    TypeXScope typeX;
    CharacterVariantB carrier;
    carrier.providerState = {4, 1};
    // Filled with 9s so that a query which failed to write its out parameter would show up.
    Character::ProviderState state{9, 9};
    EXPECT_EQ(carrier.GetProviderState(&state)->value, 4) << "nobody aboard: the character's own";
    carrier.carrierFlags &= ~CharacterVariantB::kEnabledFlag;
    // Value 4 stays in place while the valid half is 0 and the carrier is not enabled, and the
    // query must report 0 instead of the stale 4.
    carrier.providerState = {4, 0};
    EXPECT_EQ(carrier.GetProviderState(&state)->value, 0) << "not enabled and not valid";
    carrier.carrierFlags |= CharacterVariantB::kEnabledFlag;
    Character rider;
    carrier.occupantSlots[1] = rider.GetHandle();
    // The carrier's own state is valid again, so the zeros that follow can come only from the
    // rider in the back seat.
    carrier.providerState = {4, 1};
    carrier.GetProviderState(&state);
    EXPECT_EQ(state.value, 0) << "a rider aboard hides it";
    EXPECT_EQ(state.valid, 0);
    carrier.occupantSlots[1].Clear();

    uint8_t flag = 9;
    // The return value is true even with no rider; the flag itself comes back through the pointer,
    // here 0 in place of the 9.
    EXPECT_TRUE(carrier.GetRiderFlag(&flag));
    EXPECT_EQ(flag, 0);
    WorldEntity driver;
    driver.typeRecord = TypeXScope::Record();
    carrier.occupantSlots[1] = driver.GetHandle();
    carrier.GetRiderFlag(&flag);
    EXPECT_EQ(flag, 1) << "a driver in either slot";
    carrier.occupantSlots[1].Clear();

    // With no motion object the mode word falls back to 0; the object's own mode is reported once
    // it exists.
    EXPECT_EQ(carrier.GetMotionModeWord(), 0);
    carrier.motionObject = CarrierMotionObject::Create(&carrier);
    carrier.motionObject->mode = 3;
    EXPECT_EQ(carrier.GetMotionModeWord(), 3);
    Vec4 heading{};
    // Nothing has set a direction on the new motion object, so this fixes the default heading as
    // pointing along +z.
    EXPECT_FLOAT_EQ(carrier.GetDesiredHeading(&heading)->z, 1.0f);
    CarrierMotionObject::Destroy(carrier.motionObject);
    carrier.motionObject = nullptr;
}

// A block lasts for the frame of its stamp and the one after. At frame 50, stamps of 50 and 49
// refuse and a stamp of 48 no longer does. Suspension refuses whatever the stamp.
TEST(CarrierGates, TheOccupantGateHoldsWhileSuspendedOrJustBlocked) {
    FrameScope frames;
    frames.Set(50);
    TeamScope local(1);
    struct Case {
        const char* what;
        bool suspended;
        int64_t blockFrame;
        bool rider;
        bool expected;
    };
    const Case cases[] = {
        {"suspended", true, -1000, true, false},
        {"blocked this frame", false, 50, true, false},
        {"blocked last frame", false, 49, true, false},
        {"blocked two frames ago, a rider aboard", false, 48, true, true},
        {"nobody watching, nobody aboard", false, -1000, false, true},
    };
    for (const Case& c : cases) {
        CharacterVariantB carrier;
        Character rider;
        if (c.rider) carrier.occupantSlots[0] = rider.GetHandle();
        if (c.suspended) carrier.Suspend();
        carrier.occupantBlockFrame = c.blockFrame;
        EXPECT_EQ(CharacterVariantB::OccupantGate(&carrier, 0, 0), c.expected) << c.what;
    }
}

TEST(CarrierGates, QueriesAnswerFromTheMotionObjectPoliciesAndFields) {
    FrameScope frames;
    frames.Set(20);
    CharacterVariantB carrier;
    // Both the point and its valid byte start at 9, so a valid of 0 shows that the query wrote its
    // answer even without a motion object.
    Character::StoredPoint stored{{9, 9, 9, 9}, 9};
    Vec4 v{};
    EXPECT_EQ(carrier.GetStoredPoint(&stored)->valid, 0) << "no motion object";
    EXPECT_EQ(carrier.GetMotionObjectSpeed(), 0.0f);
    carrier.motionObject = CarrierMotionObject::Create(&carrier);
    carrier.motionObject->desiredVelocity = Vec4{3.0f, 0.0f, 4.0f, 0.0f};
    carrier.motionObject->point = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    carrier.motionObject->pointValid = 1;
    // The speed is the length of the desired velocity: for (3, 0, 4) that is the square root of 9
    // + 16, which is 5.
    EXPECT_FLOAT_EQ(carrier.GetMotionObjectSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(carrier.GetMotionObjectVelocity(&v)->z, 4.0f);
    EXPECT_EQ(carrier.GetStoredPoint(&stored)->valid, 1);
    EXPECT_FLOAT_EQ(stored.point.y, 2.0f);
    CarrierMotionObject::Destroy(carrier.motionObject);
    carrier.motionObject = nullptr;

    carrier.steerValue = 5.0f;
    // Only the range is checked, above zero and below the raw steer value, so the scale factor can
    // be tuned without touching this test.
    EXPECT_GT(carrier.GetSteerRate(), 0.0f);
    EXPECT_LT(carrier.GetSteerRate(), 5.0f) << "the rate is scaled down";
    EXPECT_FALSE(carrier.AcceptsControllerRequestType(0xa1b073aa819d8bc9));
    EXPECT_FALSE(carrier.AcceptsControllerRequestType(0xc92e387fc4a96e1d));
    EXPECT_TRUE(carrier.AcceptsControllerRequestType(0x91dad8e488ad7ddd));

    // The fourth flag: never within a frame of its stamp; else the player's carrier, else bit 4.
    carrier.carrierFlags |= CharacterVariantB::kSpawnOptionFlag;
    CharacterVariantB::StampFlag4(&carrier);
    EXPECT_FALSE(carrier.QueryFlag4());
    frames.Set(21);
    EXPECT_FALSE(carrier.QueryFlag4()) << "the next frame still counts";
    frames.Set(22);
    EXPECT_TRUE(carrier.QueryFlag4());
    carrier.carrierFlags &= ~CharacterVariantB::kSpawnOptionFlag;
    EXPECT_FALSE(carrier.QueryFlag4());
    // The spawn option bit is clear by now, so this yes comes from the ownership flag alone.
    carrier.carrierFlags |= CharacterVariantB::kOwnedByDistinguished;
    EXPECT_TRUE(carrier.QueryFlag4());

    // The player's carrier is never of team 9; others ask their team.
    carrier.team = 9;
    EXPECT_TRUE(carrier.IsNotTeam9());
    // The team is still 9; dropping the ownership flag is what lets it count.
    carrier.carrierFlags &= ~CharacterVariantB::kOwnedByDistinguished;
    EXPECT_FALSE(carrier.IsNotTeam9());

    carrier.Suspend();
    EXPECT_NE(carrier.carrierFlags & CharacterVariantB::kSuspendedFlag, 0);
    carrier.Resume();
    EXPECT_EQ(carrier.carrierFlags & CharacterVariantB::kSuspendedFlag, 0);
    NamedRef::Init(&carrier.overrideSettingsRef, 5, 6);
    carrier.ClearOverrideSettings();
    EXPECT_EQ(carrier.overrideSettingsRef.id, 0u);
}

TEST(CarrierGates, UniqueNameKeysDiffer) {
    CharacterVariantB carrier;
    const uint64_t a = carrier.MakeUniqueNameKey();
    const uint64_t b = carrier.MakeUniqueNameKey();
    EXPECT_NE(a, b);
    EXPECT_NE(a, 0u);
}

// ---- setters ----

TEST(CarrierSetters, OneFrameSettingsNeedARecord) {
    FrameScope frames;
    frames.Set(300);
    uint8_t record = 1;
    NameRegistry::Register(0x5151, &record);
    CharacterVariantB carrier;
    {
        ScopedLogCapture capture;
        CharacterVariantB::SetOneFrameSettings(&carrier, 0x5151);
        EXPECT_EQ(carrier.oneFrameSettingsFrame, 300);
        EXPECT_TRUE(CharacterVariantB::IsOneFrameSettingsActive(&carrier));
        EXPECT_TRUE(capture.Lines().empty());
    }
    {
        ScopedLogCapture capture;
        // This name is not registered. The call overwrites the good stamp of 300 with
        // kFailedFrame, so a failed request also ends the setting that was active before it.
        CharacterVariantB::SetOneFrameSettings(&carrier, 0x5252);
        EXPECT_EQ(carrier.oneFrameSettingsFrame, CharacterVariantB::kFailedFrame);
        EXPECT_FALSE(CharacterVariantB::IsOneFrameSettingsActive(&carrier));
        int32_t errors = 0;
        // Counts error lines only, so messages at other levels do not disturb the expected single
        // error.
        for (const LogLine& line : capture.Lines()) errors += line.level == kErrorLevel ? 1 : 0;
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(capture.Contains("0x0000000000005252"));
    }
    // The registry was handed the address of a local, so the name has to go before the test
    // returns.
    NameRegistry::Unregister(0x5151);
}

TEST(CarrierSetters, StampsAndSettersWriteTheirFields) {
    FrameScope frames;
    frames.Set(40);
    CharacterVariantB carrier;
    carrier.gaitLevel = 3;
    // The level is 3 beforehand; mode 2 must leave it alone, and only the later change to mode 0
    // brings it to 0.
    CharacterVariantB::SetCarrierMode(&carrier, 2);
    EXPECT_EQ(carrier.gaitLevel, 3) << "only mode 0 resets the level";
    CharacterVariantB::SetCarrierMode(&carrier, 0);
    EXPECT_EQ(carrier.gaitLevel, 0);
    CharacterVariantB::SetRecentGaitSelector(&carrier, 1);
    EXPECT_EQ(carrier.gaitTableSelectRecent, 1);
    EXPECT_EQ(carrier.gaitTableSelectFrame, 40);
    CharacterVariantB::StampGaitForce(&carrier);
    CharacterVariantB::StampOccupantBlock(&carrier);
    EXPECT_EQ(carrier.gaitForceFrame, 40);
    EXPECT_EQ(carrier.occupantBlockFrame, 40);
    CharacterVariantB::SetSettingsRecord(&carrier, 0x99);
    CharacterVariantB::SetOverrideSettings(&carrier, 0x98);
    EXPECT_EQ(carrier.settingsRef.id, 0x99u);
    EXPECT_EQ(carrier.settingsRef.group, CharacterVariantB::kSettingsGroup);
    EXPECT_EQ(carrier.overrideSettingsRef.id, 0x98u);
    // Without a motion object this call must simply do nothing; the same call is made again once
    // the object exists and then stamps frame 40.
    CharacterVariantB::StampMotionObject(&carrier);  // nothing to stamp
    carrier.motionObject = CarrierMotionObject::Create(&carrier);
    CharacterVariantB::StampMotionObject(&carrier);
    EXPECT_EQ(carrier.motionObject->stamp, 40);
    // The motion object's forwards: A and B only while the pending seat is valid.
    carrier.pendingOccupantValid = 0;
    // A and C are sent while the pending seat is invalid, and B after it has become valid. The
    // counters end at 0, 1 and 1: A was held back, C does not depend on the seat, and B went
    // through.
    CharacterVariantB::ForwardMotionA(&carrier, 0, 0, 0);
    CharacterVariantB::ForwardMotionC(&carrier, 0, 0, 0);
    carrier.pendingOccupantValid = 1;
    CharacterVariantB::ForwardMotionB(&carrier, 0, 0, 0);
    EXPECT_EQ(carrier.motionObject->forwards[0], 0u);
    EXPECT_EQ(carrier.motionObject->forwards[1], 1u);
    EXPECT_EQ(carrier.motionObject->forwards[2], 1u);
    CarrierMotionObject::Destroy(carrier.motionObject);
    carrier.motionObject = nullptr;
}

// The notice is sent on the change from off to on, not on each call that asks for on. Of the four
// calls, the first and the last make such a change, and the total of 2 also shows that letting go
// sends nothing.
TEST(CarrierSetters, TheBrakeLatchTellsTheDriverOnlyWhenItTurnsOn) {
    ScopedAssertThrow assertThrow;
    TypeXScope typeX;
    CharacterVariantB carrier;
    WorldEntity driver;
    driver.typeRecord = TypeXScope::Record();
    ControllerLink link;
    // The notice reaches the driver through its controller link, and the link's counter and last
    // event are how this test observes it.
    ControllerLinks::Set(&driver, &link);
    carrier.occupantSlots[0] = driver.GetHandle();
    CharacterVariantB::SetBrakeLatched(&carrier, true, 4);
    CharacterVariantB::SetBrakeLatched(&carrier, true, 4);
    EXPECT_EQ(link.events, 1u) << "told once";
    EXPECT_EQ(link.lastEvent, CharacterVariantB::kStuckNotice);
    EXPECT_NE(carrier.carrierFlags & CharacterVariantB::kBrakeLatchFlag, 0);
    CharacterVariantB::SetBrakeLatched(&carrier, false, 0);
    EXPECT_EQ(carrier.carrierFlags & CharacterVariantB::kBrakeLatchFlag, 0);
    CharacterVariantB::SetBrakeLatched(&carrier, true, 4);
    EXPECT_EQ(link.events, 2u) << "told again after the latch let go";
    ControllerLinks::Set(&driver, nullptr);
}

TEST(CarrierSetters, AGaitRepickOnRequestForcesTheTableAndTellsTheDriver) {
    ScopedAssertThrow assertThrow;
    TypeXScope typeX;
    CharacterVariantB carrier;
    // With empty seats the pick still takes place and selects table A; only the notice needs a
    // driver.
    carrier.RepickGait();
    EXPECT_EQ(carrier.gaitTableRef.id, CharacterVariantB::kGaitTableA) << "no driver: the pick alone";
    WorldEntity driver;
    driver.typeRecord = TypeXScope::Record();
    ControllerLink link;
    ControllerLinks::Set(&driver, &link);
    // The back seat is used on purpose, to show that the notice is not reserved for the front one.
    carrier.occupantSlots[1] = driver.GetHandle();
    carrier.RepickGait();
    EXPECT_EQ(link.events, 1u) << "a driver in either slot is told";
    EXPECT_EQ(link.lastEvent, CharacterVariantB::kGaitRepickedNotice);
    ControllerLinks::Set(&driver, nullptr);
}

TEST(CarrierSetters, ABoardingPointUseTellsALiveCarrierWhoUsedIt) {
    Character user;
    // Declared outside the inner block because the boarding point must outlive the carrier it
    // names.
    BoardingPoint* point = nullptr;
    {
        ListeningCarrier carrier;
        point = BoardingPoint::Create(carrier.transform, carrier.GetHandle(), 0, 1, 0);
        ASSERT_NE(point, nullptr);
        CharacterVariantB::OnBoardingPointUsed(point, TypedValue::MakeHandle(EntityHandle{}), 0, 0);
        EXPECT_TRUE(carrier.ids.empty()) << "nobody used it";
        CharacterVariantB::OnBoardingPointUsed(point, TypedValue::MakeHandle(user.GetHandle()), 0, 0);
        // An ASSERT, because the next lines index into the vectors and must not run when no
        // message arrived.
        ASSERT_EQ(carrier.ids.size(), 1u);
        EXPECT_EQ(carrier.ids[0], CharacterVariantB::kBoardingUsedMessage);
        EXPECT_EQ(carrier.senders[0], user.GetHandle());
    }
    // The carrier is gone: the point's use tells nobody and does not fail.
    CharacterVariantB::OnBoardingPointUsed(point, TypedValue::MakeHandle(user.GetHandle()), 0, 0);
    BoardingPoint::Destroy(point);
}

// One carrier is taken through a series of states, and each check relies on what earlier lines
// left set. Moving a step can therefore change what the later ones prove.
TEST(CarrierSetters, ThePredicatesReadTheDriverTheFlagsAndTheMotionObjects) {
    ScopedAssertThrow assertThrow;
    TypeXScope typeX;
    CharacterVariantB carrier;
    WorldEntity driver;
    driver.typeRecord = TypeXScope::Record();
    Character rider;
    // Who controls it.
    EXPECT_FALSE(carrier.IsPlayerControlled());
    EXPECT_FALSE(carrier.HasDriver());
    carrier.occupantSlots[1] = rider.GetHandle();
    EXPECT_FALSE(carrier.IsPlayerControlled()) << "an unannounced rider";
    rider.worldFlags |= CharacterVariantB::kAnnouncedFlag;
    EXPECT_TRUE(carrier.IsPlayerControlled()) << "an announced rider";
    carrier.occupantSlots[1].Clear();
    carrier.carrierFlags |= CharacterVariantB::kOwnedByDistinguished;
    EXPECT_TRUE(carrier.IsPlayerControlled()) << "the player's carrier";
    EXPECT_TRUE(carrier.IsPlayerCarrierOrFlagged());
    carrier.locomotion = CarrierLocomotion::Create();
    carrier.locomotion->alternate = 1;
    // The ownership flag is still set, so the alternate way of moving overrides it for this
    // predicate.
    EXPECT_FALSE(carrier.IsPlayerControlled()) << "not while it moves the alternate way";
    carrier.carrierFlags &= ~CharacterVariantB::kOwnedByDistinguished;
    EXPECT_FALSE(carrier.IsPlayerCarrierOrFlagged());
    // The ownership flag has just been cleared and shown to give no, so this record's 0x2000 flag
    // is the only thing that can turn the answer to yes.
    carrier.behaviourState = BehaviourStateRecord::Create();
    carrier.behaviourState->flags = 0x2000;
    EXPECT_TRUE(carrier.IsPlayerCarrierOrFlagged()) << "its behaviour record's flag";
    BehaviourStateRecord::Release(carrier.behaviourState);
    carrier.behaviourState = nullptr;
    carrier.occupantSlots[0] = driver.GetHandle();
    // The locomotion is still on its alternate way, so a driver gives control where the ownership
    // flag did not.
    EXPECT_TRUE(carrier.IsPlayerControlled());
    EXPECT_TRUE(carrier.HasDriver());
    EXPECT_EQ(carrier.GetDriver(), &driver);
    carrier.occupantSlots[0].Clear();
    // Both seats are empty at this point, so the yes comes from this bit alone. HasDriver being
    // true therefore does not promise that a seat holds a driver.
    carrier.awarenessFlags |= 0x10;
    EXPECT_TRUE(carrier.HasDriver()) << "the character's own driver bit";

    // The current gait entry's riding byte counts only under the alternate way.
    CharacterVariantB::GaitEntry entries[1] = {};
    entries[0].ridingFlag = 1;
    CharacterVariantB::GaitTable table{1, entries};
    NameRegistry::Register(CharacterVariantB::kGaitTableA, &table);
    // The carrier holds an id, not a pointer, so the table must be registered under the same id
    // for the lookup to find it. Table and entries are locals and are unregistered again below.
    NamedRef::Init(&carrier.gaitTableRef, CharacterVariantB::kGaitTableA, CharacterVariantB::kSettingsGroup);
    EXPECT_TRUE(CharacterVariantB::IsGaitEntryRiding(&carrier));
    // The entry's riding byte is still 1; only the locomotion changes, and the answer drops to no.
    carrier.locomotion->alternate = 0;
    EXPECT_FALSE(CharacterVariantB::IsGaitEntryRiding(&carrier));
    NameRegistry::Unregister(CharacterVariantB::kGaitTableA);
    CarrierLocomotion::Destroy(carrier.locomotion);
    carrier.locomotion = nullptr;

    // The motion object's and the motion policy's tests; none without them.
    EXPECT_FALSE(CharacterVariantB::IsMotionInterrupted(&carrier));
    EXPECT_FALSE(CharacterVariantB::MotionPolicyTestA(&carrier, 0));
    CharacterVariantB::ForwardMotionB(&carrier, 0, 0, 0);  // nothing to forward to
    carrier.motionObject = CarrierMotionObject::Create(&carrier);
    carrier.motionPolicy = CarrierPolicy::Create(CarrierPolicy::kMotion);
    EXPECT_FALSE(CharacterVariantB::IsMotionInterrupted(&carrier));
    carrier.motionObject->interrupting = 1;
    EXPECT_TRUE(CharacterVariantB::IsMotionInterrupted(&carrier));
    EXPECT_FALSE(CharacterVariantB::MotionPolicyTestA(&carrier, 0));
    EXPECT_FALSE(CharacterVariantB::MotionPolicyTestB(&carrier, 0));
    // The two policy bytes are switched on one after the other, and A is checked while only B is
    // set, so mixing up the two fields would be caught.
    carrier.motionPolicy->testB = 1;
    EXPECT_FALSE(CharacterVariantB::MotionPolicyTestA(&carrier, 0));
    EXPECT_TRUE(CharacterVariantB::MotionPolicyTestB(&carrier, 0));
    carrier.motionPolicy->testA = 1;
    EXPECT_TRUE(CharacterVariantB::MotionPolicyTestA(&carrier, 0));
    CarrierPolicy::Destroy(carrier.motionPolicy);
    carrier.motionPolicy = nullptr;
    CarrierMotionObject::Destroy(carrier.motionObject);
    carrier.motionObject = nullptr;
}

TEST(CarrierSetters, TheSettingsDumpIsOneLineWithTheRecordsValues) {
    CharacterVariantB carrier;
    CharacterVariantB::DumpSettings(&carrier);  // no record: nothing
    CharacterVariantB::Settings settings{
        {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f}, nullptr, {}, nullptr, {}};
    NameRegistry::Register(0x5353, &settings);
    NamedRef::Init(&carrier.settingsRef, 0x5353, CharacterVariantB::kSettingsGroup);
    // The capture opens after the call without a record, so the single expected line belongs to
    // the second dump.
    ScopedLogCapture capture;
    CharacterVariantB::DumpSettings(&carrier);
    const std::vector<LogLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5"), std::string::npos) << lines[0].text;
    NameRegistry::Unregister(0x5353);
}

// The block is never used as objects: the fields merely hold addresses at chosen offsets, which
// Relocate may adjust but nothing may dereference. A pointer at oldBlock + 16 must come out as
// newBlock + 16, while null and an address outside the block stay as they were.
TEST(CarrierSetters, AMemoryMoveRebasesOnlyPointersIntoTheMovedBlock) {
    CharacterVariantB carrier;
    alignas(16) unsigned char oldBlock[256];
    CarrierPolicy outside{};
    // Offset 0 tests the lower bound of the range, which must count as inside.
    carrier.auxObject = reinterpret_cast<CarrierPolicy*>(oldBlock);  // the block's first byte
    carrier.motionPolicy = reinterpret_cast<CarrierPolicy*>(oldBlock + 16);
    carrier.occupantLink = reinterpret_cast<OccupantLink*>(oldBlock + 64);
    carrier.motionObject = reinterpret_cast<CarrierMotionObject*>(oldBlock + 32);
    carrier.cuePlayer = reinterpret_cast<CuePlayer*>(oldBlock + 48);
    carrier.gaitNavHelper = reinterpret_cast<GaitTestObject*>(oldBlock + 96);
    carrier.occupancyPolicy = reinterpret_cast<CarrierPolicy*>(oldBlock + 80);
    // Points at a separate local, so adding the offset to it would be wrong.
    carrier.boardingPoints[1] = reinterpret_cast<BoardingPoint*>(&outside);
    // The character's own pointers move first (its agent trail stands for them).
    Vec4* const trail = carrier.navAgent.extra.storage;
    carrier.navAgent.extra.storage = reinterpret_cast<Vec4*>(oldBlock + 240);
    carrier.boardingPoints[2] = reinterpret_cast<BoardingPoint*>(oldBlock + 128);
    // The inline lists start naming their own entries; two of them are taken to lie in the block.
    EXPECT_EQ(carrier.pointList40.data, carrier.pointList40.entries);
    EXPECT_EQ(carrier.pointList40.capacity, 40);
    EXPECT_EQ(carrier.pointListA5.data, carrier.pointListA5.entries);
    EXPECT_EQ(carrier.pointListB5.capacity, 5);
    carrier.pointList40.data = reinterpret_cast<uint64_t*>(oldBlock + 160);
    carrier.pointListA5.data = reinterpret_cast<Vec4*>(oldBlock + 192);
    carrier.pointListB5.data = reinterpret_cast<Vec4*>(oldBlock + 224);
    // The block moved to newBlock; the pointers into it follow.
    alignas(16) unsigned char newBlock[256];
    const ptrdiff_t delta = newBlock - oldBlock;
    // The arguments are the distance moved and the old range, given as its first byte and one past
    // its last.
    carrier.Relocate(delta, oldBlock, oldBlock + sizeof oldBlock);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.motionPolicy), newBlock + 16);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.occupantLink), newBlock + 64);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.motionObject), newBlock + 32);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.cuePlayer), newBlock + 48);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.gaitNavHelper), newBlock + 96);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.boardingPoints[2]), newBlock + 128);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.pointList40.data), newBlock + 160);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.pointListA5.data), newBlock + 192);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.pointListB5.data), newBlock + 224);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.occupancyPolicy), newBlock + 80);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.navAgent.extra.storage), newBlock + 240);
    carrier.navAgent.extra.storage = trail;
    EXPECT_EQ(carrier.boardingPoints[1], reinterpret_cast<BoardingPoint*>(&outside)) << "outside the block";
    EXPECT_EQ(reinterpret_cast<unsigned char*>(carrier.auxObject), newBlock) << "its first byte is inside";
    EXPECT_EQ(carrier.boardingPoints[0], nullptr) << "null stays null";
    // The made-up addresses are cleared so that the carrier's destructor does not take them for
    // objects it has to deal with.
    carrier.auxObject = nullptr;
    carrier.motionObject = nullptr;
    carrier.cuePlayer = nullptr;
    carrier.gaitNavHelper = nullptr;
    carrier.motionPolicy = nullptr;
    carrier.occupantLink = nullptr;
    carrier.occupancyPolicy = nullptr;
    carrier.boardingPoints[1] = carrier.boardingPoints[2] = nullptr;
}

}  // namespace

namespace {

TEST(CarrierAnimNode, TheRegistryBuildsItByHashWithItsFields) {
    // The node is looked up by its type hash, so the registry is built before the first
    // CreateNode.
    TypeRegistry::Build();
    Character owner;
    GraphNode* node = NodeGraph::CreateNode(CarrierAnimNode::kTypeHash, &owner);
    ASSERT_NE(node, nullptr);
    // CreateNode returns the base type; the cast proves that the hash really built the carrier's
    // node class and gives access to its fields.
    auto* carrierNode = dynamic_cast<CarrierAnimNode*>(node);
    ASSERT_NE(carrierNode, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % CarrierAnimNode::kNodeAlignment, 0u);
    EXPECT_EQ(carrierNode->graphName, SmallComponentBase::kDefaultGraph);
    EXPECT_EQ(carrierNode->defaultWord, SmallComponentBase::kDefaultWord);
    EXPECT_EQ(carrierNode->slotIndex, -1);
    EXPECT_EQ(GraphNode::GetOwner(node), &owner);
    // Without a memory argument the node is a heap object owned by the caller, and it is deleted
    // through the base pointer.
    delete node;

    alignas(32) unsigned char memory[sizeof(CarrierAnimNode)];
    GraphNode* placed = NodeGraph::CreateNode(CarrierAnimNode::kTypeHash, &owner, memory);
    EXPECT_EQ(static_cast<void*>(placed), static_cast<void*>(memory)) << "built in the memory given";
    // This node lives in the local buffer, so only its destructor is run; deleting it would try to
    // free stack memory.
    placed->~GraphNode();
}

}  // namespace

namespace {

TEST(CarrierSetters, ARecordSourceOfTheCarrierIsOfKind4AndCallsItBack) {
    CharacterVariantB carrier;
    carrier.team = 5;
    RecordSource record;
    carrier.FillRecordSource(&record, 0, 0);
    EXPECT_EQ(record.kind, 4);
    EXPECT_EQ(record.callbackHandle, carrier.GetHandle());
    // The team is filled in by the base character's part, so seeing 5 here shows that the carrier
    // adds to that part instead of replacing it.
    EXPECT_EQ(record.team, 5) << "the character's part came first";
    EXPECT_NE(record.flags & RecordSource::kFilled, 0);
    carrier.FillRecordSource(nullptr, 0, 0);  // nothing to fill
}

TEST(CarrierSetters, TheRiddenControlTickPausesTheMotionWhileTheCarrierIsHeld) {
    CharacterVariantB carrier;
    carrier.motionObject = CarrierMotionObject::Create(&carrier);
    ASSERT_NE(carrier.motionObject, nullptr);
    // Resume is raised and the weight lowered beforehand, so that the first tick has something
    // visible to change: the weight goes from 0.25 to 1 and the flag from 1 to 0.
    carrier.motionObject->resume = 1;
    carrier.motionObject->weight = 0.25f;
    CharacterVariantB::RiddenControlTick(&carrier);
    EXPECT_EQ(carrier.motionObject->paused, 0);
    EXPECT_EQ(carrier.motionObject->weight, 1.0f) << "resumed at full weight";
    EXPECT_EQ(carrier.motionObject->resume, 0) << "outside ridden control the resume flag drops";
    // Mode 1 is the only thing changed between the two ticks, and it turns the running motion into
    // a paused one whose sub-object is stopped once.
    CharacterVariantB::SetCarrierMode(&carrier, 1);
    CharacterVariantB::RiddenControlTick(&carrier);
    EXPECT_EQ(carrier.motionObject->paused, 1);
    EXPECT_EQ(carrier.motionObject->stops, 1u) << "its sub-object was stopped";
    CarrierMotionObject::Destroy(carrier.motionObject);
    carrier.motionObject = nullptr;
}

TEST(CarrierSetters, TheStateObjectsStepRunsTheRiddenControlTickThenTheCharactersStep) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    ASSERT_NE(Entity::CreateEngineStateRecord(&carrier), nullptr);
    carrier.motionObject = CarrierMotionObject::Create(&carrier);
    ASSERT_NE(carrier.motionObject, nullptr);
    // The weight serves as a trace of the tick: nothing else in this test raises it, so a value of
    // 1 afterwards means that the carrier's handler was reached.
    carrier.motionObject->weight = 0.25f;
    // The state record has to exist and the carrier's handlers have to be installed on it before
    // the step, since the step reaches the carrier through them.
    Entity::SetStateHandlers(&carrier, carrier.GetStateHandlers());
    // The count is taken beforehand and compared as a difference, so the test does not depend on
    // where the counter starts.
    const uint32_t steps = carrier.stateSteps;
    Entity::StepStateObject(&carrier, 0, 0, 0);
    EXPECT_EQ(carrier.motionObject->weight, 1.0f) << "the tick ran";
    EXPECT_EQ(carrier.stateSteps, steps + 1) << "then the character's own step";
    EXPECT_EQ(Entity::GetStateObject(&carrier)->holderSteps, 1u);
    CarrierMotionObject::Destroy(carrier.motionObject);
    carrier.motionObject = nullptr;
}

}  // namespace
