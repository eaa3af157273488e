/*
 * Checks how the seek, follow and free steps combine what the single behaviours answer, without
 * running those behaviours. The fixture puts small functions into the behaviour table; they return
 * prepared results from one shared Answers record and note there what they were asked. A test sets
 * tuning, context and answers, runs one step, then reads the entity's motion record, its
 * controller, the recorded calls or the debug draw lists. Headings are compared as atan2(x, z), so
 * 0 points along +z and a quarter turn along +x. The behaviour table and the debug draw lists are
 * reached through static calls, so they are put back or cleared between uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/navigation/navigation_agent.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_rings.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_heading.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/steering/family_a_awareness.h"
#include "families/steering/family_a_steering.h"
#include "families/steering/steering_behaviours.h"

namespace {

// What the replaced behaviours answer and what they were asked.
struct Answers {
    // The first three are copied out as they stand, so a test controls the blend's inputs exactly,
    // whatever weights the step passes along.
    SteeringOutput avoidance;
    SteeringOutput separation;
    SteeringOutput seek;
    bool arrive = false;
    Vec4 seekTarget;
    Vec4 arrivalOffset;
    WorldEntity* sensed = nullptr;
    int32_t sensedKind = 0;
    int32_t senses = 0;
    int32_t corridors = 0;
};
// The table holds plain function pointers with no context argument, so the replacements reach the
// running test's answers through this global. It is set in SetUp and is null between tests.
Answers* g_answers = nullptr;

void Avoid(FamilyAEntity*, SteeringContext*, bool, SteeringOutput* out) {
    *out = g_answers->avoidance;
}
void Separate(FamilyAEntity*, SteeringContext*, float, float, float, SteeringOutput* out) {
    *out = g_answers->separation;
}
// Keeps the target as the step passes it, after any change the step made to the goal, which lets a
// test see that change directly.
void Seek(FamilyAEntity*, SteeringContext*, const Vec4& target, float, float, SteeringOutput* out) {
    g_answers->seekTarget = target;
    *out = g_answers->seek;
}
bool Arrive(FamilyAEntity*, SteeringContext*, const Vec4& offset) {
    g_answers->arrivalOffset = offset;
    return g_answers->arrive;
}
// Counts the call and answers the neutral output (no force, turn rate 1, strengths 0), so a
// corridor call shows in the counter but adds no force to the blend.
void Corridor(FamilyAEntity*, SteeringContext*, float, float, SteeringOutput* out) {
    ++g_answers->corridors;
    SteeringOutput::Init(out);
}
// Writes the kind even when the entity answered is null, so a test that clears sensed leaves the
// former kind in place.
WorldEntity* Sense(FamilyAEntity*, SteeringContext*, int32_t, int32_t* kind) {
    ++g_answers->senses;
    *kind = g_answers->sensedKind;
    return g_answers->sensed;
}

struct Heard {
    int32_t found = 0;
    int32_t lost = 0;
    uint64_t args[2] = {};
};

// Any message other than kSensedMessage counts as lost, so register this for the two sensing
// messages only. The arguments are those of the latest message; earlier ones are overwritten.
void Listen(void* context, NamedMessage* message) {
    auto* heard = static_cast<Heard*>(context);
    (message->id == FamilyASteering::kSensedMessage ? heard->found : heard->lost) += 1;
    heard->args[0] = message->Arg(0).GetKey();
    heard->args[1] = message->Arg(1).GetKey();
}

// Builds an answer from single numbers, each spread over all four lanes. Init runs first because
// innerStrength is not set here and has to stay 0; the default turn rate is 1, the neutral value,
// not 0.
SteeringOutput Output(const Vec4& force, float strength = 0.0f, float turnRate = 1.0f,
                      float speedChange = 0.0f) {
    SteeringOutput out;
    SteeringOutput::Init(&out);
    out.force = force;
    out.strength = {strength, strength, strength, strength};
    out.turnRate = {turnRate, turnRate, turnRate, turnRate};
    out.speedChange = {speedChange, speedChange, speedChange, speedChange};
    return out;
}

class FamilyASteeringTest : public FamilyAFixture {
protected:
    // The answers have to be in place before a step runs, since the replacements read g_answers
    // without a null check. Owner, tuning and position are set in the context by hand, because no
    // entity update fills it here. The entity stands at the origin with its goal 10 ahead along
    // +z.
    void SetUp() override {
        FamilyAFixture::SetUp();
        g_answers = &answers_;
        // Neutral answers mean that a test which prepares none of its own sees only what the step
        // itself computes.
        SteeringOutput::Init(&answers_.avoidance);
        SteeringOutput::Init(&answers_.separation);
        SteeringOutput::Init(&answers_.seek);
        FamilyASteeringBehaviours* behaviours = FamilyASteeringBehaviours::Get();
        behaviours->avoidance = &Avoid;
        behaviours->separation = &Separate;
        behaviours->seek = &Seek;
        behaviours->arrival = &Arrive;
        behaviours->sense = &Sense;
        behaviours->corridor = &Corridor;
        entity_ = Make(false);
        entity_->scriptId = 0x6100;
        entity_->motionController = FamilyAMotionController::Create(0);
        FamilyAMotionController::Init(entity_->motionController, nullptr, entity_);
        context_.owner = entity_;
        context_.tuning = &tuning_;
        context_.position = {0.0f, 0.0f, 0.0f, 1.0f};
        entity_->motionRecord.goal.position = {0.0f, 0.0f, 10.0f, 1.0f};
    }
    // The table is reset before g_answers becomes null, so no replacement stays installed that
    // would read through a null pointer. The entity goes before the base fixture that made it.
    void TearDown() override {
        FamilyASteeringBehaviours::Reset();
        g_answers = nullptr;
        Entity::Destroy(entity_);
        FamilyAFixture::TearDown();
    }
    const FamilyAMotionRecord& record() const { return entity_->motionRecord; }
    Vec4 Handed() const {
        Vec4 direction;
        FamilyADirectionOfHeading(&entity_->motionRecord.targetHeading, &direction);
        return direction;
    }

    Answers answers_;
    FamilyAEntity* entity_ = nullptr;
    FamilyADefinition tuning_{};
    SteeringContext context_;
};

// Heading and speed get values a step would hardly produce by chance, and the comparison is exact:
// the record has to be left untouched, not recomputed to something close. sensePlayer is on so
// that the zero sense count comes from the missing region and not from the tuning.
TEST_F(FamilyASteeringTest, WithoutARegionFollowAndFreeChangeNothing) {
    entity_->motionRecord.targetHeading = 0.3f;
    entity_->motionRecord.targetSpeed = 2.0f;
    tuning_.sensePlayer = 1;
    FamilyASteering::FollowStep(entity_, &context_);
    FamilyASteering::FreeStep(entity_, &context_);
    EXPECT_EQ(record().targetHeading, 0.3f);
    EXPECT_EQ(record().targetSpeed, 2.0f);
    EXPECT_EQ(answers_.senses, 0);
}

// With no force the heading goes to a direction and back, hence the small tolerance. The speed
// follows the clamp: 3 asks for 3 if kMaxSpeed allows it, -1 becomes 0, and a base above kMaxSpeed
// becomes kMaxSpeed.
TEST_F(FamilyASteeringTest, WithEveryWeightZeroSeekHandsTheHeadingAndTheClampedBaseSpeed) {
    entity_->motionRecord.currentHeading = 0.5f;
    for (float base : {3.0f, 20.0f, -1.0f}) {
        SCOPED_TRACE(base);
        context_.baseSpeed = base;
        context_.speed = base;
        FamilyASteering::SeekStep(entity_, &context_);
        EXPECT_NEAR(record().targetHeading, 0.5f, 1e-5f);
        EXPECT_EQ(record().targetSpeed, std::clamp(base, 0.0f, FamilyASteering::kMaxSpeed));
    }
}

TEST_F(FamilyASteeringTest, SeekBlendsAvoidanceSeparationAndSeekAndDropsSeekWhileAvoidingAtSpeed) {
    tuning_.seekWeight = 1.0f;
    tuning_.separationWeight = 1.0f;
    context_.avoidanceEnabled = 1;
    context_.reachScale = {2.0f, 2.0f, 2.0f, 2.0f};
    // Strength 0.5 leaves the other two forces 1 - 0.5 = 0.5 of their size, while the avoidance's
    // own force enters whole. Its turn rate of 2 is expected unchanged on the controller.
    answers_.avoidance = Output({1.0f, 0.0f, 0.0f, 0.0f}, 0.5f, 2.0f);
    answers_.separation = Output({2.0f, 0.0f, 0.0f, 0.0f});
    answers_.seek = Output({4.0f, 0.0f, 0.0f, 0.0f});

    // Below the stop speed seek keeps its force: 2 x 0.5 + 1 + 4 x 0.5 = 4, halved by the reach.
    FamilyASteering::SeekStep(entity_, &context_);
    // The force of 4 along +x divided by the reach scale of 2 gives 2, added to the unit heading
    // along +z: x = 2, z = 1.
    EXPECT_NEAR(record().targetHeading, std::atan2(2.0f, 1.0f), 1e-5f);
    EXPECT_EQ(record().targetSpeed, 1.0f);  // the wanted speed
    EXPECT_EQ(entity_->motionController->turnRateFactorA, 2.0f);

    // Moving while avoiding: seek's force is dropped, 2 x 0.5 + 1 = 2.
    context_.baseSpeed = 1.0f;
    context_.speed = 1.0f;
    FamilyASteering::SeekStep(entity_, &context_);
    // The remaining force of 2 is divided by 2 again, so x = 1 and z = 1, an eighth of a turn
    // toward +x.
    EXPECT_NEAR(record().targetHeading, std::atan2(1.0f, 1.0f), 1e-5f);
    EXPECT_EQ(record().targetSpeed, 1.0f);
}

TEST_F(FamilyASteeringTest, ALittleVerticalOffsetOfTheGoalIsIgnored) {
    tuning_.seekWeight = 1.0f;
    struct Case {
        float y;
        float seen;
    };
    // The entity stands at height 0, so y is the offset itself. The cases at 2 and -1 pass through
    // unchanged, which places both ends of the ignored band outside it; 1.5 and -0.5 lie inside
    // and become 0. Seek and arrival have to see the same height.
    const Case cases[] = {{1.5f, 0.0f}, {-0.5f, 0.0f}, {2.0f, 2.0f}, {-1.0f, -1.0f}, {3.0f, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        entity_->motionRecord.goal.position.y = c.y;
        FamilyASteering::SeekStep(entity_, &context_);
        EXPECT_EQ(answers_.seekTarget.y, c.seen);
        EXPECT_EQ(answers_.arrivalOffset.y, c.seen);
    }
}

TEST_F(FamilyASteeringTest, OnArrivalSeekStopsAndMarksTheGoalReached) {
    tuning_.seekWeight = 1.0f;
    context_.baseSpeed = 2.0f;
    // Starts above 0 so that the 0 expected below has to come from the step.
    entity_->motionRecord.targetSpeed = 2.0f;
    answers_.arrive = true;
    FamilyASteering::SeekStep(entity_, &context_);
    EXPECT_EQ(record().targetSpeed, 0.0f);
    EXPECT_EQ(record().reached, 1);

    // Once arrived, a target kind with bit 1 keeps the speed term at 0.
    entity_->motionRecord.arrived = 1;
    // The step before left targetSpeed at 0, so the 2 expected here is this step's base speed with
    // nothing added, not a value left over from the setup.
    entity_->motionRecord.targetKind = 2;
    FamilyASteering::SeekStep(entity_, &context_);
    EXPECT_EQ(record().targetSpeed, 2.0f);

    // Arrived beside its linked entity, it turns to face it.
    FamilyAEntity* linked = Make(false);
    // The distance of 3 must not matter: the pull has length 1, so with the heading along +z and a
    // reach scale of 1 the sum is x = 1, z = 1. A pull of 3 would give atan2(3, 1).
    linked->transform.position = {3.0f, 0.0f, 0.0f, 1.0f};
    entity_->linkedEntity = linked->GetHandle();
    entity_->motionRecord.currentHeading = 0.0f;
    context_.reachScale = {1.0f, 1.0f, 1.0f, 1.0f};
    FamilyASteering::SeekStep(entity_, &context_);
    EXPECT_NEAR(record().targetHeading, std::atan2(1.0f, 1.0f), 1e-5f) << "+z bent by a unit pull to +x";
    // Cleared before the linked entity is destroyed, so entity_ keeps no handle to it.
    entity_->linkedEntity = EntityHandle{};
    Entity::Destroy(linked);
}

TEST_F(FamilyASteeringTest, FollowingSteersByTheAvoidanceWhileItIsOn) {
    NavRegion* region = reinterpret_cast<NavRegion*>(&answers_);  // only tested for null
    context_.region = region;
    context_.avoidanceEnabled = 1;
    // No force and no strength, only a turn rate of 3, a value the neutral answers never give.
    // Finding it on the controller shows that the avoidance's answer was the one used.
    answers_.avoidance = Output({0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 3.0f);
    FamilyASteering::FollowStep(entity_, &context_);
    EXPECT_EQ(entity_->motionController->turnRateFactorA, 3.0f);
    EXPECT_EQ(answers_.corridors, 0) << "the avoidance takes the corridor's place";
}

TEST_F(FamilyASteeringTest, FreeSteeringSensesAboveTheSensingSpeedAndKeepsToACorridorOnlyWithItsWeight) {
    NavRegion* region = reinterpret_cast<NavRegion*>(&answers_);  // only tested for null
    context_.region = region;
    struct Case {
        float speed;
        float corridorWeight;
        int32_t senses;
        int32_t corridors;
    };
    // The first case sits exactly on the sensing speed and expects no sensing, so the speed has to
    // be above it; the second is twice that speed. The corridor weight changes along with it, but
    // the two counters are checked separately.
    for (const Case& c : {Case{FamilyASteering::kSensingSpeed, 0.0f, 0, 0},
                          Case{2.0f * FamilyASteering::kSensingSpeed, 1.0f, 1, 1}}) {
        answers_.senses = 0;
        answers_.corridors = 0;
        entity_->speedScaleA = c.speed;
        entity_->speedScaleB = 1.0f;
        tuning_.corridorWeight = c.corridorWeight;
        FamilyASteering::FreeStep(entity_, &context_);
        EXPECT_EQ(answers_.senses, c.senses) << c.speed;
        EXPECT_EQ(answers_.corridors, c.corridors) << c.corridorWeight;
    }
}

// Listeners are expected to have run by the time the step returns, since nothing here pumps the
// message queue. The sender's script id is argument 0 and the sensed entity's is argument 1.
TEST_F(FamilyASteeringTest, FreeSteeringTellsWhatItSensesAndWhenTheSightingIsGone) {
    Heard heard;
    RegisterNamedMessageListener(FamilyASteering::kSensedMessage, &Listen, &heard);
    RegisterNamedMessageListener(FamilyASteering::kSensedLostMessage, &Listen, &heard);
    FamilyAEntity* other = Make(false);
    other->scriptId = 0x6101;
    NavRegion* region = reinterpret_cast<NavRegion*>(&heard);  // only tested for null
    context_.region = region;
    context_.desiredDirection = {1.0f, 0.0f, 0.0f, 0.0f};
    tuning_.springOn = 1;  // steer straight along the desired direction
    tuning_.senseNeighbours = 1;

    answers_.sensed = other;
    // The player and any other kind stop it.
    for (uint32_t kind : {SenseQuery::kPlayerKind, SenseQuery::kOtherKind}) {
        answers_.sensedKind = static_cast<int32_t>(kind);
        // Set again for each kind, so that the 0 is the step's own stop and not what the former
        // pass left.
        entity_->motionRecord.targetSpeed = 5.0f;
        FamilyASteering::FreeStep(entity_, &context_);
        EXPECT_EQ(record().targetSpeed, 0.0f) << kind;
    }
    // One message per step: the same entity is reported again in the second step, as
    // previousSensedEntity is not set here.
    EXPECT_EQ(heard.found, 2);
    EXPECT_EQ(heard.args[0], 0x6100u);
    EXPECT_EQ(heard.args[1], 0x6101u);
    EXPECT_EQ(entity_->sensedEntity, other);
    // Straight along +x, a full quarter turn: the desired direction replaces the heading instead
    // of bending it, which would give atan2(1, 1).
    EXPECT_NEAR(record().targetHeading, std::atan2(1.0f, 0.0f), 1e-5f);

    answers_.sensedKind = static_cast<int32_t>(SenseQuery::kFamilyAKind);  // family A: it keeps moving
    FamilyASteering::FreeStep(entity_, &context_);
    EXPECT_EQ(record().targetSpeed, 1.0f);

    // The lost message needs a former sighting to name. The test sets it by hand, then lets the
    // sense answer nothing; argument 1 has to be the id of the entity that is gone.
    entity_->previousSensedEntity = other;
    answers_.sensed = nullptr;
    FamilyASteering::FreeStep(entity_, &context_);
    EXPECT_EQ(heard.lost, 1);
    EXPECT_EQ(heard.args[1], 0x6101u);
    EXPECT_EQ(entity_->sensedEntity, nullptr);
    entity_->previousSensedEntity = nullptr;

    // The listeners hold the address of heard, a local, so both are removed before it goes out of
    // scope.
    UnregisterNamedMessageListener(FamilyASteering::kSensedMessage, &Listen, &heard);
    UnregisterNamedMessageListener(FamilyASteering::kSensedLostMessage, &Listen, &heard);
    Entity::Destroy(other);
}

// Records the use it is asked to begin and accepts it.
class UsingEntity : public FamilyAEntity {
public:
    bool TryBeginUse(int32_t objectId, float displacement, int32_t kind, float range, uint8_t flag,
                     int32_t routeKnown) override {
        ++uses;
        usedId = objectId;
        usedDisplacement = displacement;
        usedKind = kind;
        usedRange = range;
        // Both arguments are expected to be 0, so one sum checks them together; the initial -1
        // tells a call with zeros from no call at all.
        usedFlags = flag + routeKnown;
        return true;
    }
    int32_t uses = 0;
    int32_t usedId = -1;
    float usedDisplacement = 0.0f;
    int32_t usedKind = 0;
    float usedRange = 0.0f;
    int32_t usedFlags = -1;
};

TEST_F(FamilyASteeringTest, FreeSteeringStartsUsingTheObjectAtTheAgentsPoint) {
    UsingEntity* user = Make<UsingEntity>(false);
    user->motionController = FamilyAMotionController::Create(0);
    FamilyAMotionController::Init(user->motionController, nullptr, user);
    // The fixture's context names entity_ as owner, so it is pointed at the entity these steps run
    // for.
    context_.owner = user;
    // The two objects differ only in their first field, 2 against 1, and the step is expected to
    // use the one with 2.
    EngineObject usable{2, 0, Vec4{}, 0, nullptr, Vec4{}};
    EngineObject plain{1, 0, Vec4{}, 0, nullptr, Vec4{}};
    const uint64_t usableId = ObjectId::Make(&usable);
    const uint64_t plainId = ObjectId::Make(&plain);
    // Point 3 of the region: the object behind it (index 3) or ahead of it (index 4).
    const uint64_t values[] = {0, 0, 0, plainId, usableId};
    const NavRegionObjectTable tables[] = {{0x1111, values, 5},
                                           {FamilyASteering::kPointObjectKey, values, 5}};
    NavRegion region{};
    region.objectTables = tables;
    region.objectTableCount = 2;
    context_.region = &region;
    NavigationAgent agent;
    user->navAgent = &agent;
    user->motionRecord.range = 1.5f;
    user->motionRecord.rangeValue2 = 0.25f;

    FamilyASteering::FreeStep(user, &context_);  // the agent stands at no point
    EXPECT_EQ(user->uses, 0);

    agent.pointIndex = 3;
    user->routeReverse = 1;  // the object at the point itself: not usable
    FamilyASteering::FreeStep(user, &context_);
    EXPECT_EQ(user->uses, 0);

    user->routeReverse = 0;
    FamilyASteering::FreeStep(user, &context_);
    ASSERT_EQ(user->uses, 1);
    EXPECT_EQ(user->usedId, static_cast<int32_t>(usableId));
    EXPECT_EQ(user->usedDisplacement, 0.25f);
    EXPECT_EQ(user->usedKind, 2);
    EXPECT_EQ(user->usedRange, 1.5f);
    EXPECT_EQ(user->usedFlags, 0);
    // The step itself has to record the kind in the motion record, because the overridden
    // TryBeginUse leaves the record alone.
    EXPECT_EQ(user->motionRecord.targetKind, 2);

    // An entity that already has an object asks for none.
    user->motionRecord.object = 7;
    FamilyASteering::FreeStep(user, &context_);
    EXPECT_EQ(user->uses, 1);

    // Forward from point 4 would need entry 5 of a table of five, so nothing may be read or used.
    // The object is set back to none first; otherwise the held object alone would keep the count
    // at 1 and the range check would go untested.
    agent.pointIndex = 4;  // past the end of the table
    user->motionRecord.object = FamilyAMotionRecord::kNoObject;
    FamilyASteering::FreeStep(user, &context_);
    EXPECT_EQ(user->uses, 1);

    // The agent and both objects live on this function's stack, so the entity lets go of the agent
    // and the ids are forgotten before they disappear.
    user->navAgent = nullptr;
    ObjectId::Forget(&usable);
    ObjectId::Forget(&plain);
    Entity::Destroy(user);
}

TEST_F(FamilyASteeringTest, TheSelectedEntitysModePicturesShowTheForceTheRegionAndTheGoalPoint) {
    // A real region with a box, unlike the cast pointers in other tests, because drawing its edges
    // reads min and max.
    NavRegion region{};
    region.min = {-1.0f, 0.0f, -1.0f, 1.0f};
    region.max = {1.0f, 2.0f, 1.0f, 1.0f};
    context_.region = &region;
    context_.goalPoint = {0.0f, 0.0f, 4.0f, 1.0f};
    tuning_.seekWeight = 1.0f;
    FamilyASteeringSwitches& switches = registry_->steering;
    DebugDraw::Clear();

    // Not selected: no picture whatever the switches.
    switches.drawFollowForce = 1;
    switches.drawAlign = 1;
    switches.drawSeek = 1;
    FamilyASteering::FollowStep(entity_, &context_);
    FamilyASteering::SeekStep(entity_, &context_);
    EXPECT_EQ(DebugDraw::LineCount(), 0u);
    EXPECT_EQ(DebugDraw::SphereCount(), 0u);

    // Follow: the heading and the force, then the region's twelve edges and the goal point.
    context_.debugSelected = 1;
    FamilyASteering::FollowStep(entity_, &context_);
    // Two lines for heading and force plus twelve edges make 14. The indices below rely on that
    // drawing order: 0 is the heading, 1 the force, 2 the first edge.
    ASSERT_EQ(DebugDraw::LineCount(), 14u);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xffffffffu);
    EXPECT_EQ(DebugDraw::LineAt(1).colour, 0xff00ffffu);
    EXPECT_EQ(DebugDraw::LineAt(2).colour, 0xff7f7f7fu);
    ASSERT_EQ(DebugDraw::SphereCount(), 1u);
    EXPECT_EQ(DebugDraw::SphereAt(0).centre, context_.goalPoint);
    EXPECT_EQ(DebugDraw::SphereAt(0).colour, 0xff00ff00u);

    // Seek: the goal overlay's ring around the goal.
    DebugDraw::Clear();
    FamilyASteering::SeekStep(entity_, &context_);
    ASSERT_EQ(DebugDraw::RingCount(), 1u);
    EXPECT_EQ(DebugDraw::RingAt(0).centre, entity_->motionRecord.goal.position);

    // Free steering draws the region and the goal point for the align switch too.
    DebugDraw::Clear();
    FamilyASteering::FreeStep(entity_, &context_);
    // Only the region's edges: the force switch is still on, but free steering adds no heading or
    // force line for it.
    EXPECT_EQ(DebugDraw::LineCount(), 12u);
    EXPECT_EQ(DebugDraw::SphereCount(), 1u);
    // TearDown does not touch the switches, so the test turns them off itself.
    registry_->steering = FamilyASteeringSwitches{};
    DebugDraw::Clear();
}

}  // namespace
