/*
 * Checks that spawn data which name a target give a character a holder in its component table, and
 * that the holder's occupant finds that target by script id, sets it once and begins its entry on
 * a carrier. Attaching puts the holder in its slot; the occupant comes with the first tick of the
 * table, so tests run a frame before they look at it. Two clocks are involved: the rider's own
 * gives the time, and the global one counts the frames.
 */
#include "components/occupant_holder.h"

#include <gtest/gtest.h>

#include <memory>

#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "engine/actors/carrier_seating.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kAnchorScriptId = 0x7e57d7a3000501;

// A watcher whose spawn data names an anchor that appears only after its first frame.
class OccupantHolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global clock is copied here and written back in TearDown, because Frame raises its
        // frame number.
        savedClock_ = *GetEntityClock();
        clock_.now = SecondsToWorldTime(10);
        clock_.elapsed = SecondsToTime(0.1);
        rider_.clock = &clock_;
        rider_.componentTable = CharacterComponentTable::Create();
        SpawnParameterSet::Set(&params_, OccupantHolder::kTargetKey, TypedValue::MakeKey(kAnchorScriptId));
    }
    void TearDown() override {
        delete anchor_;
        *GetEntityClock() = savedClock_;
        GetGlobalMessageQueue()->Clear();
    }
    OccupantHolder* Holder() const {
        // Null both for an empty slot and for one that holds some other type.
        return dynamic_cast<OccupantHolder*>(
            ComponentTable::Get(rider_.componentTable, OccupantHolder::kSlot));
    }
    void Frame() {
        // Only the frame number moves; a test that needs time to pass advances clock_ itself.
        ++GetEntityClock()->frame;
        ComponentTable::Tick(rider_.componentTable, &rider_);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock savedClock_{};
    EntityClock clock_{};
    CharacterVariantA rider_;
    SpawnParameterSet params_{};
    SeatAnchorEntity* anchor_ = nullptr;
};

TEST_F(OccupantHolderTest, OnlyACharacterWhoseDataNamesATargetGetsAHolder) {
    SpawnParameterSet none{};
    OccupantHolder::AttachFromSpawn(&rider_, &none);
    EXPECT_EQ(Holder(), nullptr);
    SpawnParameterSet::Set(&params_, OccupantHolder::kModeKey, TypedValue::MakeInt(2));
    OccupantHolder::AttachFromSpawn(&rider_, &params_);
    ASSERT_NE(Holder(), nullptr);
    EXPECT_EQ(Holder()->targetScriptId, kAnchorScriptId);
    EXPECT_EQ(Holder()->mode, 2);
}

// The holder creates its occupant at its start, looks for the target until it appears, then
// sets it and runs the occupant every frame; the character's query message reaches it.
TEST_F(OccupantHolderTest, TheOccupantFindsItsTargetOnceItExistsAndAnswersThroughItsCharacter) {
    OccupantHolder::AttachFromSpawn(&rider_, &params_);
    Frame();
    OccupantHolder* holder = Holder();
    ASSERT_NE(holder->occupant, nullptr);
    EXPECT_EQ(holder->occupant->owner, &rider_);
    EXPECT_FALSE(holder->occupant->HasTarget());

    anchor_ = new SeatAnchorEntity();
    anchor_->scriptId = kAnchorScriptId;
    Transform identity;
    Transform::InitIdentity(&identity);
    // The seat point is in place before the frame in which the holder first finds the anchor.
    SeatedEntity::SetNamedPoint(anchor_, SeatAnchorEntity::kNamedPoint, identity);
    Frame();
    EXPECT_EQ(holder->occupant->GetTargetHandle(), anchor_->GetHandle());
    EXPECT_EQ(holder->occupant->GetMode(), 1);
    EXPECT_EQ(holder->policy.state.occupied, 1);
    // Kept to compare after a second has passed: setting the target again would have stamped a
    // later time.
    const GameTime targeted = holder->occupant->targetTime;
    OccupantComponent* const occupant = holder->occupant;
    holder->Start(&rider_, 0);
    EXPECT_EQ(holder->occupant, occupant) << "a second start keeps the occupant";
    clock_.now += SecondsToWorldTime(1);
    Frame();
    EXPECT_EQ(holder->occupant->targetTime, targeted) << "the target found is set once";
    EXPECT_NEAR(holder->occupant->GetSeatLoad().y, 1.0f, 1e-4f)
        << "measured from the second frame on the anchor";

    TypedValue out;
    // Addressed to the character's handle, not to the holder, and answered before the call
    // returns, as out is read at once.
    SendNamedMessage(&out, rider_.GetHandle(), OccupantComponent::kQueryMessage, EntityHandle{},
                     TypedValue::MakeKey(0xffc82743aae8550b));
    EXPECT_EQ(out.tag, ValueTag::Bool);
    EXPECT_TRUE(out.GetBool()) << "the primary occupant";
}

// The seat capabilities the occupant reads are what its target's seats offer; on a carrier
// it may enter, the entry begins as the target is set, and a closed carrier is not entered.
TEST_F(OccupantHolderTest, OnACarrierTheOccupantTakesItsOffersAndBeginsItsEntry) {
    OccupantHolder::AttachFromSpawn(&rider_, &params_);
    SeatCarrierEntity carrier;
    carrier.scriptId = kAnchorScriptId;
    carrier.offers[0] = 1;
    carrier.offers[4] = 1;
    // The counts are not tied to one occupant, so they start from zero here.
    ResetOccupantCounts();
    Frame();
    OccupantComponent* occupant = Holder()->occupant;
    const SeatCapabilities* caps = occupant->GetSeatCapabilities();
    ASSERT_NE(caps, nullptr);
    // Offers 0 and 4 of the carrier come through at the same indices, the other eight as 0.
    const uint8_t expected[10] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(caps->bytes[i], expected[i]) << i;
    EXPECT_EQ(GetOccupantCounts().entriesBegun, 1u);
    EXPECT_EQ(occupant->entryKind, 0xe84ffc513a095335u) << "the plain kind of a carrier that offers none";
    EXPECT_EQ(Holder()->policy.state.entryAnimName, 0xa552e666f913d49bu);
    Frame();
    EXPECT_EQ(GetOccupantCounts().entriesBegun, 1u) << "once";

    SeatCarrierEntity closed;
    // A script id of its own, since the first carrier is still in the world and must not be found
    // instead.
    closed.scriptId = kAnchorScriptId + 1;
    closed.blocked = 1;
    params_ = SpawnParameterSet{};
    SpawnParameterSet::Set(&params_, OccupantHolder::kTargetKey, TypedValue::MakeKey(closed.scriptId));
    CharacterVariantA other;
    other.clock = &clock_;
    other.componentTable = CharacterComponentTable::Create();
    OccupantHolder::AttachFromSpawn(&other, &params_);
    ++GetEntityClock()->frame;
    ComponentTable::Tick(other.componentTable, &other);
    auto* otherHolder =
        dynamic_cast<OccupantHolder*>(ComponentTable::Get(other.componentTable, OccupantHolder::kSlot));
    ASSERT_NE(otherHolder, nullptr);
    // The closed carrier does become the target; only the entry is withheld, so the count stays at
    // the 1 from the first carrier.
    EXPECT_EQ(otherHolder->occupant->GetTargetHandle(), closed.GetHandle());
    EXPECT_EQ(GetOccupantCounts().entriesBegun, 1u) << "a blocked carrier outside a networked game is closed";
}

}  // namespace
