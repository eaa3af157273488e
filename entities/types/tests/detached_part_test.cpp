/*
 * Exercises two spawned classes: a part that flies, expires or is handed to the physics, and a
 * watcher that follows a target's bone and launches such a part when a value reaches its
 * threshold. The fixture resets process-wide state and registers its own clock, and entities come
 * from SpawnEntity with a hand-built parameter block. Cases then drive them directly through Tick,
 * Watch or a message, and read back fields, the fragile counters and the pending removal requests.
 * No frame loop runs, so time moves only where a case advances the clock or relies on the fixed
 * frame delta.
 */
#include "entities/types/detached_part.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/bodies/entity_parts.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/entity_lifetime.h"
#include "engine/world/world.h"
#include "entities/types/fragile_prop.h"
#include "options/frame_state.h"

namespace {

// Clock time is fixed point with 32 fractional bits, so a second is 2^32 units, a quarter second
// is 2^30, and adding 1 is the smallest step the clock can take.
constexpr int64_t kSecond = int64_t{1} << 32;

class DetachedPartTest : public testing::Test {
protected:
    // The world, the counters, the query flag and the frame delta are shared by the whole process,
    // so each is put to a known value before a case. The 0.1 s delta is the step behind the
    // expected positions, speeds and turns below.
    void SetUp() override {
        ResetWorldState();
        ResetFragileCounts();
        SetDirectQueryFlag(false);
        SetFrameDeltaTime(0.1f);
        clock_ = FrameState::Construct(clockBlock_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
    }
    // The clock is unregistered first because its storage is a member of the fixture. Removal
    // requests are flushed before the sweep, so that none is still waiting for an entity
    // DestroyAll has already destroyed.
    void TearDown() override {
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        SetDirectQueryFlag(false);
        SetFrameDeltaTime(0.0f);
        Entity::FlushRemovalRequests();
        DestroyAll();
        ResetWorldState();
    }

    // Nothing this file spawns outlives its test.
    static void DestroyAll() {
        // The array bounds one sweep to 16 entities. The cases here leave far fewer; one that
        // leaves more needs a larger array and limit.
        WorldEntity* left[16];
        const uint32_t count = CollectEntities(
            [](const WorldEntity* entity, const void*) {
                // The filter only asks for the type. The cast drops const because Cast takes a
                // non-const pointer.
                auto* e = const_cast<WorldEntity*>(entity);
                return DetachedPartEntity::Cast(e) != nullptr || DetachWatcher::Cast(e) != nullptr;
            },
            nullptr, left, 16);
        // Destruction waits until the collection is complete, so the entities are not removed
        // while they are being walked.
        for (uint32_t i = 0; i < count; ++i) Entity::Destroy(left[i]);
    }

    // A null launch makes an unlaunched part. The parameter 4 is set for both kinds, which lets a
    // case tell a part that reads it from one that keeps its default. The start height is y = 1.
    // The result is null when the spawn is refused, and otherwise belongs to the world, not to the
    // caller.
    static DetachedPartEntity* SpawnPart(const DetachLaunchRecord* launch, bool longLifetime = false) {
        SpawnParams params;
        const Transform at{Vec4{0, 1, 0, 1}, Quat{}};
        SpawnParams::Construct(&params, DetachedPartEntity::kTypeHash, 0, &at, launch);
        SpawnParams::Init(&params);
        // The key is left out altogether rather than set to false, so the plain spawn shows what
        // happens when it is absent.
        if (longLifetime)
            SpawnParameterSet::Set(&params.parameters, DetachedPartEntity::kLongLifetimeKey,
                                   TypedValue::MakeBool(true));
        SpawnParameterSet::Set(&params.parameters, DetachedPartEntity::kParameterKey,
                               TypedValue::MakeFloat(4.0f));
        return DetachedPartEntity::Cast(SpawnEntity(&params));
    }

    // Raw storage for the clock, which FrameState::Construct builds in place. The service locator
    // is given its address, so a case can write clock_->time and the components see the new time
    // at their next tick.
    alignas(16) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
};

TEST_F(DetachedPartTest, ALaunchedPartFliesUnderGravityAndSpins) {
    // The first vector is the angular velocity in radians per second, the second the linear
    // velocity.
    const DetachLaunchRecord launch{{0.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 0.0f}};
    DetachedPartEntity* part = SpawnPart(&launch);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->launched, 1);
    EXPECT_FLOAT_EQ(part->lifetime, 0.25f);
    EXPECT_FLOAT_EQ(part->parameter, DetachedPartEntity::kDefaultParameter)
        << "a launched part keeps the default";
    EXPECT_EQ(part->definitionName, DetachedPartEntity::kDefinitionName);

    part->logicComponent->Tick();

    // One step of 0.1 s moves x by 1 * 0.1. The height gains 2 * 0.1 and loses half of gravity
    // times 0.1 squared, so the move uses the speed from before this step's fall is taken off.
    EXPECT_FLOAT_EQ(part->transform.position.x, 0.1f);
    EXPECT_FLOAT_EQ(part->transform.position.y, 1.0f + 0.2f - 0.01f * 0.5f * DetachedPartEntity::kGravity);
    EXPECT_FLOAT_EQ(part->linearVelocity.y, 2.0f - 0.1f * DetachedPartEntity::kGravity);
    EXPECT_FLOAT_EQ(part->linearVelocity.x, 1.0f) << "only the vertical speed falls";
    EXPECT_FLOAT_EQ(part->transform.rotation.y, std::sin(0.1f)) << "half of 0.1 s at 2 rad/s about y";
    EXPECT_FLOAT_EQ(part->transform.rotation.w, std::cos(0.1f));
    EXPECT_FLOAT_EQ(part->transform.rotation.x, 0.0f);
}

TEST_F(DetachedPartTest, ALaunchedPartExpiresOnceAQuarterSecondOfItsComponentsTimeHasPassed) {
    clock_->time = 100 * kSecond;  // the lifetime runs from the component's first tick, not from zero
    const DetachLaunchRecord launch{{0, 0, 0}, {0, 0, 0}};
    DetachedPartEntity* part = SpawnPart(&launch);
    ASSERT_NE(part, nullptr);
    part->logicComponent->Tick();
    // A quarter second is exact both in the clock's units and as a float, so this lands precisely
    // on the boundary. The lifetime test is strictly greater-than: 2^30 units elapsed keeps the
    // part, 2^30 + 1 ends it.
    clock_->time += kSecond / 4;
    part->logicComponent->Tick();
    EXPECT_EQ(Entity::PendingRemovalCount(), 0u) << "exactly its lifetime has not passed it";
    clock_->time += 1;
    part->logicComponent->Tick();
    part->logicComponent->Tick();
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u);
    EXPECT_EQ(GetFragileCounts().partsExpired, 1) << "expired once";
}

// Without a launch record the long-lifetime key decides both the lifetime and the kind of logic
// component: a timed one when it is set, a stepping one when it is not.
TEST_F(DetachedPartTest, AnUnlaunchedPartTakesItsLifetimeAndParameterFromItsParameters) {
    DetachedPartEntity* lasting = SpawnPart(nullptr, true);
    DetachedPartEntity* plain = SpawnPart(nullptr);
    ASSERT_NE(lasting, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(lasting->launched, 0);
    EXPECT_FLOAT_EQ(lasting->lifetime, DetachedPartEntity::kLongLifetime);
    EXPECT_FLOAT_EQ(plain->lifetime, DetachedPartEntity::kNoLifetime);
    EXPECT_FLOAT_EQ(plain->parameter, 4.0f);
    EXPECT_NE(dynamic_cast<DetachedPartTimedComponent*>(lasting->logicComponent), nullptr);
    // This one is an ASSERT because the static_cast further down relies on the component having
    // this type.
    ASSERT_NE(dynamic_cast<DetachedPartStepComponent*>(plain->logicComponent), nullptr);

    plain->logicComponent->Tick();
    EXPECT_EQ(Entity::GetPhysicsMode(plain), 3) << "the physics takes it at once";
    const Vec4 before = plain->transform.position;
    plain->logicComponent->Tick();
    EXPECT_FLOAT_EQ(plain->transform.position.y, before.y) << "an unlaunched part does not fly";
    // The physics argument takes the part back out of the mode its first tick put it in, from 3 to
    // 0.
    static_cast<DetachedPartStepComponent*>(plain->logicComponent)->ApplyPhysicsArgument(2.0f);
    EXPECT_EQ(Entity::GetPhysicsMode(plain), 0);
}

// The definition is looked up in the name registry during the spawn, under the class's own name,
// so it has to be filed before SpawnPart. Damage and the targetable entry are checked without a
// tick because the spawn sets them up too.
TEST_F(DetachedPartTest, APartWithoutADefinitionIsHandedTheClasssOne) {
    EntityDefinition filed{DetachedPartEntity::kDefinitionName, 0};
    NameRegistry::Register(DetachedPartEntity::kDefinitionName, &filed);
    DetachedPartEntity* part = SpawnPart(nullptr);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->definition, &filed);
    EXPECT_TRUE(Entity::IsDamageEnabled(part));
    ASSERT_NE(part->targetable, nullptr);
    EXPECT_EQ(part->targetable->entries[0].value, 255);
}

TEST_F(DetachedPartTest, AHitSpawnsItsEffectOnceAndFinishesIt) {
    DetachedPartEntity* part = SpawnPart(nullptr);
    ASSERT_NE(part, nullptr);
    PlacementRecord placement;
    // The record lives on this function's stack while the part lives until TearDown, so it is
    // detached again before the function ends.
    Entity::SetPlacementRecord(part, &placement);
    EventMessage record(kEventKindPlain);
    EXPECT_EQ(SendEventMessage(&record, part), 1) << "the finish answers handled";
    // The second hit reaches a part that has already finished: neither the hit count nor the
    // number of removal requests rises.
    SendEventMessage(&record, part);
    EXPECT_EQ(GetFragileCounts().partsHit, 1);
    EXPECT_EQ(part->messagesTaken, 0u);
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u);
    EXPECT_NE(placement.flags & Entity::kPlacementGoneBit, 0);
    Entity::SetPlacementRecord(part, nullptr);

    NamedMessage other;
    // An id the class does not handle itself, so it falls through to the parent, which is what
    // raises messagesTaken.
    other.id = 0x1234;
    part->HandleMessage(&other);
    EXPECT_EQ(part->messagesTaken, 1u) << "other messages go to the parent";
}

TEST_F(DetachedPartTest, TheExpireMessageEndsItAndThePointKeysAnswerItsPlace) {
    DetachedPartEntity* part = SpawnPart(nullptr);
    ASSERT_NE(part, nullptr);
    Transform point;
    // Both keys are answered with the part's own transform, whose height of 1 comes from
    // SpawnPart. A key outside the list is answered with false.
    EXPECT_TRUE(part->GetParameterPoint(&point, DetachedPartEntity::kPointKeys[0]));
    EXPECT_TRUE(part->GetParameterPoint(&point, DetachedPartEntity::kPointKeys[1]));
    EXPECT_FLOAT_EQ(point.position.y, 1.0f);
    EXPECT_FALSE(part->GetParameterPoint(&point, 0x99));
    // The expiry count is a running total, so the case compares it with its earlier value instead
    // of with a fixed number.
    const int32_t before = Entity::GetExpiryCount();
    NamedMessage expire;
    expire.id = DetachedPartEntity::kExpireMessage;
    part->HandleMessage(&expire);
    EXPECT_EQ(Entity::GetExpiryCount(), before + 1);
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u);
}

TEST_F(DetachedPartTest, ABodyStateHandsALaunchedPartsVelocitiesToItsBody) {
    const DetachLaunchRecord launch{{0.0f, 3.0f, 0.0f}, {1.0f, 2.0f, 0.0f}};
    DetachedPartEntity* part = SpawnPart(&launch);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(GetFragileCounts().partsLaunched, 1);
    PhysicsBody body;
    // The body, the part and the list are locals linked by pointers. The entity's pointer to the
    // list is cleared below, before they go out of scope, because the entity outlives them.
    BodyPart bodyPart{};
    bodyPart.physics = &body;
    BodyPartList list{1, &bodyPart};
    part->physicsParts = &list;

    part->SetBodyState(0);
    Vec4 linear, angular;
    // The launch speed along x is 1, so a reading of 0 shows that the velocities have not been
    // handed over yet. Only state 2 copies them to the body.
    BodyPart::GetMotion(&bodyPart, &linear, &angular);
    EXPECT_FLOAT_EQ(linear.x, 0.0f) << "state 0 does nothing";
    part->SetBodyState(1);
    BodyPart::GetMotion(&bodyPart, &linear, &angular);
    EXPECT_FLOAT_EQ(linear.x, 0.0f) << "state 1 is not the class's";
    part->SetBodyState(2);
    BodyPart::GetMotion(&bodyPart, &linear, &angular);
    EXPECT_FLOAT_EQ(linear.y, 2.0f);
    EXPECT_FLOAT_EQ(angular.y, 3.0f);
    EXPECT_EQ(part->damage.limitIndex, 3);
    part->physicsParts = nullptr;

    DetachedPartEntity* plain = SpawnPart(nullptr);
    EXPECT_EQ(GetFragileCounts().partsLaunched, 1) << "an unlaunched part is not counted as launched";
    plain->SetBodyState(2);  // no body: nothing to hand to
    EXPECT_EQ(plain->damage.limitIndex, 3);
}

// The engine's refusal parameter makes the spawn return null, and the class must not count a part
// that never came to be.
TEST_F(DetachedPartTest, ASpawnTheEngineRefusedStaysRefused) {
    SpawnParams params;
    SpawnParams::Construct(&params, DetachedPartEntity::kTypeHash, 0, nullptr, nullptr);
    SpawnParams::Init(&params);
    SpawnParameterSet::Set(&params.parameters, kSpawnRefusedKey, TypedValue::MakeInt(5));
    EXPECT_EQ(SpawnEntity(&params), nullptr);
    EXPECT_EQ(GetFragileCounts().partsSpawned, 0);
}

// A target with one bone the test moves.
class DetachWatcherTest : public DetachedPartTest {
protected:
    // The base set-up runs first because it resets the world. The skeleton points at bone_ itself,
    // so a case moves the bone by writing to that member, and the next Watch sees it without
    // further calls.
    void SetUp() override {
        DetachedPartTest::SetUp();
        skeleton_ = Skeleton{1, &boneName_, &bone_};
        pose_.skeleton = &skeleton_;
        Entity::SetPoseComponent(&target_, &pose_);
    }
    // pose_ is declared after target_ and so is destroyed before it. Detaching here keeps target_
    // from holding a pointer to a pose that is gone.
    void TearDown() override {
        Entity::SetPoseComponent(&target_, nullptr);
        DetachedPartTest::TearDown();
    }

    DetachWatcher* SpawnWatcher(const DetachWatchRecord* record) {
        SpawnParams params;
        SpawnParams::Construct(&params, DetachWatcher::kTypeHash, 0, nullptr, record);
        SpawnParams::Init(&params);
        return DetachWatcher::Cast(SpawnEntity(&params));
    }
    // Besides counting, this fills parts_ from the front, so a case can read the part it launched
    // from parts_[0]. The array is static and keeps old pointers between cases: read only the
    // entries covered by the latest count.
    static int32_t CountParts() {
        return static_cast<int32_t>(CollectEntities(
            [](const WorldEntity* entity, const void*) {
                return DetachedPartEntity::Cast(const_cast<WorldEntity*>(entity)) != nullptr;
            },
            nullptr, parts_, 4));
    }

    WorldEntity target_;
    uint64_t boneName_ = 0xb0;
    Transform bone_{Vec4{1, 2, 3, 1}, Quat{}};
    Skeleton skeleton_{};
    PoseComponent pose_;
    static inline WorldEntity* parts_[4] = {};
};

TEST_F(DetachWatcherTest, ASpawnNeedsARecordAndALiveTarget) {
    EXPECT_EQ(SpawnWatcher(nullptr), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), 0xcf10003);
    WorldEntity* gone = new WorldEntity;
    // The handle is taken while the target lives and used after its deletion, so the record is
    // well formed but leads to nothing. That gives a different spawn code from a missing record.
    const DetachWatchRecord stale{gone->GetHandle(), 0, 0.5f, 0};
    delete gone;
    EXPECT_EQ(SpawnWatcher(&stale), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), 0xcf10002);
    const DetachWatchRecord live{target_.GetHandle(), 0, 0.5f, 0};
    DetachWatcher* watcher = SpawnWatcher(&live);
    ASSERT_NE(watcher, nullptr);
    // The spawn stores the bone's place so that the first Watch already has a position to measure
    // movement from.
    EXPECT_FLOAT_EQ(watcher->lastPosition.z, 3.0f) << "the bone's place is its first";
}

// The threshold is 0, which a value of 0 would already reach, so the absence of a part comes from
// the lost target and not from a low value.
TEST_F(DetachWatcherTest, AWatcherWhoseTargetGoesFinishesWithoutSpawning) {
    auto* target = new WorldEntity;
    const DetachWatchRecord record{target->GetHandle(), 0, 0.0f, 0};
    DetachWatcher* watcher = SpawnWatcher(&record);
    ASSERT_NE(watcher, nullptr);
    delete target;
    watcher->logicComponent->Tick();
    EXPECT_EQ(CountParts(), 0);
    EXPECT_EQ(GetFragileCounts().watchersDone, 1);
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u);
}

// With the direct-query flag off the watched value is asked for by message. Nobody listens at
// first, and the watcher finishes without a part.
TEST_F(DetachWatcherTest, AnUnansweredQueryFinishesItAndAnAnswerIsTheValue) {
    const DetachWatchRecord record{target_.GetHandle(), 0, 0.5f, 0};
    DetachWatcher* unanswered = SpawnWatcher(&record);
    ASSERT_NE(unanswered, nullptr);
    unanswered->Watch();
    EXPECT_EQ(GetFragileCounts().watchersDone, 1);
    EXPECT_EQ(CountParts(), 0);

    // Static because the listener is a plain function pointer: its lambda cannot capture, yet the
    // case has to change the answer between two calls.
    static float answer = 0.0f;
    const NamedMessageListener reply = [](void*, NamedMessage* message) {
        message->result = TypedValue::MakeFloat(answer);
    };
    RegisterNamedMessageListener(DetachWatcher::kValueQuery, reply, nullptr);
    DetachWatcher* answered = SpawnWatcher(&record);
    answer = 0.4f;
    answered->Watch();
    EXPECT_EQ(CountParts(), 0) << "below the threshold";
    answer = 0.5f;
    answered->Watch();
    EXPECT_EQ(CountParts(), 1) << "at the threshold";
    EXPECT_EQ(GetFragileCounts().watchersFired, 1);
    // Taken out again so that it does not answer queries in later cases that expect silence.
    UnregisterNamedMessageListener(DetachWatcher::kValueQuery, reply, nullptr);
}

TEST_F(DetachWatcherTest, AtTheThresholdItLaunchesAPartFromTheBoneWithTheBonesMotion) {
    // With the flag set no listener is needed: the value comes from the target's own vitals.
    // Unhurt it stays under 0.5, and with 50 points it reaches it.
    SetDirectQueryFlag(true);
    const DetachWatchRecord record{target_.GetHandle(), 0, 0.5f, 0};
    DetachWatcher* watcher = SpawnWatcher(&record);
    ASSERT_NE(watcher, nullptr);
    bone_.position.x += 0.2f;  // 2 m/s at a step of 0.1 s
    watcher->Watch();
    EXPECT_EQ(CountParts(), 0) << "an unhurt target";
    EXPECT_FLOAT_EQ(watcher->linearVelocity.x, 2.0f);

    // A paused frame keeps the last velocities.
    SetFrameDeltaTime(0.0f);
    // The bone now stands at 1 + 0.2 + 0.5 = 1.7. The part must start there and take the bone's
    // new rotation, but with the velocities of the last frame that had a duration: 2 along x and
    // no spin, although the bone has just turned by 0.1 rad.
    bone_.position.x += 0.5f;
    bone_.rotation = Quat{0.0f, std::sin(0.05f), 0.0f, std::cos(0.05f)};
    target_.vitals.points = 50;
    watcher->Watch();

    ASSERT_EQ(CountParts(), 1);
    auto* part = DetachedPartEntity::Cast(parts_[0]);
    EXPECT_EQ(part->launched, 1);
    EXPECT_FLOAT_EQ(part->linearVelocity.x, 2.0f);
    EXPECT_FLOAT_EQ(part->angularVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(part->transform.position.x, 1.7f) << "at the bone";
    EXPECT_FLOAT_EQ(part->transform.rotation.y, std::sin(0.05f));
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u) << "the watcher leaves";
    // The watcher still exists, since its removal is only requested, so a further call must not
    // launch a second part.
    watcher->Watch();
    EXPECT_EQ(CountParts(), 1) << "once";
}

TEST_F(DetachWatcherTest, ATurningBoneGivesItsAngularVelocity) {
    SetDirectQueryFlag(true);
    const DetachWatchRecord record{target_.GetHandle(), 0, 2.0f, 0};
    DetachWatcher* watcher = SpawnWatcher(&record);
    ASSERT_NE(watcher, nullptr);
    // A quaternion holds the half angle, so 0.1 here is a turn of 0.2 rad, and over 0.1 s that is
    // 2 rad/s. The target is unhurt and the threshold is 2, so the watcher does not fire and its
    // fields can be read.
    bone_.rotation = Quat{0.0f, 0.0f, std::sin(0.1f), std::cos(0.1f)};  // 0.2 rad about z in 0.1 s
    watcher->Watch();
    EXPECT_NEAR(watcher->angularVelocity.z, 2.0f, 1e-4f);
    EXPECT_NEAR(watcher->angularVelocity.x, 0.0f, 1e-6f);
}

}  // namespace
