/*
 * Checks the bookkeeping behind seats: which entry points a carrier offers, which entry kinds are
 * still open, who is seated, and what spawn data puts into a new seat entity. Spawning goes
 * through ConstructAt, Init, any parameters and then SpawnEntity, and each spawned entity is ended
 * with Destroy followed by DeleteHeld.
 */
#include "engine/actors/carrier_seating.h"

#include <gtest/gtest.h>

#include "engine/core/assert.h"
#include "engine/world/world.h"

namespace {

TEST(CarrierSeatingTest, EntryPointsAndTheOccupancyRecord) {
    EntryPointTable table;
    // Fills the table to capacity with keys from 0x100 up, of which only 0x102 is marked free. The
    // later checks need both kinds: 0x103 is offered but not free.
    for (int32_t i = 0; i < EntryPointTable::kCapacity; ++i)
        EXPECT_TRUE(EntryPointTable::Add(&table, 0x100 + i, i == 2));
    EXPECT_FALSE(EntryPointTable::Add(&table, 0x200, true)) << "full";
    EXPECT_TRUE(EntryPointTable::Offers(&table, 0x107));
    EXPECT_FALSE(EntryPointTable::Offers(&table, 0x200));
    EXPECT_FALSE(EntryPointTable::Offers(&table, 0));
    EXPECT_TRUE(EntryPointTable::IsFree(&table, 0x102));
    EXPECT_FALSE(EntryPointTable::IsFree(&table, 0x103));

    const uint64_t kinds[5] = {0xe84ffc513a095335, 0x534a7a2784f0ca79, 0x9a46ff9baa276602, 0x538b8c566e9e4b38,
                               0x1fb174928228aa5e};
    // A kind's place in this array is its index, and that index is also its bit in the occupancy
    // mask, so the order matters.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(EntryKindIndex(kinds[i]), i);
    EXPECT_EQ(EntryKindIndex(0x5), kNoEntryKindIndex);

    // Mask 0x6 has bits 1 and 2 set, so index 0 is closed and index 2 open. Registering kinds[1]
    // clears bit 1 and leaves 0x4.
    OccupancyRecord occupancy{0x6, 0};
    EXPECT_FALSE(OccupancyRecord::IsOpen(&occupancy, 0));
    EXPECT_TRUE(OccupancyRecord::IsOpen(&occupancy, 2));
    // Indexes 32 and -1 must be answered as closed before any shift, since shifting a 32-bit value
    // by either is undefined.
    EXPECT_FALSE(OccupancyRecord::IsOpen(&occupancy, 32));
    EXPECT_FALSE(OccupancyRecord::IsOpen(&occupancy, -1));
    EXPECT_TRUE(OccupancyRecord::Register(&occupancy, kinds[1]));
    EXPECT_EQ(occupancy.takenKind, kinds[1]);
    EXPECT_EQ(occupancy.openMask, 0x4u);
    EXPECT_FALSE(OccupancyRecord::Register(&occupancy, kinds[1])) << "taken already";
    EXPECT_FALSE(OccupancyRecord::Register(&occupancy, 0x5));
    EXPECT_EQ(occupancy.openMask, 0x4u) << "an unknown kind closes nothing";
}

TEST(CarrierSeatingTest, OccupantListAndTheSpawnedModel) {
    ScopedAssertThrow assertThrow;
    SpawnParams params;
    Transform at{{3, 0, 4, 1}, Quat{}};
    SpawnParams::ConstructAt(&params, SeatAnchorEntity::kTypeHash, nullptr, at);
    SpawnParams::Init(&params);
    // The cast is unchecked, so the type hash given to ConstructAt has to be that of the class
    // named here.
    auto* anchor = static_cast<SeatAnchorEntity*>(SpawnEntity(&params));
    ASSERT_NE(anchor, nullptr);
    EXPECT_NE(SeatedEntity::Cast(static_cast<WorldEntity*>(anchor)), nullptr);
    const Skeleton* skeleton = Entity::GetSeatSkeleton(anchor);
    ASSERT_NE(skeleton, nullptr);
    const int32_t bone = Skeleton::FindBone(skeleton, SeatAnchorEntity::kNamedPoint);
    ASSERT_EQ(bone, 0);
    EXPECT_EQ(BodyParts::FindByBone(anchor->physicsParts, skeleton, bone, 0), 0);
    // Bone 1 has no body part, and an entity without parts has none for any bone; both give -1.
    EXPECT_EQ(BodyParts::FindByBone(anchor->physicsParts, skeleton, 1, 0), -1);
    EXPECT_EQ(BodyParts::FindByBone(nullptr, skeleton, bone, 0), -1);
    for (int32_t i = 0; i < SeatedEntity::kOfferCount; ++i)
        EXPECT_EQ(anchor->offers[i], 0) << "no offers without data";
    // The part's transform is compared after FrameUpdate, the step that must leave it at the
    // anchor's position.
    anchor->FrameUpdate();
    EXPECT_EQ(anchor->part.transform.position.x, anchor->transform.position.x);
    EXPECT_EQ(anchor->part.transform.position.z, anchor->transform.position.z);

    // One rider more than the list holds, so that the last one can be refused.
    WorldEntity riders[SeatedEntity::kMaxOccupants + 1];
    for (int32_t i = 0; i < SeatedEntity::kMaxOccupants; ++i)
        EXPECT_TRUE(SeatedEntity::AddOccupant(anchor, riders[i].GetHandle()));
    EXPECT_FALSE(SeatedEntity::AddOccupant(anchor, riders[SeatedEntity::kMaxOccupants].GetHandle()))
        << "full";
    EXPECT_FALSE(SeatedEntity::HasOccupant(anchor, &riders[SeatedEntity::kMaxOccupants]));
    // Shrinking the list to one entry makes room again, so the refusal that follows can only come
    // from riders[0] being listed already.
    anchor->occupantCount = 1;
    EXPECT_FALSE(SeatedEntity::AddOccupant(anchor, riders[0].GetHandle())) << "listed already";
    EXPECT_TRUE(SeatedEntity::HasOccupant(anchor, &riders[0]));
    Entity::Destroy(anchor);
    Entity::DeleteHeld();
}

// The spawn data gives the parameter record and, bit by bit, the offer bytes; what it leaves
// out stays 0.
TEST(CarrierSeatingTest, SpawnDataGivesTheParameterRecordAndTheOffers) {
    ScopedAssertThrow assertThrow;
    SpawnParams params;
    SpawnParams::ConstructAt(&params, SeatCarrierEntity::kTypeHash, nullptr, Transform{{0, 0, 0, 1}, Quat{}});
    SpawnParams::Init(&params);
    // Parameters go in after Init and before SpawnEntity. Keys 0, 3 and 7 are set with gaps
    // between them, so a value landing in the wrong place would show.
    SpawnParameterSet::Set(&params.parameters, SeatedEntity::kParameterKeys[0], TypedValue::MakeFloat(0.5f));
    SpawnParameterSet::Set(&params.parameters, SeatedEntity::kParameterKeys[3], TypedValue::MakeFloat(2.5f));
    SpawnParameterSet::Set(&params.parameters, SeatedEntity::kParameterKeys[7], TypedValue::MakeFloat(-1.0f));
    // 0x211 has bits 0, 4 and 9 set, so offers 0, 4 and 9 become 1 and the others stay 0.
    SpawnParameterSet::Set(&params.parameters, SeatedEntity::kOffersKey, TypedValue::MakeInt(0x211));
    auto* carrier = static_cast<SeatCarrierEntity*>(SpawnEntity(&params));
    ASSERT_NE(carrier, nullptr);
    const float parameters[SeatedEntity::kParameterCount] = {0.5f, 0, 0, 2.5f, 0, 0, 0, -1.0f};
    for (int32_t i = 0; i < SeatedEntity::kParameterCount; ++i)
        EXPECT_EQ(carrier->parameters[i], parameters[i]) << i;
    const uint8_t offers[SeatedEntity::kOfferCount] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int32_t i = 0; i < SeatedEntity::kOfferCount; ++i) EXPECT_EQ(carrier->offers[i], offers[i]) << i;
    Entity::Destroy(carrier);
    Entity::DeleteHeld();
}

}  // namespace
