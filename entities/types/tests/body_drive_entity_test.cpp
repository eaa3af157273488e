/*
 * Tests how a driven body part passes its motion on to the parts that follow it, and how a steered
 * variant rides on the surface below it. Spawn parameters choose the driven part and create the
 * drive state; Drive, UpdateStep or a physics step callback then compares the part's velocities
 * with the last ones stored there and hands on what exceeds a dead zone. Push messages and part
 * counts work on the physics bodies directly. The steered tests alternate FrameUpdate with the
 * query service's Deliver, because a probe's answer can be used only by a later frame.
 */
#include "entities/types/body_drive_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/definition_store.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/physics_service.h"
#include "engine/spatial/point_query_service.h"
#include "engine/spatial/spatial.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"

namespace {

constexpr uint64_t kDriven = 0xd001;
constexpr uint64_t kOther = 0xd002;
// A part follows only with both bits set; the part count test shows that one alone does not make
// it active.
constexpr uint32_t kFollows = kPartFollowBitA | kPartFollowBitB;

// A prop of three simulated parts: the driven one, one that follows it and one that does not.
struct PartsFixture {
    // Part 0 is the driven one, part 1 follows it from 1 m along x, and part 2 has a name but no
    // follow bits.
    PartsFixture() {
        for (int32_t i = 0; i < 3; ++i) {
            parts[i].physics = &bodies[i];
            bodies[i].simulated = 1;
        }
        parts[0].name = kDriven;
        parts[1].name = kOther;
        parts[1].transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
        bodies[1].partState = kFollows;
        parts[2].name = 0xd003;
        list.count = 3;
        list.parts = parts;
    }
    // The list points at parts and the parts point at bodies, all inside this object, so a copy
    // would still refer to the original's arrays.
    BodyPart parts[3];
    PhysicsBody bodies[3];
    BodyPartList list{};
};

SpawnResult SpawnWith(BodyDriveEntity* entity, SpawnParameterSet* params) {
    // Starts with code 9, so a 0 in a test proves that SpawnInit wrote the result.
    SpawnResult result{9, nullptr};
    entity->SpawnInit(&result, params);
    return result;
}

SpawnParameterSet DrivenPartParams() {
    SpawnParameterSet params;
    SpawnParameterSet::Set(&params, BodyDriveEntity::kDrivenPartKey, TypedValue::MakeKey(kDriven));
    return params;
}

// Fraction A lands in tuning.x, the sine of the tilt in tuning.y and fraction B in tuning.z. The
// tilt is given in degrees and clamped before its sine is taken.
TEST(BodyDriveEntity, SpawnClampsItsFractionsAndTiltAndReadsItsFlagAsAFloat) {
    struct Case {
        float fraction;
        float tilt;
        float expectedFraction;
        float expectedTiltSine;
    };
    // A tilt of 90 stops at kLargestTilt, -10 becomes 0, and 30 passes through to a sine of 0.5.
    const Case cases[] = {{1.5f, 90.0f, 1.0f, std::sin(BodyDriveEntity::kLargestTilt * 3.14159265f / 180.0f)},
                          {-0.2f, -10.0f, 0.0f, 0.0f},
                          {0.25f, 30.0f, 0.25f, 0.5f}};
    for (const Case& c : cases) {
        BodyDriveEntity entity;
        SpawnParameterSet params;
        SpawnParameterSet::Set(&params, BodyDriveEntity::kFractionAKey, TypedValue::MakeFloat(c.fraction));
        SpawnParameterSet::Set(&params, BodyDriveEntity::kFractionBKey, TypedValue::MakeFloat(c.fraction));
        SpawnParameterSet::Set(&params, BodyDriveEntity::kTiltKey, TypedValue::MakeFloat(c.tilt));
        // A float is accepted for the flag, and 0.5 counts as set: it is not truncated to 0.
        SpawnParameterSet::Set(&params, BodyDriveEntity::kFlagKey, TypedValue::MakeFloat(0.5f));
        SpawnParameterSet::Set(&params, BodyDriveEntity::kSecondaryStrengthKey,
                               TypedValue::MakeFloat(c.tilt));
        EXPECT_EQ(SpawnWith(&entity, &params).code, 0);
        // The secondary strength is not clamped, so both 90 and -10 arrive as given.
        EXPECT_EQ(entity.secondaryStrength, c.tilt);
        EXPECT_EQ(entity.tuning.x, c.expectedFraction) << c.fraction;
        EXPECT_EQ(entity.tuning.z, c.expectedFraction) << c.fraction;
        EXPECT_NEAR(entity.tuning.y, c.expectedTiltSine, 1e-5f) << c.tilt;
        EXPECT_EQ(entity.flag, 1);
    }
    // Defaults without parameters.
    BodyDriveEntity plain;
    SpawnParameterSet none;
    EXPECT_EQ(SpawnWith(&plain, &none).code, 0);
    EXPECT_EQ(plain.driveStrength, 1.0f);
    EXPECT_EQ(plain.tuning.x, 1.0f);
    EXPECT_EQ(plain.flag, 0);
    EXPECT_EQ(plain.driveState, nullptr);  // no part list, no drive
}

TEST(BodyDriveEntity, TheDrivenPartIsFoundByNameOrByTheMainBodyAndAMissingOneLogsOneError) {
    PartsFixture fixture;
    {
        BodyDriveEntity entity;
        entity.physicsParts = &fixture.list;
        SpawnParameterSet params = DrivenPartParams();
        EXPECT_EQ(SpawnWith(&entity, &params).code, 0);
        ASSERT_NE(entity.driveState, nullptr);
        EXPECT_EQ(PartRef::Get(&entity.driveState->drivenPart), &fixture.parts[0]);
        // These are the dead zones of a spawn without tuning parameters; the motion tests below
        // work their numbers from them.
        EXPECT_FLOAT_EQ(entity.driveState->linearDeadZone, 2.0f / 3.0f);
        EXPECT_FLOAT_EQ(entity.driveState->angularDeadZone, 1.0f / 3.0f);
    }
    {
        MainBodyRecord main;
        PartRef::Set(&main.part, &fixture.parts[2]);
        fixture.list.mainBody = &main;
        BodyDriveEntity entity;
        entity.physicsParts = &fixture.list;
        SpawnParameterSet params = DrivenPartParams();
        // The driven part's name is set as well, so finding part 2 shows that the main body takes
        // precedence over the name.
        SpawnParameterSet::Set(&params, BodyDriveEntity::kUseMainBodyKey, TypedValue::MakeBool(true));
        SpawnWith(&entity, &params);
        ASSERT_NE(entity.driveState, nullptr);
        EXPECT_EQ(PartRef::Get(&entity.driveState->drivenPart), &fixture.parts[2]);
        // main ends with this block, so the list must not keep pointing at it for the spawns that
        // follow.
        fixture.list.mainBody = nullptr;
    }
    for (uint64_t name : {uint64_t{0xbad}, uint64_t{0}}) {
        // A fresh capture for each name, so a line logged for the first is not counted for the
        // second.
        ScopedLogCapture capture;
        BodyDriveEntity entity;
        entity.physicsParts = &fixture.list;
        SpawnParameterSet params;
        SpawnParameterSet::Set(&params, BodyDriveEntity::kDrivenPartKey, TypedValue::MakeKey(name));
        // A missing part does not fail the spawn; the entity simply has no drive.
        EXPECT_EQ(SpawnWith(&entity, &params).code, 0);
        EXPECT_EQ(entity.driveState, nullptr);
        // A name of 0 asks for no driven part: nothing to report.
        EXPECT_EQ(capture.Lines().size(), name == 0 ? 0u : 1u) << name;
    }
}

TEST(BodyDriveEntity, AFailedBaseSpawnIsHandedBackBeforeAnyParameter) {
    BodyDriveEntity entity;
    SpawnParameterSet params;
    SpawnParameterSet::Set(&params, kSpawnRefusedKey, TypedValue::MakeInt(5));
    SpawnParameterSet::Set(&params, BodyDriveEntity::kDriveStrengthKey, TypedValue::MakeFloat(4.0f));
    EXPECT_EQ(SpawnWith(&entity, &params).code, 5);
    // Still the value from before the spawn, not the default of 1: a refused spawn reads neither
    // parameters nor defaults.
    EXPECT_EQ(entity.driveStrength, 0.0f);
}

class BodyDriveMotion : public ::testing::Test {
protected:
    void SetUp() override {
        entity_.physicsParts = &fixture_.list;
        SpawnParameterSet params = DrivenPartParams();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // driveState without checking it.
        ASSERT_EQ(SpawnWith(&entity_, &params).code, 0);
        ASSERT_NE(entity_.driveState, nullptr);
    }
    // Angular velocity is kept on the physics body, linear velocity on the part.
    Vec4 OtherAngular() const { return fixture_.bodies[1].angularVelocity; }
    Vec4 OtherLinear() const { return fixture_.parts[1].velocity; }

    // Declared before the entity, so it is destroyed after it and the entity's part list pointer
    // holds for its whole life.
    PartsFixture fixture_;
    BodyDriveEntity entity_;
};

TEST_F(BodyDriveMotion, AnAngularChangeAtTheDeadZoneGivesNothingAndJustAboveASmallShareAlongIt) {
    // Exactly at the angular dead zone of 1/3, which still gives nothing.
    fixture_.bodies[0].angularVelocity = Vec4{0.0f, 1.0f / 3.0f, 0.0f, 0.0f};
    // The follower's own motion change would push it too: keep it out of the dead zone.
    fixture_.parts[1].transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    entity_.Drive();
    EXPECT_EQ(OtherAngular(), Vec4{});
    // The motion is stored even when nothing was passed on, so small changes are absorbed and do
    // not add up over several calls.
    EXPECT_EQ(entity_.driveState->lastAngular, fixture_.bodies[0].angularVelocity);

    // Back to zero, so the next change is the full 0.5. Measured from the stored 1/3 it would be
    // about 0.17 and fall inside the dead zone.
    entity_.driveState->lastAngular = Vec4{};
    fixture_.bodies[0].angularVelocity = Vec4{0.0f, 0.5f, 0.0f, 0.0f};
    entity_.Drive();
    // Only the part beyond the dead zone is passed on: 0.5 - 1/3 is about 0.167.
    EXPECT_NEAR(OtherAngular().y, 0.5f - 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(OtherAngular().x, 0.0f);
    // The part that does not follow keeps its motion, and so does one past the list's count.
    EXPECT_EQ(fixture_.bodies[2].angularVelocity, Vec4{});
    // The third part now has the follow bits but lies past the shortened count, so it must still
    // be skipped.
    fixture_.bodies[2].partState = kFollows;
    fixture_.list.count = 2;
    entity_.driveState->lastAngular = Vec4{};
    entity_.Drive();
    EXPECT_EQ(fixture_.bodies[2].angularVelocity, Vec4{});
    EXPECT_NE(OtherAngular(), Vec4{});
}

TEST_F(BodyDriveMotion, TheFollowersTakeTheLinearChangeBeyondItsDeadZoneAtTheirOffset) {
    // Turning at 1 about y moves the follower at x = 1 by -1 along z; with linear 1 along x.
    fixture_.parts[0].velocity = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    fixture_.bodies[0].angularVelocity = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    entity_.Drive();
    const Vec4 v{1.0f, 0.0f, -1.0f, 0.0f};
    // The change (1, 0, -1) has length sqrt(2), about 1.414. Taking off the dead zone of 2/3
    // leaves a share of about 0.529, and the vector is scaled by it so that its direction stays
    // the same.
    const float scale = 1.0f - (2.0f / 3.0f) / std::sqrt(2.0f);
    EXPECT_NEAR(OtherLinear().x, v.x * scale, 1e-5f);
    EXPECT_NEAR(OtherLinear().z, v.z * scale, 1e-5f);
    EXPECT_NEAR(OtherAngular().y, 2.0f / 3.0f, 1e-5f);

    // The same motion again is no change: the followers keep what they have.
    const Vec4 before = OtherLinear();
    // Both velocities now equal the stored ones, so the difference is zero.
    entity_.Drive();
    EXPECT_EQ(OtherLinear(), before);
}

// Mode 0 marks the driven part kinematic and mode 1 gives it a speed of 30. In both, the followers
// get a target pose instead of a share of the velocity change.
TEST_F(BodyDriveMotion, AKinematicOrFastDrivenPartCarriesTheFollowersRigidly) {
    for (int32_t mode = 0; mode < 2; ++mode) {
        // Set on each pass, because the carry clears it; the check for zero below would mean
        // nothing otherwise.
        fixture_.parts[1].velocity = Vec4{3.0f, 0.0f, 0.0f, 0.0f};
        fixture_.bodies[0].partState = mode == 0 ? kPartKinematic : 0;
        fixture_.parts[0].velocity = mode == 0 ? Vec4{} : Vec4{30.0f, 0.0f, 0.0f, 0.0f};
        fixture_.bodies[0].targetPose = fixture_.parts[0].transform;
        // The driven part is to move 2 m up with its rotation unchanged, so the follower keeps its
        // offset of 1 along x and is sent to (1, 2, 0).
        fixture_.bodies[0].targetPose.position = Vec4{0.0f, 2.0f, 0.0f, 1.0f};
        entity_.Drive();
        const Vec4 target = fixture_.bodies[1].targetPose.position;
        EXPECT_NEAR(target.x, 1.0f, 1e-6f) << mode;
        EXPECT_NEAR(target.y, 2.0f, 1e-6f) << mode;
        EXPECT_EQ(OtherLinear(), Vec4{}) << mode;
        // Stays zero even at a speed of 30, so a carried step leaves no velocity behind for a
        // later comparison.
        EXPECT_EQ(entity_.driveState->lastLinear, Vec4{}) << mode;
    }
}

TEST_F(BodyDriveMotion, ThePhysicsStepDrivesOnlyForAPositiveStepAndALiveEntity) {
    auto service = std::make_unique<PhysicsService>();
    ServiceLocator::Register(kSimulationServiceId, service.get(), sizeof(PhysicsService));
    SpawnResult result{};
    // Activate adds the entity's callback to the registered service, so the service has to be
    // registered first.
    entity_.Activate(&result, nullptr);
    ASSERT_EQ(service->stepCount, 1);

    fixture_.bodies[0].angularVelocity = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    PhysicsService::RunStepCallbacks(service.get(), 0.0f);
    // The body is already turning, so a zero here shows that the step of length 0 never reached
    // Drive.
    EXPECT_EQ(entity_.driveState->lastAngular, Vec4{});
    // Cleared so that the 1 below can only come from the callback.
    entity_.touched = 0;
    PhysicsService::RunStepCallbacks(service.get(), 1.0f / 30.0f);
    EXPECT_EQ(entity_.driveState->lastAngular, fixture_.bodies[0].angularVelocity);
    EXPECT_EQ(entity_.touched, 1);

    entity_.Remove();
    EXPECT_EQ(service->stepCount, 0);
    // The service is a local of this test, so its slot is cleared before it is freed.
    ServiceLocator::Register(kSimulationServiceId, nullptr, 0);
}

TEST(BodyDriveEntity, ItsQueriesAnswerItsTuningAndAnEventRecordLeavesItsSource) {
    BodyDriveEntity entity;
    entity.flag = 1;
    entity.driveStrength = 2.0f;
    entity.secondaryStrength = 3.0f;
    entity.tuning = Vec4{0.1f, 0.2f, 0.3f, 0.0f};
    const EntityHandle none;
    TypedValue out;
    struct Query {
        uint64_t id;
        int32_t tag;
    };
    // This loop checks only the type of each answer, sent straight to the handler; the sends below
    // go through the entity's handle and check values.
    for (const Query& q : {Query{BodyDriveEntity::kFlagQuery, ValueTag::Bool},
                           Query{BodyDriveEntity::kDriveStrengthQuery, ValueTag::Float},
                           Query{BodyDriveEntity::kSecondaryStrengthQuery, ValueTag::Float},
                           Query{BodyDriveEntity::kTuningQuery, ValueTag::Vector}}) {
        NamedMessage message;
        message.id = q.id;
        entity.HandleMessage(&message);
        EXPECT_EQ(message.result.tag, q.tag) << std::hex << q.id;
    }
    SendNamedMessage(&out, entity.GetHandle(), BodyDriveEntity::kDriveStrengthQuery, none);
    EXPECT_EQ(out.GetFloat(), 2.0f);
    SendNamedMessage(&out, entity.GetHandle(), BodyDriveEntity::kSecondaryStrengthQuery, none);
    EXPECT_EQ(out.GetFloat(), 3.0f);
    SendNamedMessage(&out, entity.GetHandle(), BodyDriveEntity::kTuningQuery, none);
    EXPECT_EQ(out.GetVector().z, 0.3f);
    // The new fraction travels as the second argument, with an empty value in the first.
    SendNamedMessage(&out, entity.GetHandle(), BodyDriveEntity::kSetFractionA, none, TypedValue{},
                     TypedValue::MakeFloat(0.75f));
    EXPECT_EQ(entity.tuning.x, 0.75f);

    BodyDriveEntity source;
    EventMessage record(kEventKindPlain);
    record.source = source.GetHandle();
    SendEventMessage(&record, &entity);
    EXPECT_EQ(entity.lastEventSource, source.GetHandle());
}

// The push runs from g towards f. Its vertical share is clamped to the limit, and the excess is
// given to the horizontal part.
TEST(BodyDriveEntity, ThePushSpreadsTheExcessVerticalShareAndNeverDividesByZero) {
    struct Case {
        Vec4 f;
        Vec4 g;
        Vec4 expected;
    };
    const float limit = 0.5f;
    const float s = std::sqrt(0.5f);
    // Along x: all horizontal. 45 degrees up: v = s, c = 0.5, w = (s, 0, 0).
    const float up45 = (s - limit) / s + 1.0f;
    // Only the direction counts, not the distance: in the first case f is 2 m away, yet the result
    // is 2, the scale alone, and not 4.
    const Case cases[] = {
        {Vec4{2.0f, 0.0f, 0.0f, 1.0f}, Vec4{}, Vec4{2.0f, 0.0f, 0.0f, 0.0f}},
        {Vec4{1.0f, 1.0f, 0.0f, 1.0f}, Vec4{}, Vec4{s * up45 * 2.0f, limit * 2.0f, 0.0f, 0.0f}},
        // Straight up: no horizontal part, so only the clamped vertical share pushes.
        {Vec4{0.0f, 3.0f, 0.0f, 1.0f}, Vec4{}, Vec4{0.0f, limit * 2.0f, 0.0f, 0.0f}},
        {Vec4{0.0f, -3.0f, 0.0f, 1.0f}, Vec4{}, Vec4{0.0f, -limit * 2.0f, 0.0f, 0.0f}},
        // No direction at all: no push.
        {Vec4{1.0f, 1.0f, 1.0f, 1.0f}, Vec4{1.0f, 1.0f, 1.0f, 1.0f}, Vec4{}},
    };
    for (const Case& c : cases) {
        const Vec4 impulse = BodyDrivePushImpulse(c.f, c.g, limit, 2.0f, 1.0f);
        // The last two arguments multiply the result: 2 * 1 gives the factor of 2 in the expected
        // values.
        EXPECT_NEAR(impulse.x, c.expected.x, 1e-5f) << c.f.x << "," << c.f.y;
        EXPECT_NEAR(impulse.y, c.expected.y, 1e-5f) << c.f.x << "," << c.f.y;
        EXPECT_NEAR(impulse.z, c.expected.z, 1e-5f) << c.f.x << "," << c.f.y;
        EXPECT_TRUE(std::isfinite(impulse.x) && std::isfinite(impulse.y));
    }
}

TEST(BodyDriveEntity, ThePushMessageNeedsFourArgumentsAndAPartAndAppliesAtG) {
    PartsFixture fixture;
    BodyDriveEntity entity;
    entity.verticalLimit = 0.5f;
    entity.pushScale = 1.0f;
    MainBodyRecord body;
    PartRef::Set(&body.part, &fixture.parts[1]);
    const Vec4 g{5.0f, 0.0f, 0.0f, 1.0f};
    const EntityHandle none;
    TypedValue out;
    const TypedValue record = TypedValue::MakePointer(&body);
    // Three arguments: ignored.
    SendNamedMessage(&out, entity.GetHandle(), BodyDriveEntity::kPush, none, TypedValue{}, record,
                     TypedValue::MakeVector(Vec4{6.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(fixture.bodies[1].impulseCount, 0u);

    NamedMessage push;
    // The arguments are an unused first value, the record that leads to the part, the points f and
    // g, and a multiplier.
    push.id = BodyDriveEntity::kPush;
    push.AddArg(TypedValue{});
    push.AddArg(record);
    push.AddArg(TypedValue::MakeVector(Vec4{6.0f, 0.0f, 0.0f, 1.0f}));
    push.AddArg(TypedValue::MakeVector(g));
    push.AddArg(TypedValue::MakeFloat(3.0f));
    entity.HandleMessage(&push);
    ASSERT_EQ(fixture.bodies[1].impulseCount, 1u);
    // From g at x = 5 to f at x = 6 the direction is +x, and a scale of 1 times the multiplier 3
    // gives 3.
    EXPECT_EQ(fixture.bodies[1].impulseSum.x, 3.0f);
    EXPECT_EQ(fixture.bodies[1].lastImpulsePoint.x, g.x);

    // The multiplier defaults to 1 when the fourth argument is missing; no part, no push.
    push.argCount = 4;
    // The 3 is still stored in the fifth slot but no longer counted. Reading it anyway would bring
    // the sum to 6 instead of 3 + 1 = 4.
    entity.HandleMessage(&push);
    EXPECT_EQ(fixture.bodies[1].impulseSum.x, 4.0f);
    MainBodyRecord empty;
    push.args[1] = TypedValue::MakePointer(&empty);
    entity.HandleMessage(&push);
    // Still 2: the record without a part added no impulse.
    EXPECT_EQ(fixture.bodies[1].impulseCount, 2u);
}

TEST(BodyDriveEntity, PartCountsTellSimulatedActiveAndCountedParts) {
    PartsFixture fixture;
    BodyDriveEntity entity;
    entity.physicsParts = &fixture.list;
    fixture.bodies[0].partState = kPartActiveBit;  // simulated, active
    fixture.bodies[1].partState = kFollows;        // simulated, active
    fixture.bodies[2].simulated = 0;               // counted: 5 parts
    fixture.bodies[2].partKind = kPartKindCounted;
    fixture.bodies[2].countWord = 5;
    // Starting at -1 shows that CountParts writes both results rather than adding to them.
    int32_t total = -1;
    int32_t active = -1;
    entity.CountParts(&total, &active);
    // Two simulated parts count 1 each, and the third adds its count word: 1 + 1 + 5 = 7.
    EXPECT_EQ(total, 7);
    EXPECT_EQ(active, 2);

    fixture.bodies[1].partState = kPartFollowBitA;  // one of the two bits is not enough
    fixture.bodies[2].partKind |= kPartKindExcluded;
    entity.CountParts(&total, &active);
    // The excluded part takes its 5 away again. Part 1 still counts towards the total and only
    // stops being active.
    EXPECT_EQ(total, 2);
    EXPECT_EQ(active, 1);
}

TEST(BodyDriveEntity, TheAnchorIsAskedOnlyForAnOwnedOrMarkedEntityAndRelocationKeepsTheDrive) {
    BodyDriveEntity entity;
    EXPECT_EQ(entity.GetAnchor(), nullptr);
    entity.stateFlags = 1ull << 39;
    EXPECT_EQ(entity.GetAnchor(), nullptr);  // the base answers null too, but is asked

    PartsFixture fixture;
    auto* moving = static_cast<BodyDriveEntity*>(TypeRegistry::Create(BodyDriveEntity::kTypeHash));
    ASSERT_NE(moving, nullptr);
    moving->physicsParts = &fixture.list;
    SpawnParameterSet params = DrivenPartParams();
    SpawnWith(moving, &params);
    DriveState* state = moving->driveState;
    void* block = MemAllocAligned(sizeof(BodyDriveEntity), 32);
    auto* moved = static_cast<BodyDriveEntity*>(RelocateEntity(moving, sizeof(BodyDriveEntity), block));
    // Frees the old memory without running a destructor, since the object now lives in the new
    // block.
    MemFreeAligned(moving, sizeof(BodyDriveEntity), 32);
    EXPECT_EQ(moved->driveState, state);  // the drive state lives outside the entity's block
    // The handle has to lead to the new address, or those who hold it would reach freed memory.
    EXPECT_EQ(BodyDriveEntity::Cast(moved->GetHandle().Resolve()), moved);
    delete moved;
}

TEST(SteeredBodyDriveEntity, SpawnNeedsLocatorsAAndBAndTakesBForAMissingC) {
    // Locators live in a store shared by the tests, so it is emptied both before and after.
    DefinitionStore::Reset();
    SteeredBodyDriveEntity entity;
    entity.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    SpawnParameterSet params;
    SpawnResult result{};
    entity.SpawnInit(&result, &params);
    EXPECT_EQ(result.code, SteeredBodyDriveEntity::kMissingLocator);

    Transform a;
    a.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    DefinitionStore::AddLocator(SteeredBodyDriveEntity::kLocatorA, a);
    SteeredBodyDriveEntity onlyA;
    onlyA.SpawnInit(&result, &params);
    EXPECT_EQ(result.code, SteeredBodyDriveEntity::kMissingLocator);

    Transform b;
    b.position = Vec4{4.0f, -1.0f, 0.0f, 1.0f};
    DefinitionStore::AddLocator(SteeredBodyDriveEntity::kLocatorB, b);
    // Set by hand, so that the check below shows a successful spawn clearing it.
    entity.interfaceFlags = PropEntity::kInterfaceDisabledBit;
    entity.SpawnInit(&result, &params);
    EXPECT_EQ(result.code, 0);
    // Locators are stored relative to the entity: A at (1, 2, 3) less the entity's (1, 0, 0) is
    // (0, 2, 3), with w = 0 as an offset.
    EXPECT_EQ(entity.pointA, (Vec4{0.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(entity.pointC, entity.pointB);
    // The heights start at the locators' own offsets along y, 2 for A and -1 for B.
    EXPECT_EQ(entity.heightA, 2.0f);
    EXPECT_EQ(entity.heightB, -1.0f);
    EXPECT_EQ(entity.interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);
    DefinitionStore::Reset();
}

}  // namespace

namespace {

// A steered prop at the origin with A a metre ahead and B a metre behind, over a floor at
// 0.3; the surface probes are answered a frame after they were sent.
class SteeredUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        SpatialScene::Clear();
        PointQueryService::Reset();
        SetFrameDeltaTime(0.1f);
        // The points are written directly, so these tests need neither a spawn nor locators.
        entity_.pointA = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        entity_.pointB = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
        entity_.pointC = Vec4{0.0f, 0.0f, 5.0f, 0.0f};
        entity_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        SpatialScene::Clear();
        PointQueryService::Reset();
        SetFrameDeltaTime(1.0f / 30.0f);
    }
    static void Floor(float height) {
        SpatialScene::AddPlane(Vec4{0.0f, 1.0f, 0.0f, 0.0f}, height, SceneShapeInfo{nullptr, 0, 0xffffffff});
    }
    SteeredBodyDriveEntity entity_;
};

TEST_F(SteeredUpdate, TheSurfaceUnderAAndBRaisesAndPitchesTheProp) {
    Floor(0.3f);
    // The first frame can only send its probes; the heights wait for an answer.
    entity_.FrameUpdate();
    EXPECT_EQ(entity_.heightA, 0.0f) << "no answer yet: nothing moves";
    EXPECT_EQ(entity_.transform.position.y, 0.0f);
    EXPECT_EQ(PointQueryService::PendingCount(), 2) << "both probes are out";
    PointQueryService::Deliver();
    entity_.FrameUpdate();
    // A's spring is the stiffer: the front rises faster, and the prop with it.
    EXPECT_GT(entity_.heightA, entity_.heightB);
    EXPECT_GT(entity_.heightB, 0.0f);
    // Still short of the floor's 0.3: the height is sprung, not set to the surface at once.
    EXPECT_LT(entity_.heightA, 0.3f);
    EXPECT_GT(entity_.transform.position.y, 0.0f);
    const Vec4 forward = Transform::Rotate(&entity_.transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_GT(forward.y, 0.0f) << "nose up towards the higher A";
    for (int32_t i = 0; i < 1000; ++i) {
        // Deliver comes before each update, so every frame finds the answers to the probes of the
        // one before.
        PointQueryService::Deliver();
        entity_.FrameUpdate();
    }
    EXPECT_NEAR(entity_.heightA, 0.3f, 1e-3f);
    EXPECT_NEAR(entity_.heightB, 0.3f, 1e-3f);
}

TEST_F(SteeredUpdate, WithNoSurfaceTheHeightsSinkToZeroAndAProbeOfAGoneOwnerLandsNowhere) {
    entity_.heightA = entity_.heightB = 1.0f;
    entity_.FrameUpdate();
    PointQueryService::Deliver();
    EXPECT_EQ(SurfacePointQuery::Current(&entity_.probeA).conditions[0], 0) << "nothing hit";
    // An answer that hit nothing is still valid. That sets it apart from no answer yet, which
    // would leave the heights where they are.
    EXPECT_EQ(SurfacePointQuery::Current(&entity_.probeA).valid, 1);
    entity_.FrameUpdate();
    EXPECT_LT(entity_.heightA, 1.0f);
    auto gone = std::make_unique<SteeredBodyDriveEntity>();
    // The query belongs to an entity that is destroyed before delivery, so its answer must not be
    // written into that memory.
    SurfacePointQuery::Update(&gone->probeA, gone.get(), __FILE__, __LINE__, __func__, Vec4{}, 0.1f, 31);
    gone.reset();
    // Three in all: the two probes sent by the second FrameUpdate and the one of the destroyed
    // owner.
    EXPECT_EQ(PointQueryService::Deliver(), 3) << "answered, and dropped for the gone owner";
}

TEST_F(SteeredUpdate, TheLinkedEntityIsFoundByItsIdAndTurnedToFacePointC) {
    SpawnParams params;
    Transform at;
    at.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    SpawnParams::ConstructAt(&params, BodyDriveEntity::kTypeHash, nullptr, at);
    SpawnParams::Init(&params);
    // The link is made by this id alone; no handle is given to the steered prop.
    params.parameters.scriptId = SteeredBodyDriveEntity::kLinkedEntityId;
    WorldEntity* linked = SpawnEntity(&params);
    ASSERT_NE(linked, nullptr);
    // The first update finds the entity and keeps its handle; its facing is checked after a second
    // one.
    entity_.FrameUpdate();
    EXPECT_EQ(entity_.linkedEntity.Resolve(), linked) << "found by its id";
    entity_.FrameUpdate();
    const Vec4 facing = Transform::Rotate(&linked->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(facing.z, -1.0f, 1e-4f) << "from z = 10 towards point C at z = 5";
    // The fixture does not track spawned entities, so the test removes its own.
    Entity::Destroy(linked);
}

}  // namespace

namespace {

TEST(BodyDriveEntity, ABaseSpawnFailingWithCodeOneStandsForBothClasses) {
    SpawnParameterSet params;
    SpawnParameterSet::Set(&params, kSpawnRefusedKey, TypedValue::MakeInt(1));
    SpawnParameterSet::Set(&params, BodyDriveEntity::kDriveStrengthKey, TypedValue::MakeFloat(4.0f));
    BodyDriveEntity plain;
    EXPECT_EQ(SpawnWith(&plain, &params).code, 1);
    EXPECT_EQ(plain.driveStrength, 0.0f);
    SteeredBodyDriveEntity steered;
    // The steered class returns the base's code before it looks for locators, even when that code
    // is 1.
    EXPECT_EQ(SpawnWith(&steered, &params).code, 1) << "not the missing-locator code";
}

TEST_F(BodyDriveMotion, TheUpdateStepDrivesTheFollowersWhereverThePropStands) {
    // The same motion as at the origin, five metres along x: the offset, not the place, counts.
    for (BodyPart& part : fixture_.parts) part.transform.position.x += 5.0f;
    fixture_.parts[0].velocity = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    fixture_.bodies[0].angularVelocity = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    // UpdateStep has to give the same result as Drive does at the origin, about 0.529 along x and
    // -0.529 along z.
    entity_.UpdateStep();
    const float scale = 1.0f - (2.0f / 3.0f) / std::sqrt(2.0f);
    EXPECT_NEAR(OtherLinear().x, scale, 1e-5f);
    EXPECT_NEAR(OtherLinear().z, -scale, 1e-5f);
}

TEST(BodyDriveEntity, APartWithoutABodyIsNotCounted) {
    PartsFixture fixture;
    BodyDriveEntity entity;
    entity.physicsParts = &fixture.list;
    // The part stays in the list without a body, so it has to be skipped before any of its body's
    // fields are read.
    fixture.parts[2].physics = nullptr;
    int32_t total = -1;
    int32_t active = -1;
    entity.CountParts(&total, &active);
    EXPECT_EQ(total, 2);
    // Part 1 is the active one, through the follow bits the fixture gives it; part 0 is simulated
    // but has no active bits.
    EXPECT_EQ(active, 1);
}

}  // namespace
