/*
 * Tests a segment that hangs down from its top point, and the registry through which such segments
 * are found. A segment does its spawn work on its first tick: it registers itself and measures the
 * ground below, which may shorten it. Most tests therefore spawn, tick once, and then query
 * distances, send messages or tick on. The registry, the collision scene, the definition store and
 * the frame time are global, so the fixture clears what it uses.
 */
#include "entities/types/hanging_segment.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/data/definition_store.h"
#include "engine/spatial/spatial.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"

namespace {

class HangingSegmentTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        SpatialScene::Clear();
        EntityHandleArray32::Clear(SegmentRegistry::Get());
        SegmentRegistry::ResetCounts();
        DefinitionStore::Reset();
    }
    void TearDown() override {
        // Entities are destroyed before the registry is cleared, and the frame time goes back to 0
        // so that a later test does not inherit a step.
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        Entity::FlushRemovalRequests();
        SpatialScene::Clear();
        EntityHandleArray32::Clear(SegmentRegistry::Get());
        SetFrameDeltaTime(0.0f);
    }

    // A segment hanging from `top`, spawned through the engine (base length 2 unless given).
    HangingSegmentEntity* Spawn(const Vec4& top, float configured = -1.0f, bool swing = false) {
        SpawnParams params;
        Transform at{top, Quat{}};
        SpawnParams::ConstructAt(&params, HangingSegmentEntity::kTypeHash, nullptr, at);
        SpawnParams::Init(&params);
        if (configured > 0.0f)
            SpawnParameterSet::Set(&params.parameters, HangingSegmentEntity::kLengthKey,
                                   TypedValue::MakeFloat(configured));
        if (swing)
            SpawnParameterSet::Set(&params.parameters, HangingSegmentEntity::kSwingKey,
                                   TypedValue::MakeBool(true));
        auto* segment = HangingSegmentEntity::Cast(SpawnEntity(&params));
        if (segment != nullptr) made_.push_back(segment);
        return segment;
    }

    // Sends a message with nothing but an id, which is enough for the flag and registration
    // messages.
    void Send(WorldEntity* entity, uint64_t id) {
        NamedMessage message;
        message.id = id;
        entity->HandleMessage(&message);
    }

    std::vector<WorldEntity*> made_;
};

TEST_F(HangingSegmentTest, TheFirstTickRegistersAndMeasuresTheGroundBelow) {
    // The box's top face is at y = 0 and it reaches 5 along x and z. The segment at x = 3 hangs
    // 1.5 above it, while the one at x = 20 has nothing below.
    SpatialScene::AddBox(Vec4{-5, -1, -5, 1}, Vec4{5, 0, 5, 1}, {nullptr, 0, 0x2});
    HangingSegmentEntity* near = Spawn(Vec4{3, 1.5f, 0, 1});
    HangingSegmentEntity* far = Spawn(Vec4{20, 1.5f, 0, 1});
    ASSERT_NE(near, nullptr);
    near->logicComponent->Tick();
    far->logicComponent->Tick();
    EXPECT_NEAR(near->groundDistance, 1.5f, 1e-4f);
    EXPECT_NEAR(near->GetLength(), 1.5f, 1e-4f) << "the ground is nearer than the base length";
    EXPECT_EQ(far->groundDistance, 0.0f) << "no hit keeps the base length";
    EXPECT_EQ(far->GetLength(), 2.0f);
    EXPECT_EQ(SegmentRegistry::GetCounts().registered, 2);
    EXPECT_TRUE(DefinitionStore::IsClassNoted(HangingSegmentEntity::kDefinitionClassKey))
        << "the definition store is told of the class";
    EXPECT_EQ(SegmentRegistry::GetCounts().groundHits, 1);
    // A repeated tick must not probe or register again: two segments have ticked, so the count of
    // probes stays at 2.
    near->logicComponent->Tick();
    EXPECT_EQ(SegmentRegistry::GetCounts().groundProbes, 2) << "the spawn step runs once";

    // A configured length wins over the ground when it is shorter: 0.75 against 1.5, which puts
    // the bottom at 1.5 - 0.75 = 0.75.
    HangingSegmentEntity* configured = Spawn(Vec4{0, 1.5f, 2, 1}, 0.75f);
    configured->logicComponent->Tick();
    EXPECT_EQ(configured->GetLength(), 0.75f);
    EXPECT_NEAR(configured->GetBottomPoint().y, 0.75f, 1e-5f);
}

TEST_F(HangingSegmentTest, TheRegistryTakesTheFirstFreeSlotAndRefusesWhenFull) {
    // One entity more than there are slots, so that entities[32] is the one refused by a full
    // registry.
    WorldEntity* entities[EntityHandleArray32::kCapacity + 1];
    for (WorldEntity*& entity : entities) {
        entity = new WorldEntity;
        entity->engineOwned = 1;  // destroying it frees it
        made_.push_back(entity);
    }
    EntityHandleArray32* registry = SegmentRegistry::Get();
    EXPECT_FALSE(EntityHandleArray32::Remove(registry, entities[0])) << "not registered";
    for (int32_t i = 0; i < EntityHandleArray32::kCapacity; ++i)
        ASSERT_TRUE(EntityHandleArray32::Add(registry, entities[i]));
    EXPECT_FALSE(EntityHandleArray32::Add(registry, entities[32]));

    // Destroying an entity does not go through Remove; its slot counts as free because the handle
    // in it no longer resolves. The pointer also leaves made_, or TearDown would destroy the
    // entity twice.
    Entity::Destroy(entities[0]);
    made_.erase(made_.begin());
    ASSERT_TRUE(EntityHandleArray32::Add(registry, entities[32]));
    EXPECT_EQ(registry->slots[0].Resolve(), entities[32]) << "the destroyed entity's slot is free again";
    // Remove empties the slot at once, so a second Remove of the same entity finds nothing and
    // returns false.
    EXPECT_TRUE(EntityHandleArray32::Remove(registry, entities[5]));
    EXPECT_FALSE(registry->slots[5].IsSet());
    EXPECT_FALSE(EntityHandleArray32::Remove(registry, entities[5]));
}

TEST_F(HangingSegmentTest, MessagesSwitchTheFlagsAndTheRegistration) {
    HangingSegmentEntity* segment = Spawn(Vec4{0, 3, 0, 1});
    segment->logicComponent->Tick();
    // The flags are cleared first and set afterwards, so both directions are seen whatever values
    // the segment spawned with.
    Send(segment, HangingSegmentEntity::kClearFlagA);
    Send(segment, HangingSegmentEntity::kClearFlagB);
    EXPECT_EQ(segment->flagA, 0);
    EXPECT_EQ(segment->flagB, 0);
    Send(segment, HangingSegmentEntity::kSetFlagA);
    Send(segment, HangingSegmentEntity::kSetFlagB);
    EXPECT_EQ(segment->flagA, 1);
    EXPECT_EQ(segment->flagB, 1);

    EntityHandleArray32* registry = SegmentRegistry::Get();
    Send(segment, HangingSegmentEntity::kUnregister);
    EXPECT_FALSE(registry->slots[0].IsLive());
    // Another entity takes slot 0, so the segment has to come back in slot 1.
    WorldEntity other;
    EntityHandleArray32::Add(registry, &other);
    Send(segment, HangingSegmentEntity::kRegisterAgain);
    EXPECT_EQ(registry->slots[1].Resolve(), segment);
    // Registering twice must not leave two entries. The segment gives up slot 1 and takes it again
    // as the first free one, so slot 2 stays empty.
    Send(segment, HangingSegmentEntity::kRegisterAgain);
    EXPECT_EQ(registry->slots[1].Resolve(), segment) << "removed, then added in the first free slot";
    EXPECT_FALSE(registry->slots[2].IsSet());
}

TEST_F(HangingSegmentTest, DistancesRunFromTheTopToTheBottomAndRespectTheDirections) {
    HangingSegmentEntity* segment = Spawn(Vec4{0, 3, 0, 1});
    segment->logicComponent->Tick();  // no ground: length 2, bottom at y = 1
    const Vec4 up{0, 1, 0, 0};
    struct Case {
        Vec4 point;
        Vec4 direction;
        float distance;  // UnsetPoint.x for none
    };
    // The top is at y = 3 and the bottom at y = 1. From (1, 2) the nearest point of the segment is
    // (0, 2), one away; from (0, -1) it is the bottom point, two away. The last two rows are
    // refused for the direction from the point to the top, not for their distance.
    const Case cases[] = {
        {Vec4{0, 3, 0, 1}, up, 0.0f},                  // at the top
        {Vec4{1, 2, 0, 1}, up, 1.0f},                  // beside the middle
        {Vec4{0, -1, 0, 1}, up, 2.0f},                 // beyond the bottom: to the bottom point
        {Vec4{0, 2, 0, 1}, up * -1.0f, UnsetPoint.x},  // the top lies behind along the direction
        {Vec4{3, 2.5f, 0, 1}, up, UnsetPoint.x},       // the top is not above the point enough
    };
    for (const Case& c : cases) {
        Vec4 out;
        SegmentDistance(&out, segment, {c.point, Quat{}}, c.direction, nullptr);
        EXPECT_NEAR(out.x, c.distance, 1e-5f) << c.point.x << "," << c.point.y;
        if (c.distance != UnsetPoint.x) {
            EXPECT_EQ(out.w, out.x) << "every lane";
        }
    }
    // From x = 1 the segment lies towards -x. A second direction of +x therefore refuses a point
    // that the up direction alone accepts.
    const Vec4 sideways{1, 0, 0, 0};
    Vec4 out;
    EXPECT_EQ(SegmentDistance(&out, segment, {Vec4{1, 2, 0, 1}, Quat{}}, up, &sideways)->x, UnsetPoint.x);

    // The same point, one away from the segment, is asked three times: a radius of 1.5 finds it,
    // 0.5 does not, and naming the segment as the one to leave out gives null.
    EXPECT_EQ(SegmentRegistry::FindNearest(SegmentRegistry::Get(), up, 1.5f, {Vec4{1, 2, 0, 1}, Quat{}},
                                           nullptr, nullptr),
              segment);
    EXPECT_EQ(SegmentRegistry::FindNearest(SegmentRegistry::Get(), up, 0.5f, {Vec4{1, 2, 0, 1}, Quat{}},
                                           nullptr, nullptr),
              nullptr);
    EXPECT_EQ(SegmentRegistry::FindNearest(SegmentRegistry::Get(), up, 1.5f, {Vec4{1, 2, 0, 1}, Quat{}},
                                           segment, nullptr),
              nullptr);
    WorldEntity* near[1];
    EXPECT_EQ(
        SegmentRegistry::FindSegmentsNear(SegmentRegistry::Get(), Vec4{1, 2, 0, 1}, 1.5f, near, 1, nullptr),
        1);
    // Its top is about 1.12 from (0, 2, 0), the square root of 0.25 + 1, so both segments are
    // within 1.5 and the capacity of 1 is what limits the result.
    HangingSegmentEntity* second = Spawn(Vec4{0.5f, 3, 0, 1});
    second->logicComponent->Tick();
    SegmentRegistry::SegmentInRange found[2];
    EXPECT_EQ(SegmentRegistry::GatherInRange(SegmentRegistry::Get(), Vec4{0, 2, 0, 1}, 1.5f, found, 1), 1)
        << "no more than the capacity";
    Send(second, HangingSegmentEntity::kUnregister);
    EXPECT_EQ(SegmentRegistry::GatherInRange(SegmentRegistry::Get(), Vec4{0, 2, 0, 1}, 1.5f, found, 2), 1);
    // The gather measures to the top point, not to the nearest point of the segment: (0, 2, 0)
    // lies on the segment itself, yet the distance is 1.
    EXPECT_EQ(found[0].distance, 1.0f);
    SegmentRegistry::SetGatherDisabled(true);
    EXPECT_EQ(SegmentRegistry::GatherInRange(SegmentRegistry::Get(), Vec4{0, 2, 0, 1}, 1.5f, found, 2), 0);
    // The switch is global, so it is put back for the tests that follow.
    SegmentRegistry::SetGatherDisabled(false);
}

TEST_F(HangingSegmentTest, RangesAreStrictCapacitiesHoldAndTheFirstOfEqualsIsNearest) {
    HangingSegmentEntity* first = Spawn(Vec4{0, 3, 0, 1});
    HangingSegmentEntity* second = Spawn(Vec4{2, 3, 0, 1});
    first->logicComponent->Tick();
    second->logicComponent->Tick();
    const Vec4 up{0, 1, 0, 0};
    // Both segments are equally far from this point, so the one in the earlier slot has to win.
    const Vec4 between{1, 2, 0, 1};  // a metre from each
    EXPECT_EQ(
        SegmentRegistry::FindNearest(SegmentRegistry::Get(), up, 1.5f, {between, Quat{}}, nullptr, nullptr),
        first);
    WorldEntity* near[2] = {};
    EXPECT_EQ(SegmentRegistry::FindSegmentsNear(SegmentRegistry::Get(), between, 1.0f, near, 2, nullptr), 0)
        << "exactly at the radius is out";
    EXPECT_EQ(SegmentRegistry::FindSegmentsNear(SegmentRegistry::Get(), between, 1.5f, near, 1, nullptr), 1)
        << "no more than the capacity";
    SegmentRegistry::SegmentInRange found[2];
    EXPECT_EQ(SegmentRegistry::GatherInRange(SegmentRegistry::Get(), Vec4{0, 2, 0, 1}, 1.0f, found, 2), 0)
        << "the top exactly at the radius is out";
}

TEST_F(HangingSegmentTest, NearGroundMeansTheGroundJustBelowTheBottom) {
    // This segment is not ticked, so no probe sets its ground distance and the loop can write it
    // by hand.
    HangingSegmentEntity* segment = Spawn(Vec4{0, 3, 0, 1}, 1.0f);
    struct Case {
        float ground;
        bool near;
    };
    // With a length of 1, the two limits themselves are outside the band and 1.2 is within it. A
    // ground distance of 0 means that no ground was found, so it is not near either.
    const Case cases[] = {{1.0f + HangingSegmentEntity::kNearGroundBelow, false},
                          {1.2f, true},
                          {1.0f + HangingSegmentEntity::kNearGroundAbove, false},
                          {0.0f, false}};
    for (const Case& c : cases) {
        segment->groundDistance = c.ground;
        EXPECT_EQ(segment->IsNearGround(), c.near) << c.ground;
    }
}

TEST_F(HangingSegmentTest, ATouchResetsTheSwingWhichThenDecaysToExactlyZero) {
    HangingSegmentEntity* segment = Spawn(Vec4{0, 3, 0, 1}, -1.0f, true);
    // The first tick gets the spawn step out of the way before the frame time is set.
    segment->logicComponent->Tick();
    SetFrameDeltaTime(0.3f);
    segment->segmentFlags |= SegmentEntityBase::kTouchedFlag;
    segment->logicComponent->Tick();
    EXPECT_EQ(segment->swing, 1.0f);
    // The flag is lowered by hand, so the next tick decays the swing instead of resetting it.
    segment->segmentFlags = 0;
    segment->logicComponent->Tick();
    EXPECT_NEAR(segment->swing, 0.7f, 1e-6f);
    // At 0.3 a tick the swing goes 0.7, 0.4, 0.1 and then stops at 0 rather than at -0.2; the
    // fourth tick stays there.
    for (int32_t i = 0; i < 4; ++i) segment->logicComponent->Tick();
    EXPECT_EQ(segment->swing, 0.0f);
    segment->logicComponent->Tick();
    EXPECT_EQ(segment->swing, 0.0f);

    HangingSegmentEntity* still = Spawn(Vec4{2, 3, 0, 1});
    // The frame time is still 0.3, so a decay would show as 0.2.
    still->swing = 0.5f;
    still->logicComponent->Tick();
    EXPECT_EQ(still->swing, 0.5f) << "a segment without its swing switch does not decay";
}

}  // namespace
