/*
 * Checks how a CharacterVariantB carrier fills and empties its two occupant slots, 0 in front and
 * 1 at the back, and what must change along with them. The CarrierSlots tests mostly set the
 * carrier's fields by hand and read its static queries, while the CarrierSeating tests mostly seat
 * through ReleaseOccupant, SetSlotObject or a pending request and then inspect rider, carrier,
 * request entry and messages. ReleaseOccupant seats the occupant it is given and empties the slot
 * when given null. Each test gets a fresh fixture, but the player character, GlobalModeFlag and
 * team relations outlive it, so tests put them back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "behaviour/behaviour_module0.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "character/variants/tests/carrier_fixture.h"
#include "components/character_component15.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/data/data_ref.h"
#include "engine/events/script_event.h"
#include "engine/motion/motion_mode.h"
#include "engine/players/controller_link.h"
#include "engine/players/player_entities.h"
#include "engine/world/entity_state.h"
#include "engine/world/keyed_values.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/event_tracker.h"
#include "options/boarding_point.h"
#include "options/local_player_team.h"

namespace {

// Slot number 2 means either slot, with the front one preferred: when both are taken,
// GetOccupantCharacter(2) answers with riders[0].
TEST(CarrierSlots, GettersReadTheLiveSlots) {
    ScopedAssertThrow assertThrow;
    struct Case {
        bool front, back;
        int32_t level;
        bool either;
        int32_t slotTwoFrom;  // the slot GetOccupantCharacter(2) answers from, -1 for null
    };
    // The level is not a head count. A rider in the back alone gives 0, the same as an empty
    // carrier, so only IsSlotOccupied(2) tells those two rows apart; the front alone gives 1 and
    // both together give 2.
    const Case cases[] = {
        {false, false, 0, false, -1},
        {false, true, 0, true, 1},
        {true, false, 1, true, 0},
        {true, true, 2, true, 0},
    };
    for (const Case& c : cases) {
        // Carrier and riders are built anew for each row, so no handle from the row before can
        // make a slot look taken.
        CharacterVariantB carrier;
        Character riders[2];
        if (c.front) carrier.occupantSlots[0] = riders[0].GetHandle();
        if (c.back) carrier.occupantSlots[1] = riders[1].GetHandle();
        EXPECT_EQ(CharacterVariantB::OccupancyLevel(&carrier), c.level) << c.front << c.back;
        EXPECT_EQ(CharacterVariantB::IsSlotOccupied(&carrier, 2), c.either) << c.front << c.back;
        EXPECT_EQ(CharacterVariantB::IsSlotOccupied(&carrier, 1), c.back);
        EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 2),
                  c.slotTwoFrom < 0 ? nullptr : &riders[c.slotTwoFrom])
            << c.front << c.back;
    }
}

// A handle is live only while its id matches the entity found at its slot. Raising the id by one
// keeps the slot valid but breaks the match, and all three queries must then treat the occupant as
// absent.
TEST(CarrierSlots, AHandleWhoseSlotNowHoldsAnotherIdIsNotLive) {
    CharacterVariantB carrier;
    Character rider;
    carrier.occupantSlots[0] = rider.GetHandle();
    carrier.occupantSlots[0].id += 1;  // the slot names an entity, but not this id
    EXPECT_FALSE(CharacterVariantB::IsSlotOccupied(&carrier, 0));
    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(&carrier, 0), nullptr);
    EXPECT_EQ(CharacterVariantB::OccupancyLevel(&carrier), 0);
}

TEST(CarrierSlots, AFreeSlotIsSoughtInTheRequestsOrder) {
    struct Case {
        bool front, back;
        int32_t kind;
        CharacterVariantB::FreeSeat expected;
    };
    // Kinds 0 and 2 look at the front slot first, kind 1 at the back. With the front taken, kind 2
    // moves on to {1, 1}; with the back taken, kind 1 moves on to {0, 1}. A full carrier gives
    // seat 0 with free 0, so seat means nothing until free has been checked.
    const Case cases[] = {
        {false, false, 0, {0, 1}}, {false, false, 2, {0, 1}}, {false, false, 1, {1, 1}},
        {true, false, 2, {1, 1}},  {false, true, 1, {0, 1}},  {true, true, 0, {0, 0}},
        {true, true, 1, {0, 0}},   {true, true, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        CharacterVariantB carrier;
        Character riders[2];
        if (c.front) carrier.occupantSlots[0] = riders[0].GetHandle();
        if (c.back) carrier.occupantSlots[1] = riders[1].GetHandle();
        // Starting from 9 and 9 shows that both fields are written on every path, including the
        // one that finds no free slot.
        CharacterVariantB::FreeSeat out{9, 9};
        CharacterVariantB::FindFreeOccupantSlot(&carrier, &out, c.kind);
        EXPECT_EQ(out.seat, c.expected.seat) << c.front << c.back << c.kind;
        EXPECT_EQ(out.free, c.expected.free) << c.front << c.back << c.kind;
    }
}

TEST(CarrierSlots, SlotTwoTouchesTheFrontEntityEvenWhenTheAnswerComesFromTheBack) {
    ScopedAssertThrow assertThrow;
    TypeRegistry::Build();
    TypeXScope typeX;
    CharacterVariantB carrier;
    Character front;
    WorldEntity back;
    // Only the back entity carries the type X record, so the search of slot 2 has to pass over the
    // front one before it can answer.
    back.typeRecord = TypeXScope::Record();
    carrier.occupantSlots[0] = front.GetHandle();
    carrier.occupantSlots[1] = back.GetHandle();
    // Both counters start from zero here, so the values of 1 expected below come from the single
    // GetOccupantOfTypeX call.
    front.touched = 0;
    back.touched = 0;
    // The carrier is occupied, so the left side is true and the touched count decides the result:
    // asking whether a slot is taken must leave the entity untouched.
    EXPECT_FALSE(CharacterVariantB::IsSlotOccupied(&carrier, 2) && front.touched != 0)
        << "the test touches nothing";
    EXPECT_EQ(CharacterVariantB::GetOccupantOfTypeX(&carrier, 2), &back);
    EXPECT_EQ(front.touched, 1);
    EXPECT_EQ(back.touched, 1);
    // Slot 0 asked for by itself does not fall through to the back. The front entity is not of
    // type X, so the answer is null.
    EXPECT_EQ(CharacterVariantB::GetOccupantOfTypeX(&carrier, 0), nullptr);
}

TEST(CarrierSlots, BoardingPointsFollowTheirOrder) {
    CharacterVariantB carrier;
    BoardingPoint* points[4];
    for (int32_t i = 0; i < 4; ++i) {
        int32_t slot = -1, side = -1;
        // Kinds 0 to 3 each decode to a slot and a side. The points are stored under their kind as
        // index, and the lookups below depend on that order.
        ASSERT_TRUE(CharacterVariantB::DecodeBoardingKind(&slot, &side, i));
        uint64_t name = 0;
        CharacterVariantB::SlotNameHash(&name, slot, side != 0);
        points[i] = BoardingPoint::Create(carrier.transform, carrier.GetHandle(), slot, side, name);
        // From here the carrier owns the point, so the test must not destroy it as well.
        carrier.boardingPoints[i] = points[i];
    }
    struct Case {
        int32_t slot, side, index;
    };
    // Within a slot, side 1 comes before side 0, so slot 1 with side 0 is index 3. A slot other
    // than 0 or 1 falls back to point 0 whatever the side, as the rows for slots 5 and 2 show, so
    // a non-null answer does not prove that the slot exists.
    for (const Case& c :
         {Case{0, 1, 0}, Case{0, 0, 1}, Case{1, 1, 2}, Case{1, 0, 3}, Case{5, 0, 0}, Case{2, 1, 0}}) {
        EXPECT_EQ(CharacterVariantB::GetBoardingPoint(&carrier, c.slot, c.side), points[c.index])
            << c.slot << c.side;
        uint32_t id = 0;
        CharacterVariantB::GetBoardingPointId(&carrier, &id, c.slot, c.side);
        EXPECT_EQ(id, points[c.index]->id);
    }
    uint32_t ids[4] = {};
    // The count limits how much of the caller's array is written: 3 leaves ids[3] at zero. Asking
    // for 9 is cut down to the 4 points there are, so the array of 4 is not overrun.
    EXPECT_EQ(CharacterVariantB::GetBoardingPointIds(&carrier, ids, 3), 3);
    EXPECT_EQ(ids[2], points[2]->id);
    EXPECT_EQ(ids[3], 0u) << "at most count written";
    EXPECT_EQ(CharacterVariantB::GetBoardingPointIds(&carrier, ids, 9), 4);
    int32_t slot = 7, side = 7;
    // A kind past the last is refused, and the slot output keeps its earlier 7, so callers must
    // test the result before using what they passed in.
    EXPECT_FALSE(CharacterVariantB::DecodeBoardingKind(&slot, &side, 4));
    EXPECT_EQ(slot, 7);
    uint64_t name = 0;
    // SlotNameHash returns the pointer it was given, which lets the result be read in the same
    // expression.
    EXPECT_EQ(*CharacterVariantB::SlotNameHash(&name, 1, false), 0xadb54f2ca74d7342u);
    EXPECT_EQ(*CharacterVariantB::SlotNameHash(&name, 0, true), 0xa097110aa95cefc4u);
    // The carrier's destruction frees its points.
}

TEST(CarrierSlots, NamedCarriersAndTheOwner) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier, other;
    Character player, owner;
    // Named as the distinguished carrier, but the distinguished handle is empty.
    carrier.nameHash = CharacterVariantB::kGlobalCarrierName;
    // The global carrier is found through this static handle and not by comparing names: carrier
    // bears the name, yet the lookup gives null while the handle is empty and gives other once the
    // handle points there.
    CharacterVariantB::globalCarrierHandle.Clear();
    EXPECT_EQ(CharacterVariantB::FindByNameHash(CharacterVariantB::kGlobalCarrierName), nullptr);
    CharacterVariantB::globalCarrierHandle = other.GetHandle();
    EXPECT_EQ(CharacterVariantB::FindByNameHash(CharacterVariantB::kGlobalCarrierName), &other);
    EXPECT_TRUE(CharacterVariantB::IsGlobalCarrier(&other));
    EXPECT_TRUE(CharacterVariantB::IsPlayerOrGlobalCarrier(&other));
    EXPECT_FALSE(CharacterVariantB::IsPlayerOrGlobalCarrier(&carrier));
    // The handle is static and other is a local, so it is cleared before the test ends and later
    // lookups start from an empty handle.
    CharacterVariantB::globalCarrierHandle.Clear();

    // The player's carrier is the one the player rides.
    SetPlayerCharacter(&player);
    // Both player carrier names resolve through the rider's carrierHandle, so this assignment
    // alone makes carrier the answer to either of them.
    player.carrierHandle = carrier.GetHandle();
    EXPECT_EQ(CharacterVariantB::FindByNameHash(CharacterVariantB::kPlayerCarrierName), &carrier);
    EXPECT_EQ(CharacterVariantB::FindByNameHash(CharacterVariantB::kPlayerCarrierNameB), &carrier);

    carrier.ownerHandle = owner.GetHandle();
    EXPECT_EQ(CharacterVariantB::GetOwnerCharacter(&carrier), &owner);
    // This flag overrides ownerHandle. The handle still names owner, but GetOwnerCharacter now
    // answers with the player, and the carrier also starts to count as the player's.
    carrier.carrierFlags |= CharacterVariantB::kOwnedByDistinguished;
    EXPECT_EQ(CharacterVariantB::GetOwnerCharacter(&carrier), &player);
    EXPECT_TRUE(CharacterVariantB::IsPlayerOrGlobalCarrier(&carrier));
    // player is a local, so the global pointer to it has to be dropped before it goes out of
    // scope.
    SetPlayerCharacter(nullptr);
}

TEST(CarrierSlots, ConstructionSetsTheDefaults) {
    CharacterVariantB carrier;
    // Comparing the whole word shows that the enabled flag is set and that every other bit starts
    // clear.
    EXPECT_EQ(carrier.carrierFlags, CharacterVariantB::kEnabledFlag);
    // A new carrier starts with pending slot 1, while an applied request leaves 2 behind. A value
    // of 2 is therefore not the only state in which nothing is waiting.
    EXPECT_EQ(carrier.pendingOccupant.slot, 1);
    EXPECT_EQ(carrier.pendingOccupant.line, 324);
    EXPECT_EQ(carrier.stateIndex, -1);
    EXPECT_EQ(carrier.lastSteerValue, -1.0f);
    EXPECT_EQ(carrier.oneFrameSettingsFrame, -1000);
    EXPECT_EQ(carrier.profileKey, CharacterVariantB::kDefaultProfileKey);
    EXPECT_EQ(carrier.speedScale, 1.0f);
    EXPECT_EQ(carrier.moveTargetPoint.x, kNoPosition.x);
}

// Records the slot events posted to the global queue, in order.
class CarrierSeating : public ::testing::Test {
protected:
    // The queue is shared by the whole process, so it is emptied before the listeners go in;
    // otherwise messages left by an earlier test would be counted as this one's.
    void SetUp() override {
        GetGlobalMessageQueue()->Clear();
        for (uint64_t id :
             {CharacterVariantB::kOccupantSeatedMessage, CharacterVariantB::kOccupantReleasedMessage})
            RegisterNamedMessageListener(id, &Hear, this);
        // Team 3 gives the carrier a side of its own, which the relation test needs once the
        // occupant with another team has left.
        carrier_.team = 3;
        carrier_.requestSlot = CreateRequestHolder<ActionRequestHolder>(carrier_.GetHandle());
        // Leaving hands the request entry a payload only for an occupant with this flag, so the
        // payload checks depend on it.
        for (Character& rider : riders_) rider.worldFlags |= CharacterVariantB::kAnnouncedFlag;
    }
    // The listeners hold a pointer to this fixture, which is destroyed after the test, so they are
    // removed with the same id, function and context they were registered with. Clearing the queue
    // drops what was posted but never pumped.
    void TearDown() override {
        for (uint64_t id :
             {CharacterVariantB::kOccupantSeatedMessage, CharacterVariantB::kOccupantReleasedMessage})
            UnregisterNamedMessageListener(id, &Hear, this);
        GetGlobalMessageQueue()->Clear();
    }
    // The listener is a plain function, so the fixture travels through the context pointer. Only
    // the id is kept, as the tests compare which events came and in what order.
    static void Hear(void* context, NamedMessage* message) {
        static_cast<CarrierSeating*>(context)->heard_.push_back(message->id);
    }
    // Slot messages wait in the queue until it is pumped. The list is cleared first, so each call
    // returns just the events posted since the previous pump.
    std::vector<uint64_t> Pump() {
        heard_.clear();
        GetGlobalMessageQueue()->Pump();
        return heard_;
    }
    // Zero means that the request entry holds no payload of this type, so a missing payload fails
    // a comparison instead of being read through null.
    uint64_t PayloadName() {
        const TypedPayloadA9a0* payload = TypedPayloadA9a0::Cast(carrier_.requestSlot);
        return payload != nullptr ? payload->definitionName : 0;
    }

    ScopedAssertThrow assertThrow_;
    CharacterVariantB carrier_;
    // Members are destroyed in reverse order, so the riders go before carrier_. Several tests end
    // with a rider still seated, which leaves the carrier holding handles to occupants that are
    // already gone.
    Character riders_[2];
    std::vector<uint64_t> heard_;
};

TEST_F(CarrierSeating, SeatingTellsTheOccupantAndTheWorld) {
    // The result tells whether any slot is taken after the call, not whether the call changed
    // something: emptying an empty carrier gives false and seating a rider gives true.
    EXPECT_FALSE(CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false)) << "nothing sits anywhere";
    EXPECT_TRUE(CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false));
    EXPECT_EQ(carrier_.occupantSlots[0].Resolve(), &riders_[0]);
    EXPECT_EQ(carrier_.ownerHandle.Resolve(), &riders_[0]);
    EXPECT_EQ(riders_[0].carrierHandle.Resolve(), &carrier_);
    EXPECT_EQ(riders_[0].supportState, 1);
    EXPECT_EQ(riders_[0].freeSimulation, 0);
    EXPECT_EQ(Pump(), std::vector<uint64_t>{CharacterVariantB::kOccupantSeatedMessage});
    // The payload depends on how many are aboard and not on the direction of the change: one rider
    // taking a seat gives the same name as one of two riders leaving.
    EXPECT_EQ(PayloadName(), CharacterVariantB::kOneLeftPayload)
        << "the occupancy payload names a full carrier";

    // The same occupant again: nothing changes and nothing is posted.
    riders_[0].supportState = 0;
    // The supportState set to 0 just above is a probe. Had the seating steps run a second time,
    // they would have put it back to 1.
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    EXPECT_EQ(riders_[0].supportState, 0);
    EXPECT_TRUE(Pump().empty());
}

TEST_F(CarrierSeating, ACarrierWithoutARequestEntryStillAnnouncesItsOccupants) {
    // The entry is only set aside and is given back at the end, so the fixture's carrier leaves
    // the test with what SetUp gave it.
    auto* entry = carrier_.requestSlot;
    carrier_.requestSlot = nullptr;
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false);
    EXPECT_EQ(Pump(), (std::vector<uint64_t>{CharacterVariantB::kOccupantSeatedMessage,
                                             CharacterVariantB::kOccupantReleasedMessage}));
    carrier_.requestSlot = entry;
}

TEST_F(CarrierSeating, AnOccupantChangingSlotsLeavesItsOldOne) {
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 1, false);
    EXPECT_EQ(carrier_.ownerHandle.Resolve(), nullptr) << "slot 1 leaves the owner";
    // No release comes in between. Seating a rider who already sits in the other slot must empty
    // that slot, or one rider would hold both. Only slot 0 sets the owner, so the move also makes
    // the rider the owner.
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    EXPECT_EQ(carrier_.occupantSlots[0].Resolve(), &riders_[0]);
    EXPECT_FALSE(carrier_.occupantSlots[1].IsLive());
    EXPECT_EQ(carrier_.ownerHandle.Resolve(), &riders_[0]);
}

TEST_F(CarrierSeating, ReleasesHandTheRequestEntryHowManyStay) {
    // Only riders_[1] gets an event tracker, so the two releases below take different paths: a
    // tracked occupant keeps its motion mode and an untracked one is put in mode 5.
    riders_[1].eventTracker = new EventTracker();
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[1], 1, false);
    EXPECT_EQ(riders_[1].eventTracker->seatedInCarrier, 1);
    // Drains the two seated events, so the later pump returns the release event alone.
    Pump();

    // Set after seating, so a mode of 0 after the release proves that the release itself left it
    // alone.
    Entity::SetMotionMode(&riders_[1], 0, -1.0f);
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 1, false);
    EXPECT_EQ(PayloadName(), CharacterVariantB::kOneLeftPayload) << "one of two left";
    EXPECT_EQ(riders_[1].eventTracker->seatedInCarrier, 0);
    EXPECT_EQ(Entity::GetMotionMode(&riders_[1]), 0) << "a tracked occupant keeps its motion mode";
    EXPECT_EQ(riders_[1].carrierHandle.Resolve(), nullptr);
    EXPECT_EQ(carrier_.lastOccupant.Resolve(), &riders_[1]);
    EXPECT_EQ(Pump(), std::vector<uint64_t>{CharacterVariantB::kOccupantReleasedMessage});

    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false);
    EXPECT_TRUE(RequestHolder::IsEmpty(carrier_.requestSlot)) << "an empty carrier clears its request entry";
    EXPECT_EQ(Entity::GetMotionMode(&riders_[0]), 5) << "an untracked occupant is set free";
    EXPECT_EQ(carrier_.ownerHandle.Resolve(), nullptr);
    // The test allocated the tracker and frees it, then clears the pointer so that the rider,
    // which outlives this body, is not left with a dangling one.
    delete riders_[1].eventTracker;
    riders_[1].eventTracker = nullptr;
}

// The request entry tells its owner each payload it is handed; without an owner, the listeners.
std::vector<uint64_t> g_handed;
// Arg 0 carries the payload record. The tag is tested before the downcast because static_cast
// checks nothing at run time; null records and payloads of other types are skipped.
void HearHanded(void* /*context*/, NamedMessage* message) {
    const auto* payload = static_cast<const TypedPayload*>(message->Arg(0).GetRecord());
    if (payload != nullptr && payload->tag == TypedPayloadA9a0::kTag)
        g_handed.push_back(static_cast<const TypedPayloadA9a0*>(payload)->definitionName);
}

TEST_F(CarrierSeating, TheLastLeavingOccupantHandsTheEmptyCarrierPayload) {
    carrier_.requestSlot->owner = EntityHandle{};
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[1], 1, false);
    g_handed.clear();
    // Registered after the seatings, so only what the departures hand over is logged. With two
    // aboard, the first to leave gives kOneLeftPayload and the second kLastLeftPayload. The entry
    // is empty afterwards, so the last payload can only be seen by listening. No pump is needed
    // for these messages to arrive.
    RegisterNamedMessageListener(kRequestChangedMessage, &HearHanded, nullptr);
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false);
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 1, false);
    UnregisterNamedMessageListener(kRequestChangedMessage, &HearHanded, nullptr);
    EXPECT_EQ(g_handed, (std::vector<uint64_t>{CharacterVariantB::kOneLeftPayload,
                                               CharacterVariantB::kLastLeftPayload}));
    // An occupant nobody announces leaves without a payload.
    riders_[0].worldFlags = 0;
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    g_handed.clear();
    RegisterNamedMessageListener(kRequestChangedMessage, &HearHanded, nullptr);
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false);
    UnregisterNamedMessageListener(kRequestChangedMessage, &HearHanded, nullptr);
    EXPECT_TRUE(g_handed.empty());
}

TEST_F(CarrierSeating, AnEmptyCarrierFollowsItsOwnTeamAgain) {
    TeamRelationTable* table = TeamRelations::GetTable();
    // The relation table is shared, so it is reset before use and again at the end to keep the
    // hostility set here out of other tests.
    TeamRelations::Reset(table);
    uint8_t local = 0;
    GetLocalPlayerTeam(&local);
    // Only team 5 is made hostile to the local player's team. The relation is therefore 1 while
    // the rider of team 5 sits in front, and falls back to 0 when the carrier's own team 3 decides
    // again.
    TeamRelations::SetHostile(table, 5, local, true);
    riders_[0].team = 5;
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    EXPECT_EQ(carrier_.playerRelation, 1) << "the occupant's team decides while it sits";
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false);
    EXPECT_EQ(carrier_.playerRelation, 0) << "the carrier's own team 3 is not hostile";
    TeamRelations::Reset(table);
}

TEST_F(CarrierSeating, APendingRequestSeatsOnceAndIsCleared) {
    CharacterVariantB::SetPendingOccupant(&carrier_, &riders_[1], 0);
    EXPECT_EQ(carrier_.pendingOccupant.slot, 0);
    // SetPendingOccupant only stores the request; the seating happens here. Applying also clears
    // the handle and sets the slot to 2, so a second call has nothing to seat.
    CharacterVariantB::ApplyPendingOccupant(&carrier_);
    EXPECT_EQ(carrier_.occupantSlots[0].Resolve(), &riders_[1]);
    EXPECT_EQ(carrier_.pendingOccupant.slot, 2);
    EXPECT_FALSE(carrier_.pendingOccupant.occupant.IsSet());

    // A request for a seated occupant is dropped.
    CharacterVariantB::SetPendingOccupant(&carrier_, &riders_[1], 1);
    CharacterVariantB::ApplyPendingOccupant(&carrier_);
    EXPECT_FALSE(carrier_.occupantSlots[1].IsLive());
    EXPECT_EQ(carrier_.pendingOccupant.slot, 2);
}

TEST_F(CarrierSeating, APendingRequestMovesBackBehindATypeXOccupant) {
    TypeRegistry::Build();
    TypeXScope typeX;
    WorldEntity object;
    object.typeRecord = TypeXScope::Record();
    CharacterVariantB::SetSlotObject(&carrier_, &object, 0);
    EXPECT_EQ(CharacterVariantB::GetOccupantOfTypeX(&carrier_, 0), &object);
    // The request asks for slot 0, which the type-X object holds, so applying it puts the rider in
    // slot 1 and leaves the object in place.
    CharacterVariantB::SetPendingOccupant(&carrier_, &riders_[0], 0);
    CharacterVariantB::ApplyPendingOccupant(&carrier_);
    EXPECT_EQ(carrier_.occupantSlots[1].Resolve(), &riders_[0]);
    EXPECT_EQ(Entity::GetMotionMode(&riders_[0]), 4) << "seated behind a type-X occupant";
    // A null object empties the slot only when a type-X occupant is in it. The call below on slot
    // 1, where a character sits, therefore changes nothing.
    CharacterVariantB::SetSlotObject(&carrier_, nullptr, 0);
    EXPECT_FALSE(carrier_.occupantSlots[0].IsLive());
    EXPECT_EQ(carrier_.lastOccupant.Resolve(), &object);
    // Without an object, a slot that holds no type-X occupant is left alone.
    CharacterVariantB::SetSlotObject(&carrier_, nullptr, 1);
    EXPECT_EQ(carrier_.occupantSlots[1].Resolve(), &riders_[0]);
}

TEST_F(CarrierSeating, TheCollisionFilterFollowsTheFrontOccupant) {
    struct Case {
        bool playerCarrier, frontHasBit;
        CharacterVariantB::FilterRequest request;
        bool expected;
    };
    // In a request, the second value forces and the first is the state forced. Unforced, the bit
    // is set when the carrier is the player's or the front occupant has it. {0, 1} clears it
    // although the front occupant has it, and {1, 1} sets it although neither condition holds.
    const Case cases[] = {
        {false, false, {0, 0}, false}, {false, true, {0, 0}, true},  {true, false, {0, 0}, true},
        {false, true, {0, 1}, false},  {false, false, {1, 1}, true},
    };
    for (const Case& c : cases) {
        CharacterVariantB carrier;
        Character front;
        carrier.occupantSlots[0] = front.GetHandle();
        if (c.playerCarrier) carrier.carrierFlags |= CharacterVariantB::kOwnedByDistinguished;
        if (c.frontHasBit) front.physicsProxy.filterFlags |= CharacterVariantB::kOccupiedFilterBit;
        // The occupied bit starts set, so the rows expecting false prove that it is cleared. Bit 0
        // is there to show that the refresh leaves unrelated bits alone.
        carrier.physicsProxy.filterFlags = CharacterVariantB::kOccupiedFilterBit | 1u;
        CharacterVariantB::RefreshCollisionFilter(&carrier, c.request);
        EXPECT_EQ((carrier.physicsProxy.filterFlags & CharacterVariantB::kOccupiedFilterBit) != 0, c.expected)
            << c.playerCarrier << c.frontHasBit << int(c.request.forced);
        EXPECT_EQ(carrier.physicsProxy.filterFlags & 1u, 1u) << "other bits stay";
        // Each refresh commits once, even in the rows where the occupied bit was already as
        // wanted.
        EXPECT_EQ(carrier.physicsProxy.commits, 1u);
    }
}

}  // namespace

namespace {

TEST_F(CarrierSeating, TheSeatedKeyAndTheFilterFollowTheOccupant) {
    EntityKeyedValues values;
    // The qualified name selects the member declared in WorldEntity. values is a local and the
    // rider belongs to the fixture, so the pointer is cleared again at the end.
    riders_[0].WorldEntity::keyedValues = &values;
    carrier_.carrierFlags |= CharacterVariantB::kOwnedByDistinguished;
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    EXPECT_TRUE(EntityKeyedValues::IsTrue(&values, CharacterVariantB::kSeatedKey));
    // Wiping the flags while the rider is seated means that the bit checked below can only have
    // been set by the release.
    carrier_.physicsProxy.filterFlags = 0;
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false);
    EXPECT_FALSE(EntityKeyedValues::IsTrue(&values, CharacterVariantB::kSeatedKey));
    EXPECT_NE(carrier_.physicsProxy.filterFlags & CharacterVariantB::kOccupiedFilterBit, 0u)
        << "the player's carrier keeps its occupied filter bit once the leaving rider is refreshed away";
    riders_[0].WorldEntity::keyedValues = nullptr;
}

TEST_F(CarrierSeating, AnObjectInTheFrontSlotOwnsTheCarrierAndSeatsTheRiderBehindIt) {
    TypeRegistry::Build();
    TypeXScope typeX;
    WorldEntity object;
    object.typeRecord = TypeXScope::Record();
    EntityKeyedValues values;
    object.keyedValues = &values;
    // The rider takes the back slot first and is put in mode 0, so the mode 4 seen later is caused
    // by the object arriving in front of it.
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[1], 1, false);
    Entity::SetMotionMode(&riders_[1], 0, -1.0f);
    // The default module, active on the carrier, lets go once a type-X occupant takes the slot.
    BehaviourModule0 module;
    module.nameId = BehaviourModule0::kNameId;
    carrier_.activeModule = &module;
    ControllerLink link;
    ControllerLinks::Set(&object, &link);
    TravelPath path;
    // The second point is given a nonzero position because the test checks that the points are
    // zeroed too, not just the count.
    path.points[1] = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    path.count = 2;
    carrier_.travelPath = &path;
    CharacterVariantB::SetSlotObject(&carrier_, &object, 0);
    // path, link and module are locals, so each is detached from the carrier or the object before
    // the results are read and before they go out of scope.
    carrier_.travelPath = nullptr;
    EXPECT_EQ(path.count, 0) << "the path it followed is forgotten";
    EXPECT_EQ(path.points[1].x, 0.0f);
    ControllerLinks::Set(&object, nullptr);
    carrier_.activeModule = nullptr;
    EXPECT_EQ(link.carrier.Resolve(), &carrier_) << "the object's controller is told of its carrier";
    EXPECT_NE(module.moduleFlags & BehaviourModule0::kSwitchRequested, 0);
    EXPECT_EQ(module.moduleFlags & BehaviourModule0::kSwitchWord, 0) << "asked with the word 0";
    EXPECT_EQ(carrier_.ownerHandle.Resolve(), &object);
    EXPECT_TRUE(EntityKeyedValues::IsTrue(&values, CharacterVariantB::kSeatedKey));
    EXPECT_EQ(Entity::GetMotionMode(&riders_[1]), 4) << "the rider behind a type-X occupant";
    EXPECT_EQ(carrier_.playerRelation, 0);
    // A pending object is seated as it is.
    WorldEntity second;
    second.typeRecord = TypeXScope::Record();
    // Slot 0 is emptied first; a type-X occupant still sitting there would send a pending request
    // for that slot to the back.
    CharacterVariantB::SetSlotObject(&carrier_, nullptr, 0);
    CharacterVariantB::SetPendingOccupant(&carrier_, &second, 0);
    CharacterVariantB::ApplyPendingOccupant(&carrier_);
    EXPECT_EQ(carrier_.occupantSlots[0].Resolve(), &second);
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false);
    // values was declared after object and is destroyed before it, so the pointer is cleared while
    // both still exist.
    object.keyedValues = nullptr;
}

TEST_F(CarrierSeating, ASeatingAnswersWhetherASlotStaysTakenAndItsNotifyingFormTellsTheRide) {
    // Slot 1 alone counts as taken.
    EXPECT_TRUE(CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[1], 1, false));
    EXPECT_FALSE(CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 1, false));

    riders_[0].componentTable = CharacterComponentTable::Create();
    CharacterComponent15* ride = CharacterComponent15::Create(&riders_[0]);
    ComponentTable::Set(riders_[0].componentTable, CharacterComponent15::kSlot, ride);
    Entity::SetMotionMode(&riders_[0], 0, -1.0f);
    // The fifth argument is the force flag, left false here, so the rider keeps motion mode 0.
    // This form also passes the carrier and the seat number to the rider's ride component.
    CharacterVariantB::ReleaseOccupantAndNotify(&carrier_, &riders_[0], 1, true, false, RideSide{});
    EXPECT_EQ(carrier_.occupantSlots[1].Resolve(), &riders_[0]);
    EXPECT_EQ(Entity::GetMotionMode(&riders_[0]), 0) << "not forced, and no type-X occupant";
    EXPECT_EQ(ride->carrier.Resolve(), &carrier_) << "the ride component is told its carrier";
    EXPECT_EQ(ride->seat, 1);
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 1, false);
}

TEST_F(CarrierSeating, TheOccupantLinkHearsOnlyAChangeInTheFrontSlotOfAnOccupiedCarrier) {
    carrier_.occupantLink = OccupantLink::Create(&carrier_);
    // The steps build on each other, so their order matters. In the third, riders_[1] moves from
    // the back to the front, which replaces riders_[0] and empties slot 1. The fourth then leaves
    // the carrier empty, which is why the count stays at 1.
    const struct {
        Character* occupant;
        int32_t slot;
        uint32_t changes;  // told so far
    } steps[] = {
        {&riders_[0], 0, 0},  // empty on entry
        {&riders_[1], 1, 0},  // the back slot
        {&riders_[1], 0, 1},  // the front slot changes hands
        {nullptr, 0, 1},      // emptied, and nobody is left aboard
    };
    for (const auto& step : steps) {
        CharacterVariantB::ReleaseOccupant(&carrier_, step.occupant, step.slot, false);
        EXPECT_EQ(carrier_.occupantLink->primaryChanges, step.changes) << step.slot;
    }
    // The test created the link itself, so it destroys it and clears the carrier's pointer.
    OccupantLink::Destroy(carrier_.occupantLink);
    carrier_.occupantLink = nullptr;
}

TEST_F(CarrierSeating, TheFilterOfThePlayersCarrierIsSetAsItsFirstOccupantSits) {
    carrier_.carrierFlags |= CharacterVariantB::kOwnedByDistinguished;
    // Starting from zero shows that seating sets the bit; the player's ownership flag is enough
    // for that.
    carrier_.physicsProxy.filterFlags = 0;
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    EXPECT_NE(carrier_.physicsProxy.filterFlags & CharacterVariantB::kOccupiedFilterBit, 0u);
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false);
}

TEST_F(CarrierSeating, AnObjectLeavingItsSlotDropsItsSeatFlagsAndACharacterWrittenThereIsHeld) {
    TypeRegistry::Build();
    TypeXScope typeX;
    WorldEntity object;
    object.typeRecord = TypeXScope::Record();
    AnimationComponent* animation = Entity::CreateAnimationComponent(&object);
    ASSERT_NE(animation, nullptr);
    // Both parameters start at 1, so reading 0 after the object is displaced shows that leaving
    // the slot resets them.
    constexpr uint64_t kSeatFlags[2] = {0x3180f2a79a90be49, 0xfa2aacb1fe5640b8};
    for (uint64_t name : kSeatFlags)
        AnimParameter::SetFloat(AnimationComponent::AddParameter(animation, name), 1.0f, 0.0f, 0);
    EntityKeyedValues values;
    object.keyedValues = &values;
    CharacterVariantB::SetSlotObject(&carrier_, &object, 0);
    // A character written over the object takes the slot out of free simulation.
    Character heldThere;
    // A new character simulates freely. Checking this first makes the 0 below a real change caused
    // by being written into the slot.
    ASSERT_EQ(heldThere.freeSimulation, 1);
    CharacterVariantB::SetSlotObject(&carrier_, &heldThere, 0);
    EXPECT_EQ(heldThere.freeSimulation, 0);
    EXPECT_EQ(carrier_.lastOccupant.Resolve(), &object);
    EXPECT_FALSE(EntityKeyedValues::IsTrue(&values, CharacterVariantB::kSeatedKey));
    for (uint64_t name : kSeatFlags)
        EXPECT_EQ(AnimationComponent::FindParameter(animation, name)->value, 0.0f);
    // Written over in turn, the character goes back to free simulation.
    CharacterVariantB::SetSlotObject(&carrier_, &object, 0);
    EXPECT_EQ(heldThere.freeSimulation, 1);
    object.keyedValues = nullptr;
    CharacterVariantB::ReleaseOccupant(&carrier_, nullptr, 0, false);
}

TEST_F(CarrierSeating, InTheGlobalModeTheCarriersScriptsHearEachSlotAnObjectIsWrittenTo) {
    TypeRegistry::Build();
    TypeXScope typeX;
    WorldEntity object;
    object.typeRecord = TypeXScope::Record();
    carrier_.scriptId = 0x51;
    struct Case {
        uint8_t globalMode;
        int32_t slot;
        size_t events;
    };
    // With the mode off the slot is still written but no event is posted; with it on, either slot
    // posts exactly one.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{1, 1, 1}}) {
        SCOPED_TRACE(c.slot + 10 * c.globalMode);
        Event::ResetPosted();
        // The flag is global, so it is on only for the one call under test; the emptying at the
        // end of the loop runs with it off.
        GlobalModeFlag = c.globalMode;
        CharacterVariantB::SetSlotObject(&carrier_, &object, c.slot);
        GlobalModeFlag = 0;
        EXPECT_EQ(carrier_.occupantSlots[c.slot].Resolve(), &object);
        const std::vector<PostedScriptEvent> posted = Event::Posted();
        ASSERT_EQ(posted.size(), c.events);
        // The first row leaves the object in slot 0, so the second writes the same object over
        // itself and still expects an event.
        if (c.events == 0) continue;
        EXPECT_EQ(posted[0].event.id, CharacterVariantB::kWriteSlotMessage);
        EXPECT_EQ(posted[0].scriptId, carrier_.scriptId);
        EntityHandle named;
        EventArg::GetHandle(posted[0].event.args[0], &named);
        EXPECT_EQ(named.Resolve(), &carrier_);
        // The event names the carrier in its first argument and the written slot in its second.
        EXPECT_EQ(posted[0].event.args[1].GetInt(), c.slot);
        CharacterVariantB::SetSlotObject(&carrier_, nullptr, c.slot);
    }
    Event::ResetPosted();
}

TEST_F(CarrierSeating, BoardingIsRefusedForEachOfItsReasons) {
    // This point is never stored in the carrier's own array, so the test has to destroy it at the
    // end.
    BoardingPoint* point = BoardingPoint::Create(carrier_.transform, carrier_.GetHandle(), 0, 1, 0);
    Character subject;
    EXPECT_TRUE(CharacterVariantB::CanBoard(point, &subject));
    // The callback form answers 1 where CanBoard is true and -1, not 0, where it is false, so its
    // result must not be used as a boolean.
    EXPECT_EQ(CharacterVariantB::CanBoardCallback(point, &subject), 1);
    EXPECT_FALSE(CharacterVariantB::CanBoard(point, nullptr)) << "no subject";
    WorldEntity plain;
    EXPECT_FALSE(CharacterVariantB::CanBoard(point, &plain)) << "a subject that is no character";
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[1], 1, false);
    // A taken slot is a reason to refuse only in this mode: with the flag back at 0 and riders_[1]
    // still seated, the same subject may board.
    GlobalModeFlag = 1;
    EXPECT_FALSE(CharacterVariantB::CanBoard(point, &subject)) << "the global mode with a slot taken";
    GlobalModeFlag = 0;
    EXPECT_TRUE(CharacterVariantB::CanBoard(point, &subject));
    Entity::AddTag(&subject, 0xd23b314cb3a3c050);
    EXPECT_EQ(CharacterVariantB::CanBoardCallback(point, &subject), -1) << "a tagged subject";
    // subject keeps its tag and would be refused for that alone, so a new character is used to
    // test the remaining reasons one at a time.
    Character other;
    carrier_.carrierFlags &= ~CharacterVariantB::kEnabledFlag;
    EXPECT_FALSE(CharacterVariantB::CanBoard(point, &other)) << "a carrier that is not enabled";
    carrier_.carrierFlags |= CharacterVariantB::kEnabledFlag;
    // An owner that may not act refuses everyone else.
    CharacterVariantB::ReleaseOccupant(&carrier_, &riders_[0], 0, false);
    EXPECT_FALSE(CharacterVariantB::CanBoard(point, &other));
    EXPECT_TRUE(CharacterVariantB::CanBoard(point, &riders_[0])) << "the owner itself";
    AnimationComponent* animation = Entity::CreateAnimationComponent(&riders_[0]);
    ASSERT_NE(animation, nullptr);
    AnimState state{};
    state.nameHash = 0xb4c129c40925f080;
    animation->graph.activeState = &state;
    EXPECT_FALSE(CharacterVariantB::CanBoard(point, &riders_[0])) << "a subject in the refused state";
    // Only the name changes, by its last digit, which shows that the refusal depends on this exact
    // state and not on having an active state at all.
    state.nameHash = 0xb4c129c40925f081;
    EXPECT_TRUE(CharacterVariantB::CanBoard(point, &riders_[0])) << "any other state";
    // state is a local while the rider belongs to the fixture, so the graph must let go of it
    // before the test ends.
    animation->graph.activeState = nullptr;
    BoardingPoint::Destroy(point);
}

}  // namespace
