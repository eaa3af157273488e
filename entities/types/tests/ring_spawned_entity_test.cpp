/*
 * Checks a fixed-size ring of entity handles that spawns entities, announces each one by message
 * and removes the oldest when it is full. The fixture gives each test a fresh ring, zeroed counts
 * and a listener that collects the senders of the spawn message. Tests spawn through the ring,
 * then read its count and indices, the collected senders and the global counts. Removal is
 * requested first and carried out by a flush, so handles are tested for liveness only after that
 * flush.
 */
#include "entities/types/ring_spawned_entity.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/graph_settings.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

struct Senders {
    std::vector<EntityHandle> seen;
    // Static because registration takes a plain function and a context pointer; the context must
    // be the same Senders object that was registered.
    static void Listen(void* context, NamedMessage* message) {
        static_cast<Senders*>(context)->seen.push_back(message->sender);
    }
};

class RingTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetRingCounts();
        SpawnedEntityRing::Construct(&ring_);
        RegisterNamedMessageListener(SpawnedEntityRing::kSpawnedMessage, &Senders::Listen, &senders_);
    }
    // The listener goes first because its context is a member of this fixture and must not stay
    // registered after it. The drain then requests removal of what the test left in the ring, and
    // the flush completes that before the world is reset.
    void TearDown() override {
        UnregisterNamedMessageListener(SpawnedEntityRing::kSpawnedMessage, &Senders::Listen, &senders_);
        SpawnedEntityRing::Drain(&ring_);
        Entity::FlushRemovalRequests();
        ResetWorldState();
    }
    WorldEntity* Spawn(float x = 0.0f) {
        return SpawnedEntityRing::Spawn(&ring_, Transform{Vec4{x, 0.0f, 0.0f, 1.0f}, Quat{}});
    }

    SpawnedEntityRing ring_;
    Senders senders_;
};

TEST_F(RingTest, ANewRingIsEmptyAndPointsAtItsOwnHandles) {
    // The ring points into itself, so a bytewise copy would still refer to the handles of the
    // source ring.
    EXPECT_EQ(ring_.entries, ring_.handles);
    EXPECT_EQ(ring_.capacity, 64);
    EXPECT_EQ(ring_.count, 0);
    EXPECT_FALSE(ring_.handles[63].IsSet());
}

TEST_F(RingTest, EachSpawnIsRecordedActivatedAndAnnouncedByTheNewEntity) {
    WorldEntity* made = Spawn(2.0f);
    ASSERT_NE(made, nullptr);
    auto* entity = RingSpawnedEntity::Cast(made);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(ring_.count, 1);
    EXPECT_EQ(ring_.writeIndex, 1);
    EXPECT_EQ(ring_.handles[0], made->GetHandle());
    // Asserted rather than expected, since the next line indexes the first element.
    ASSERT_EQ(senders_.seen.size(), 1u);
    EXPECT_EQ(senders_.seen[0], made->GetHandle());
    EXPECT_EQ(made->transform.position.x, 2.0f);
    EXPECT_EQ(made->definitionName, RingSpawnedEntity::kDefinitionId);
    EXPECT_EQ(entity->activationRequests, 1u);
    EXPECT_EQ(entity->activation.first, 1);
    EXPECT_EQ(entity->activation.last, 1);
    EXPECT_EQ(entity->activation.limit, RingSpawnedEntity::kActivationLowerBound);
    uint64_t definition = 0;
    EXPECT_EQ(*entity->GetDefaultDefinition(&definition), RingSpawnedEntity::kDefinitionId);
    EXPECT_TRUE(entity->Answers());
    SpawnRecord record{};
    record.typeKey = RingSpawnedEntity::kTypeHash;
    EXPECT_TRUE(RingSpawnedEntity::IsRingSpawnRecord(&record));
    record.typeKey = 1;
    EXPECT_FALSE(RingSpawnedEntity::IsRingSpawnRecord(&record));
    EXPECT_FALSE(RingSpawnedEntity::IsRingSpawnRecord(nullptr));
}

TEST_F(RingTest, TheSpawnedEntityFacesAlongTheRequestedRotationsSecondAxis) {
    // A quarter turn about x carries the second axis (up) onto +z.
    const Quat quarter{0.70710678f, 0.0f, 0.0f, 0.70710678f};
    WorldEntity* made = SpawnedEntityRing::Spawn(&ring_, Transform{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, quarter});
    ASSERT_NE(made, nullptr);
    const Vec4 forward = Transform::Forward(&made->transform);
    EXPECT_NEAR(forward.z, 1.0f, 1.0e-4f);
    // Straight up is parallel to the up axis: the alternative up keeps the rotation defined.
    WorldEntity* upright = Spawn();
    ASSERT_NE(upright, nullptr);
    EXPECT_TRUE(Transform::IsValid(&upright->transform));
}

// Spawns 1 to 64 fill slots 0 to 63. The 65th finds the ring full, gives up slot 0 and reuses it,
// so both indices become 1 while the count stays 64.
TEST_F(RingTest, The65thSpawnRemovesTheFirstAndBothIndicesWrap) {
    std::vector<EntityHandle> made;
    for (int32_t i = 0; i < 64; ++i) made.push_back(Spawn()->GetHandle());
    EXPECT_EQ(ring_.count, 64);
    EXPECT_EQ(ring_.writeIndex, 0) << "wrapped from 63";
    ASSERT_NE(Spawn(), nullptr);
    EXPECT_EQ(ring_.count, 64);
    EXPECT_EQ(ring_.readIndex, 1);
    EXPECT_EQ(ring_.writeIndex, 1);
    Entity::FlushRemovalRequests();
    EXPECT_FALSE(made[0].IsLive());
    EXPECT_TRUE(made[1].IsLive());
    EXPECT_EQ(GetRingCounts().removed, 1);
    // 63 more push the read index round to 0 as well.
    for (int32_t i = 0; i < 63; ++i) Spawn();
    EXPECT_EQ(ring_.readIndex, 0);
    EXPECT_EQ(ring_.count, 64);
}

TEST_F(RingTest, ADrainRemovesEveryRecordedEntityOnceAndSkipsStaleOnes) {
    const EntityHandle first = Spawn()->GetHandle();
    WorldEntity* second = Spawn();
    // The ring is not told, so slot 1 keeps a stale handle. The drain still steps over it, which
    // is why the read index reaches 3 but only 2 removals are counted.
    Entity::Destroy(second);  // already gone: dropped without error
    const EntityHandle third = Spawn()->GetHandle();
    SpawnedEntityRing::Drain(&ring_);
    EXPECT_EQ(ring_.count, 0);
    EXPECT_EQ(ring_.readIndex, 3);
    EXPECT_EQ(GetRingCounts().removed, 2);
    Entity::FlushRemovalRequests();
    EXPECT_FALSE(first.IsLive());
    EXPECT_FALSE(third.IsLive());
    // Draining again, or an empty ring, does nothing.
    SpawnedEntityRing::Drain(&ring_);
    EXPECT_EQ(ring_.readIndex, 3);
    EXPECT_EQ(GetRingCounts().removed, 2);
}

TEST_F(RingTest, TheSharedRingIsBuiltOnceAndDrainedByItsFrameCall) {
    SpawnedEntityRing* shared = SpawnedEntityRing::Shared();
    EXPECT_EQ(shared, SpawnedEntityRing::Shared());
    EXPECT_EQ(shared->entries, shared->handles);
    // The fixture's teardown drains only its own ring, so this entity has to leave the shared ring
    // within the test.
    const EntityHandle made = SpawnedEntityRing::Spawn(shared, Transform{})->GetHandle();
    SpawnedEntityRing::DrainShared();
    Entity::FlushRemovalRequests();
    EXPECT_FALSE(made.IsLive());
    EXPECT_EQ(shared->count, 0);
    EXPECT_EQ(GetRingCounts().drains, 1);
}

TEST_F(RingTest, ADrainEmptiesItsSlotsAndARingOfOneKeepsOnlyTheNewest) {
    WorldEntity* made = Spawn();
    ASSERT_NE(made, nullptr);
    RingSpawnedEntity::Cast(made)->Refresh();
    EXPECT_EQ(Entity::GetEngineRefreshCount(made), 1u);
    SpawnedEntityRing::Drain(&ring_);
    EXPECT_FALSE(ring_.handles[0].IsSet());

    SpawnedEntityRing one;
    SpawnedEntityRing::Construct(&one);
    // With one slot the write index wraps to 0 after every spawn, so the second spawn meets a full
    // ring and removes the first entity.
    one.capacity = 1;
    const EntityHandle first = SpawnedEntityRing::Spawn(&one, Transform{})->GetHandle();
    ASSERT_NE(SpawnedEntityRing::Spawn(&one, Transform{}), nullptr);
    EXPECT_EQ(one.count, 1);
    Entity::FlushRemovalRequests();
    EXPECT_FALSE(first.IsLive());
    SpawnedEntityRing::Drain(&one);
}

TEST_F(RingTest, AFailedSpawnRecordsNothingAndSendsNothing) {
    ClassDescriptor* descriptor = TypeRegistry::Find(RingSpawnedEntity::kTypeHash);
    ASSERT_NE(descriptor, nullptr);
    const ClassFactory factory = descriptor->factory;
    descriptor->factory = nullptr;  // the engine cannot make the entity now
    EXPECT_EQ(Spawn(), nullptr);
    // Restored before the remaining checks because the descriptor belongs to the registry, which
    // later tests also spawn through. The check above is an EXPECT, so a failure there cannot skip
    // this line.
    descriptor->factory = factory;
    EXPECT_EQ(ring_.count, 0);
    EXPECT_EQ(ring_.writeIndex, 0);
    EXPECT_FALSE(ring_.handles[0].IsSet());
    EXPECT_TRUE(senders_.seen.empty());
    EXPECT_EQ(GetRingCounts().failed, 1);
    EXPECT_EQ(GetRingCounts().spawned, 0);
}

}  // namespace
