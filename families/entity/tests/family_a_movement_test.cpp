/*
 * Places entities by hand, calls the movement code directly, and checks where they end up and what
 * they announce. Events travel through the global message queue: UpdateMovement posts them, Pump
 * delivers them, and small recorders note what arrives. Agents, followers and components are
 * locals of the tests, and the entity is only given their addresses. The queue, the listeners, the
 * nav regions and the frame delta are global, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "engine/animation/animation_layers.h"
#include "engine/core/time.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/navigation/route_follower.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "families/entity/family_a_component.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_profile.h"
#include "families/entity/tests/family_a_fixture.h"

namespace {

constexpr uint64_t kFallEvent = 0x44aaf2ff1f4147c3;
constexpr uint64_t kRouteEndEvent = 0xc8e08bbe7c1d987e;

// Records levels and command kinds. QueueCommand still passes the command to the base class, so
// queueing goes on as usual; UpdateLevel does not, so a level is only noted.
class LevelledFamilyA : public FamilyAEntity {
public:
    void UpdateLevel(int32_t level, float) override { levels.push_back(level); }
    void QueueCommand(const FamilyACommand& command) override {
        queued.push_back(command.kind);
        FamilyAEntity::QueueCommand(command);
    }
    std::vector<int32_t> levels;
    std::vector<int32_t> queued;
};

// Records what the global queue delivers to listeners of an id.
struct Heard {
    static void Listen(void* context, NamedMessage* message) {
        auto* heard = static_cast<Heard*>(context);
        heard->ids.push_back(message->id);
        heard->firstKeys.push_back(message->Arg(0).GetKey());
    }
    std::vector<uint64_t> ids;
    std::vector<uint64_t> firstKeys;
};

class FamilyAMovementTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        // This delta, not the clock's timeStep of 1/32 s, is what the fall rate is computed from.
        SetFrameDeltaTime(1.0f / 30.0f);
        GetGlobalMessageQueue()->Clear();
        for (uint64_t id : {kFallEvent, kRouteEndEvent})
            RegisterNamedMessageListener(id, &Heard::Listen, &heard_);
    }
    void TearDown() override {
        // Pending messages are dropped and the listeners removed before heard_, which they point
        // to, goes away with the fixture.
        GetGlobalMessageQueue()->Clear();
        ResetNamedMessageListeners();
        NavRegions::Reset();
        SetFrameDeltaTime(0.0f);
        FamilyAFixture::TearDown();
    }

    Heard heard_;
};

// Without whole, the result is the part of the move along the facing: (1, 0, 1) gives 1 x 0 + 1 x
// 1 = 1, and a backward move gives 0. With whole it is the full length, sqrt(1 + 1), whatever the
// direction. The limit is exclusive, so a move of exactly 2 already gives 0.
TEST_F(FamilyAMovementTest, TheForwardStepIsTheStepAlongTheFacingBelowTheStepLimit) {
    const Quat facingZ{};  // the identity faces +z
    struct Case {
        Vec4 desired;
        bool whole;
        float expected;
    };
    const Case cases[] = {
        {{0, 0, 1.5f, 1}, false, 1.5f},  // along the facing
        {{1, 0, 1, 1}, false, 1.0f},     // only the part along the facing
        {{0, 0, -1, 1}, false, 0.0f},    // backwards
        {{0, 0, 2, 1}, false, 0.0f},     // at the step limit: a jump
        {{1, 0, -1, 1}, true, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        const Vec4 step = FamilyAEntity::MeasureForwardStep({0, 0, 0, 1}, c.desired, facingZ, c.whole);
        EXPECT_FLOAT_EQ(step.x, c.expected);
        EXPECT_EQ(step.w, step.x);
    }
}

// The entity is put 5 below its trail point. When the guard acts, it sets the entity on that point
// and queues one event that carries the script id. Mode 7 holds the guard back, and so does a
// command of kind 7 that is still waiting in the queue.
TEST_F(FamilyAMovementTest, TheFallGuardPutsTheEntityBackOnItsTrailUnlessSuspended) {
    FamilyAEntity* entity = Make();
    entity->scriptId = 0x55;
    entity->trailPoint = {3, 0, 3, 1};
    struct Case {
        const char* name;
        int32_t mode;
        bool suspendQueued;
        bool reset;
    };
    const Case cases[] = {
        {"falling", 0, false, true},
        {"suspended mode", 7, false, false},
        {"a suspend command queued", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One entity serves all cases, so what the case before recorded and queued must go first.
        // Assigning keeps heard_ at the address the listeners were registered with.
        heard_ = Heard{};
        entity->motionMode = c.mode;
        FamilyAEntity::ClearCommandQueue(entity);
        if (c.suspendQueued) {
            FamilyACommand suspend;
            FamilyACommand::Init(&suspend);
            suspend.kind = 7;
            entity->QueueCommand(suspend);
        }
        entity->transform.position = {0, -5, 0, 1};
        FamilyAEntity::UpdateMovement(entity);
        GetGlobalMessageQueue()->Pump();
        if (c.reset) {
            EXPECT_EQ(entity->transform.position, entity->trailPoint);
            EXPECT_EQ(heard_.ids, (std::vector<uint64_t>{kFallEvent}));
            EXPECT_EQ(heard_.firstKeys, (std::vector<uint64_t>{0x55}));
        } else {
            EXPECT_EQ(entity->transform.position.y, -5.0f);
            EXPECT_TRUE(heard_.ids.empty());
        }
    }
}

TEST_F(FamilyAMovementTest, TheEndOfARouteIsRaisedOncePerArrivalWithOneHaltCommand) {
    LevelledFamilyA* entity = Make<LevelledFamilyA>();
    entity->scriptId = 0x66;
    RouteNode node{0x99, {0, 0, 0, 1}, {10, 0, 0, 1}, nullptr};
    RouteFollower follower;
    RouteFollower::SetRoute(&follower, &node, 0);
    entity->routeFollower = &follower;
    entity->motionMode = 2;

    entity->transform.position = {5, 0, 0, 1};
    FamilyAEntity::UpdateMovement(entity);  // midway: nothing
    entity->transform.position = {9.9f, 0, 0, 1};
    FamilyAEntity::UpdateMovement(entity);
    FamilyAEntity::UpdateMovement(entity);           // staying at the end raises nothing more
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 2u);  // the event and the message to itself
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(entity->queued, (std::vector<int32_t>{0}));
    EXPECT_EQ(heard_.ids, (std::vector<uint64_t>{kRouteEndEvent}));
    EXPECT_EQ(heard_.firstKeys, (std::vector<uint64_t>{0x66}));
    EXPECT_NE(entity->flagsC & FamilyAEntity::kRouteEndReported, 0);

    // Backwards, the end is the start of the node; the message goes to the entity itself.
    entity->flagsC = 0;
    entity->routeReverse = 1;
    entity->motionMode = 1;
    follower.progress = 0.1f;
    // The entity still stands at x 9.9; in mode 1 the follower's progress is what puts it at the
    // end. The second 0 is expected without another Pump, so here the command arrives during
    // UpdateMovement itself.
    FamilyAEntity::UpdateMovement(entity);
    EXPECT_EQ(entity->queued, (std::vector<int32_t>{0, 0}));

    // A node that belongs to nobody has no end to raise.
    RouteNode unowned{0, {0, 0, 0, 1}, {10, 0, 0, 1}, nullptr};
    RouteFollower::SetRoute(&follower, &unowned, 0);
    entity->flagsC = 0;
    entity->routeReverse = 0;
    entity->transform.position = {9.9f, 0, 0, 1};
    entity->motionMode = 2;
    FamilyAEntity::UpdateMovement(entity);
    EXPECT_EQ(entity->queued, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(entity->flagsC & FamilyAEntity::kRouteEndReported, 0);
}

// Checks the damped spring between the desired point and the route, first with a rate that grows
// with the distance, then with one that depends on the time since the route change. The factor k
// is a common approximation of e^-x, with x = rate x time step. z stays at 5 because the desired
// point is already level with the route point there.
TEST_F(FamilyAMovementTest, TheRouteSpringPullsTheDesiredPointTowardTheRoute) {
    constexpr uint64_t kDefinitionKey = 0x8181;
    FamilyADefinition definition{};
    definition.springOn = 1;
    definition.rampDistances[0] = 0.0f;
    definition.rampDistances[1] = 4.0f;
    definition.rampRates[0] = 2.0f;
    definition.rampRates[1] = 6.0f;
    NameRegistry::Register(kDefinitionKey, &definition);
    FamilyAEntity* entity = Make();
    NamedRef::Init(&entity->dataRecord, kDefinitionKey, 0);
    RouteNode node{1, {0, 0, 0, 1}, {0, 0, 10, 1}, nullptr};
    RouteFollower follower;
    RouteFollower::SetRoute(&follower, &node, 0);
    follower.progress = 5.0f;
    Vec4 position;
    Vec4 direction;
    // No route follower is set yet, so there is nothing to pull toward and the call reports false.
    EXPECT_FALSE(FamilyAEntity::SmoothTowardRoute(entity, entity->transform, 0.5f, &position, &direction));

    entity->routeFollower = &follower;
    Transform desired;
    Transform::InitIdentity(&desired);
    desired.position = {2, 0, 5, 1};  // 2 beside the route point (0, 0, 5)
    ASSERT_TRUE(FamilyAEntity::SmoothTowardRoute(entity, desired, 0.5f, &position, &direction));
    // rate = 2 + (2 / 4) x 4 = 4; x = 2; k = 1 / (1 + 2 + 0.48 x 4 + 0.235 x 8) = 1 / 6.8;
    // temp = (0 + 4 x 2) x 0.5 = 4; velocity = (0 - 4 x 4) k; position = route + (2 + 4) k.
    EXPECT_NEAR(position.x, 6.0f / 6.8f, 1e-5f);
    EXPECT_NEAR(entity->springVelocityA.x, -16.0f / 6.8f, 1e-5f);
    EXPECT_FLOAT_EQ(position.z, 5.0f);
    EXPECT_EQ(direction, (Vec4{0, 0, 1, 0}));
    entity->routeReverse = 1;
    FamilyAEntity::SmoothTowardRoute(entity, desired, 0.5f, &position, &direction);
    EXPECT_EQ(direction, (Vec4{0, 0, -1, 0}));

    // Ramped by time: the first rate at the route change, the second from 2 s on. With rate r
    // and x = r / 2 the position is (2 + r) / (1 + x + 0.48 x^2 + 0.235 x^3).
    entity->routeReverse = 0;
    definition.timeRamp = 1;
    definition.rampRates[0] = 5.0f;
    definition.rampRates[1] = 9.0f;
    struct Ramp {
        int64_t secondsSinceChange;
        float rate;
    };
    for (const Ramp& r : {Ramp{0, 5.0f}, Ramp{2, 9.0f}}) {
        entity->routeChangeTime = NowOf(entity) - (r.secondsSinceChange << 32);
        // The formula assumes a start at rest, and the velocities carry over between calls. For
        // rate 5, x is 2.5 and the position is 7 / (1 + 2.5 + 3 + 3.671875), about 0.688.
        entity->springVelocityA = Vec4{};
        entity->springVelocityB = Vec4{};
        ASSERT_TRUE(FamilyAEntity::SmoothTowardRoute(entity, desired, 0.5f, &position, &direction));
        const float x = 0.5f * r.rate;
        EXPECT_NEAR(position.x, (2.0f + r.rate) / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x), 1e-5f)
            << r.secondsSinceChange;
    }
    NameRegistry::Unregister(kDefinitionKey);
}

// Two boxes share the side at x = 10. A step from 5 to 6 stays in the left one and changes
// nothing, not even kAvoidanceMoved. A step from 9 to 15 sets the new region on both agent and
// entity and clears the flag; a step to 50, inside no box, leaves the agent with null.
TEST_F(FamilyAMovementTest, TheRegionFollowsTheEntityIntoTheNextRegion) {
    const NavRegion* left =
        NavRegions::Add({{0, -1, 0, 0}, {10, 1, 10, 0}, nullptr, NavRegions::kAllObjects});
    const NavRegion* right =
        NavRegions::Add({{10, -1, 0, 0}, {20, 1, 10, 0}, nullptr, NavRegions::kAllObjects});
    FamilyAEntity* entity = Make();
    NavigationAgent agent;
    agent.region = left;
    entity->navAgent = &agent;
    entity->flagsC |= FamilyAEntity::kAvoidanceMoved;

    FamilyAEntity::UpdateRegion(entity, {5, 0, 5, 1}, {6, 0, 5, 1});  // still inside
    EXPECT_EQ(agent.region, left);
    EXPECT_NE(entity->flagsC & FamilyAEntity::kAvoidanceMoved, 0);
    FamilyAEntity::UpdateRegion(entity, {9, 0, 5, 1}, {15, 0, 5, 1});
    EXPECT_EQ(agent.region, right);
    EXPECT_EQ(entity->region, right);
    EXPECT_EQ(entity->flagsC & FamilyAEntity::kAvoidanceMoved, 0);
    FamilyAEntity::UpdateRegion(entity, {15, 0, 5, 1}, {50, 0, 5, 1});
    EXPECT_EQ(agent.region, nullptr);
}

// The entity starts at z 1.5, only 0.5 from the obstacle's centre at z 1, and is pushed out along
// the line between them: 1 + 1 + 0.4 = 2.4.
TEST_F(FamilyAMovementTest, AvoidanceMovesThePointOutOfObstaclesAndMarksTheRegionUpdate) {
    FamilyAEntity* entity = Make();
    NavigationAgent agent;
    agent.obstacles[0] = {{0, 0, 1, 1}, 1.0f, 0, 0x7f};
    agent.obstacleCount = 1;
    entity->navAgent = &agent;
    entity->avoidanceMask = 0x7f;
    entity->transform.position = {0, 0, 1.5f, 1};
    entity->flagsB |= FamilyAEntity::kAvoidance;
    FamilyAEntity::UpdateMovement(entity);
    EXPECT_NEAR(entity->transform.position.z, 2.4f, 1e-5f);         // radius 1 plus the entity's 0.4
    EXPECT_EQ(entity->flagsC & FamilyAEntity::kAvoidanceMoved, 0);  // mode 0: the region update used it
}

// Checks that no count is lost when threads add to the same profile counters. Each thread has its
// own entity and agent. One UpdateMovement call adds one to each of the three scopes, so each
// difference must be 6 x 100 = 600.
TEST_F(FamilyAMovementTest, EntitiesMovingOnSeveralThreadsAtOnceAddEveryProfileScope) {
    constexpr int32_t kThreads = 6;
    constexpr int32_t kSteps = 100;
    std::vector<FamilyAEntity*> entities;
    // Sized once and not grown later, so the addresses given to the entities stay valid.
    std::vector<NavigationAgent> agents(kThreads);
    for (NavigationAgent& agent : agents) {
        agent.obstacles[0] = {{0, 0, 1, 1}, 1.0f, 0, 0x7f};
        agent.obstacleCount = 1;
        FamilyAEntity* entity = Make(false);
        entity->navAgent = &agent;
        entity->avoidanceMask = 0x7f;
        entity->transform.position = {0, 0, 1.5f, 1};
        entity->flagsB |= FamilyAEntity::kAvoidance;
        entities.push_back(entity);
    }
    const FamilyAProfileId ids[] = {FamilyAProfileId::kMovement, FamilyAProfileId::kAvoidance,
                                    FamilyAProfileId::kRegion};
    // The counters may already hold counts from earlier work, so only differences are compared;
    // unsigned subtraction stays right even if a counter wraps.
    uint32_t before[3];
    for (int32_t i = 0; i < 3; ++i) before[i] = ReadFamilyAProfile(ids[i]).count;
    std::vector<std::thread> threads;
    for (FamilyAEntity* entity : entities)
        threads.emplace_back([entity] {
            for (int32_t step = 0; step < kSteps; ++step) FamilyAEntity::UpdateMovement(entity);
        });
    // The counts are read only after the joins, which make all the additions visible to this
    // thread.
    for (std::thread& thread : threads) thread.join();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ReadFamilyAProfile(ids[i]).count - before[i], uint32_t{kThreads * kSteps}) << i;
    for (FamilyAEntity* entity : entities) {
        entity->navAgent = nullptr;
        Entity::Destroy(entity);
    }
}

// Each step adds 9.81 / 30 = 0.327 to the rate, so two give 0.654. With the spring enabled, the
// next step sets the rate to 0 instead of holding it.
TEST_F(FamilyAMovementTest, TheFallRateGrowsWhileNoSpringHoldsTheEntity) {
    FamilyAEntity* entity = Make();
    entity->trailPoint = {0, -100, 0, 1};  // far below: no fall guard
    FamilyAEntity::UpdateMovement(entity);
    FamilyAEntity::UpdateMovement(entity);
    EXPECT_NEAR(entity->fallRate, 2.0f * 9.81f / 30.0f, 1e-5f);
    entity->springEnabled = 1;
    FamilyAEntity::UpdateMovement(entity);
    EXPECT_EQ(entity->fallRate, 0.0f);
}

// ReleasedCount is a running total, hence the value taken before the tick. The first tick clears
// the tag and gives up the target's handle, which is one release; the second, with an empty
// handle, adds none.
TEST_F(FamilyAMovementTest, ATickClearsTheLayerSetsTagAndReleasesAPlayerTargetNoEntryKeeps) {
    FamilyAEntity* entity = Make();
    AnimationLayer layer{};
    AnimationLayerSet set{};
    set.layers[0] = &layer;
    set.count = 1;
    set.record.tagged = 1;
    FamilyAComponent component;
    component.layerSet = &set;
    entity->familyComponent = &component;
    FamilyAEntity* target = Make(false);
    entity->playerTarget = target->GetHandle();
    const int32_t released = Handle16::ReleasedCount();

    FamilyAEntity::Tick(entity);
    EXPECT_EQ(set.record.tagged, 0);
    EXPECT_EQ(Handle16::ReleasedCount(), released + 1);

    entity->playerTarget = EntityHandle{};
    FamilyAEntity::Tick(entity);
    EXPECT_EQ(Handle16::ReleasedCount(), released + 1) << "no target, nothing to release";
    entity->familyComponent = nullptr;
    Entity::Destroy(target);
}

// The limit is a squared distance, repeated in four lanes. 20 x 20 = 400 is above 100 and gives
// level 0 once, although the state is updated twice; 5 x 5 = 25 is below and gives level 2. With a
// limit of 0 even a distance of 500 adds no level.
TEST_F(FamilyAMovementTest, TheFarStateChangesOnlyOnTransitions) {
    LevelledFamilyA* entity = Make<LevelledFamilyA>();
    FamilyAEntity* player = Make(false);
    SetPlayerCharacter(player);
    entity->farDistanceSquared = {100, 100, 100, 100};
    entity->transform.position = {20, 0, 0, 1};
    entity->UpdateFarState();
    entity->UpdateFarState();
    entity->transform.position = {5, 0, 0, 1};
    entity->UpdateFarState();
    EXPECT_EQ(entity->levels, (std::vector<int32_t>{0, 2}));

    entity->farDistanceSquared = {};  // 0: never far
    entity->transform.position = {500, 0, 0, 1};
    entity->UpdateFarState();
    EXPECT_EQ(entity->levels.size(), 2u);
    // The global player pointer is cleared before its entity is destroyed.
    SetPlayerCharacter(nullptr);
    Entity::Destroy(player);
}

// The set's primary layer is 1. Stamping layer 0 fills that layer's pose and clears the tag on the
// set's own record, which is preset to 1 to show it; stamping layer 1 fills the record too.
TEST_F(FamilyAMovementTest, PoseTagsAreStampedOnTheLayerAndOnThePrimaryRecord) {
    AnimationLayer layers[2] = {};
    AnimationLayerSet set{};
    set.layers[0] = &layers[0];
    set.layers[1] = &layers[1];
    set.count = 2;
    set.primary = 1;
    FamilyAComponent component;
    component.layerSet = &set;
    component.active = 1;
    component.tags[0] = 0xa;
    component.layerIndex = 0;
    set.record.tagged = 1;

    FamilyAComponent::StampPoseTags(&component);
    EXPECT_EQ(layers[0].pose.tagged, 1);
    EXPECT_EQ(layers[0].pose.tags[0], 0xau);
    EXPECT_EQ(set.record.tagged, 0);  // not the primary layer
    component.layerIndex = 1;
    FamilyAComponent::StampPoseTags(&component);
    EXPECT_EQ(set.record.tagged, 1);
    EXPECT_EQ(set.record.tags[0], 0xau);
    component.tags[0] = 0;  // no tags: nothing is stamped
    // Wiped because the stamp before left this pose tagged; it must stay untagged now.
    layers[1].pose = PoseTagRecord{};
    FamilyAComponent::StampPoseTags(&component);
    EXPECT_EQ(layers[1].pose.tagged, 0);
}

}  // namespace
