#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "character/class/character.h"
#include "character/class/pose_values.h"
#include "character/variants/character_variants.h"
#include "engine/core/fixed_string.h"
#include "engine/data/named_records.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/occupied_points.h"
#include "engine/navigation/region_sets.h"
#include "engine/spatial/physics_body.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "tasks/action_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kSettingsId = 0xfeed0001;
constexpr uint64_t kOtherSettingsId = 0xfeed0002;
constexpr uint64_t kWrongTypeId = 0xfeed0003;

class MovingCharacter : public Character {
public:
    Vec4* GetVelocity(Vec4* out) const override { return &(*out = velocity); }
    Vec4 velocity{};
};

class FollowTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.now = 10000 * kUnit;
        follower = new MovingCharacter;
        follower->clock = &clock;
        target = new MovingCharacter;
        target->clock = &clock;
        target->transform.position = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
        SetPlayerCharacter(target);
        settings.preferredDistance = 4.0f;
        other = settings;
        other.preferredDistance = 7.0f;
        NameRegistry::RegisterTyped(0, kSettingsId, FollowSettings::kType, &settings);
        NameRegistry::RegisterTyped(0, kOtherSettingsId, FollowSettings::kType, &other);
        NameRegistry::RegisterTyped(0, kWrongTypeId, 0x1234, &settings);
        // A wide floor: the decision needs the character and its anchor on the surface.
        NavMesh::Reset();
        NavMesh::AddArea(Vec4{-60.0f, -1.0f, -60.0f, 0.0f}, Vec4{60.0f, 1.0f, 60.0f, 0.0f});
    }
    void TearDown() override {
        TaskControllerBase::Clear(follower->taskController);
        SetPlayerCharacter(nullptr);
        NameRegistry::UnregisterNamed(0, kSettingsId);
        NameRegistry::UnregisterNamed(0, kOtherSettingsId);
        NameRegistry::UnregisterNamed(0, kWrongTypeId);
        OccupiedPoints::Reset();
        RegionSets::Reset();
        NavMesh::Reset();
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        delete follower;
        delete target;
    }
    TaskD828* Start(uint64_t id) {
        TaskD828Params params;
        TaskD828Params::Init(&params, id);
        EXPECT_TRUE(TaskControllerBase::Push(follower->taskController, 2, TaskD828::kTypeId, &params,
                                             sizeof(params)));
        return static_cast<TaskD828*>(TaskControllerBase::GetCurrentState(follower->taskController));
    }
    void Tick(GameTime advance = kUnit) {
        clock.now += advance;
        TaskControllerBase::Update(follower->taskController);
    }

    // Around a carried target a plain follower looks for points of kinds 37 and 38: filed, and
    // its lists stored (empty unless given), so the search answers.
    void OfferPoints(const InteractionCandidateList& list = InteractionCandidateList{}) {
        for (const int32_t kind : {37, 38}) {
            InteractionKindDef def;
            def.kind = kind;
            InteractionKindTable::File(GetInteractionKindTable(), def);
            Character::StoreInteractionList(follower, list, kind);
        }
    }

    EntityClock clock{};
    MovingCharacter* follower = nullptr;
    MovingCharacter* target = nullptr;
    FollowSettings settings;
    FollowSettings other;
};

TEST_F(FollowTaskTest, AnUnresolvableTargetOrRecordFinishesWithResultZeroAtOnce) {
    for (uint64_t id : {uint64_t{0}, kWrongTypeId, uint64_t{0xdead}}) {
        SCOPED_TRACE(id);
        TaskControllerBase::Clear(follower->taskController);
        EXPECT_EQ(Start(id), nullptr) << "ended in its start";
    }
    SetPlayerCharacter(nullptr);
    EXPECT_EQ(Start(kSettingsId), nullptr) << "no distinguished character";
}

TEST_F(FollowTaskTest, AFarTargetIsApproachedAndANewRecordIdCountsFromTheNextTick) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->hasDestination, 1);
    ASSERT_TRUE(LocationRef::IsValid(task->destination));
    const Vec4 to = LocationRef::GetPosition(task->destination) - target->transform.position;
    EXPECT_NEAR(std::sqrt(to.x * to.x + to.z * to.z), 4.0f, 1e-3f) << "on the ring at the preferred distance";
    EXPECT_NE(task->chosenAngle, TaskD828::kNoAngle);
    ASSERT_NE(task->subTask, nullptr);
    EXPECT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType()));
    EXPECT_FLOAT_EQ(task->PreferredDistance(), 4.0f);

    TaskD828::SetRecordId(task, kOtherSettingsId);
    EXPECT_FLOAT_EQ(task->PreferredDistance(), 4.0f) << "the record in use until the next decision";
    Tick();
    EXPECT_FLOAT_EQ(task->PreferredDistance(), 7.0f);
    TaskD828::SetRecordId(task, kWrongTypeId);
    Tick();
    EXPECT_EQ(TaskControllerBase::GetCurrentState(follower->taskController), nullptr);
}

// A walking follower's pose carries its speed factor; the end puts it back to 1.
TEST_F(FollowTaskTest, TheWalkCarriesTheSpeedFactorIntoThePoseUntilTheEnd) {
    ASSERT_NE(Entity::CreateAnimationComponent(follower), nullptr);
    settings.minSpeedFactor[2] = 1.4f;
    settings.maxSpeedFactor[2] = 1.6f;
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->mode, 2);
    float pose = 0.0f;
    ASSERT_TRUE(GetEntityPoseScalar(follower, &pose));
    EXPECT_GE(pose, 1.4f);
    EXPECT_FLOAT_EQ(pose, task->speedFactor);
    TaskControllerBase::Clear(follower->taskController);
    ASSERT_TRUE(GetEntityPoseScalar(follower, &pose));
    EXPECT_EQ(pose, 1.0f);
}

// A character already within the waiting band of a standing target stays, and holds its place
// in the wait state whose id the snapshot reads.
TEST_F(FollowTaskTest, ANearStandingTargetKeepsTheCharacterWaiting) {
    follower->transform.position = Vec4{15.0f, 0.0f, 0.0f, 1.0f};
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->hasDestination, 0);
    EXPECT_EQ(task->GetCurrentStateId(), TaskD828::kHoldStateId);
    Tick();
    EXPECT_EQ(task->GetCurrentStateId(), TaskD828::kHoldStateId);
}

// The end leaves the wait state, whose exit resets the wait stamp; its face sub-task ends with
// the node. The node is held here, so it stays readable after its end.
TEST_F(FollowTaskTest, TheEndLeavesTheWaitStateWithItsWaitReset) {
    follower->transform.position = Vec4{15.0f, 0.0f, 0.0f, 1.0f};
    TaskD828Params params;
    TaskD828Params::Init(&params, kSettingsId);
    TaskD828 held(&params);
    held.owner = follower->GetHandle();
    held.controller = follower->taskController;
    held.status = kTaskRunning;
    held.OnStart();
    ASSERT_EQ(held.GetCurrentStateId(), TaskD828::kHoldStateId);
    ASSERT_NE(held.waitUntil, NeverStamp);
    ASSERT_NE(held.subTask, nullptr);
    held.OnEnd();
    EXPECT_EQ(held.waitUntil, NeverStamp);
    EXPECT_EQ(held.subTask, nullptr);
    EXPECT_EQ(held.runner.GetCurrent(), nullptr);
}

// While walking, a character closing on a target that walks toward it stops within the stay
// limit of the anchor, unless it stands in a marked region; a standing or receding target
// gets a ring destination.
TEST_F(FollowTaskTest, AWalkerStopsNearATargetThatComesTowardIt) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->runner.GetCurrentNameHash(), HashName64("TaskD828::MoveState", 19));
    follower->transform.position = Vec4{15.0f, 0.0f, 0.0f, 1.0f};
    const struct Case {
        const char* name;
        Vec4 targetVelocity;
        bool marked;
        uint8_t destination;
    } cases[] = {
        {"standing target", Vec4{}, false, 1},
        {"target coming", Vec4{-1.0f, 0.0f, 0.0f, 0.0f}, false, 0},
        {"target coming, marked region", Vec4{-1.0f, 0.0f, 0.0f, 0.0f}, true, 1},
        {"target receding", Vec4{1.0f, 0.0f, 0.0f, 0.0f}, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        target->velocity = k.targetVelocity;
        RegionSets::Reset();
        if (k.marked) RegionSets::Add(RegionSets::Set::kMarked, Vec4{14, -1, -1, 0}, Vec4{16, 1, 1, 0});
        task->hasDestination = 1;
        ASSERT_TRUE(task->ChooseDestination(follower));
        EXPECT_EQ(task->hasDestination, k.destination);
    }
    target->velocity = Vec4{};
    RegionSets::Reset();
}

// Within the waiting band, a character whose place is cramped (the surface barely reaches
// past it) counts as blocked and walks on instead of waiting.
TEST_F(FollowTaskTest, ACrampedPlaceInTheWaitingBandDoesNotWait) {
    follower->transform.position = Vec4{15.0f, 0.0f, 0.0f, 1.0f};
    for (const float halfWidth : {5.0f, 0.2f}) {
        SCOPED_TRACE(halfWidth);
        NavMesh::Reset();
        ASSERT_NE(NavMesh::AddArea(Vec4{0.0f, -1.0f, -halfWidth, 0.0f}, Vec4{40.0f, 1.0f, halfWidth, 0.0f}),
                  nullptr);
        TaskD828* task = Start(kSettingsId);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->hasDestination, halfWidth < 1.0f ? 1 : 0);
        TaskControllerBase::Clear(follower->taskController);
    }
    NavMesh::Reset();
}

// Every ring point taken by an occupied point, or remembered as a place a walk ended at,
// leaves the character without a destination.
TEST_F(FollowTaskTest, OccupiedAndRememberedPointsRejectRingCandidates) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->hasDestination, 1);
    const Vec4 centre = target->transform.position;
    OccupiedPoints::Add(Vec4{centre.x, centre.y, centre.z, 5.0f});
    Tick();
    EXPECT_EQ(task->hasDestination, 0) << "inside the occupied point's radius";
    OccupiedPoints::Reset();
    Tick();
    ASSERT_EQ(task->hasDestination, 1);
    OccupiedPoints::Add(Vec4{centre.x, centre.y, centre.z, 3.8f});
    Tick();
    EXPECT_EQ(task->hasDestination, 0) << "the ring lies within the radius and its margin";

    // The same away from the world's origin: the point is matched in each axis.
    OccupiedPoints::Reset();
    target->transform.position = Vec4{20.0f, 0.0f, 20.0f, 1.0f};
    follower->transform.position = Vec4{0.0f, 0.0f, 20.0f, 1.0f};
    Tick();
    ASSERT_EQ(task->hasDestination, 1);
    OccupiedPoints::Add(Vec4{20.0f, 0.0f, 20.0f, 5.0f});
    Tick();
    EXPECT_EQ(task->hasDestination, 0) << "the occupied point at the new place";
    OccupiedPoints::Reset();
    OccupiedPoints::Add(Vec4{20.0f, 5.0f, 20.0f, 5.0f});
    Tick();
    EXPECT_EQ(task->hasDestination, 1) << "one floor up it occupies nothing here";
    target->transform.position = centre;
    follower->transform.position = Vec4{};
    Tick();

    OccupiedPoints::Reset();
    for (int32_t i = 0; i < TaskD828::kDirections; ++i) {
        const float theta = static_cast<float>(i) * 6.28318531f / 22.0f;
        task->RememberPoint(follower,
                            centre + Vec4{4.0f * std::cos(theta), 0.0f, -4.0f * std::sin(theta), 0.0f});
    }
    Tick();
    EXPECT_EQ(task->hasDestination, 0) << "every ring point was walked to";
    Tick(800 * kUnit);
    EXPECT_EQ(task->hasDestination, 1) << "remembered points expire";
}

TEST_F(FollowTaskTest, RememberedPositionsHold32EntriesFor720UnitsAndExpireToTheLargestFloat) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    std::fill(std::begin(task->rememberedExpiry), std::end(task->rememberedExpiry), TaskD828::kExpired);
    for (int32_t i = 0; i < TaskD828::kRemembered; ++i)
        task->RememberPoint(follower, Vec4{static_cast<float>(i) * 10.0f, 0.0f, 100.0f, 1.0f});
    task->RememberPoint(follower, Vec4{-500.0f, 0.0f, -500.0f, 1.0f});
    EXPECT_FALSE(task->IsNearRememberedPoint(Vec4{-500.0f, 0.0f, -500.0f, 1.0f})) << "the 33rd is dropped";
    EXPECT_TRUE(task->IsNearRememberedPoint(Vec4{310.0f, 0.0f, 100.0f, 1.0f}));

    const int32_t written = TaskD828::ExpiryUnits(clock.now);
    EXPECT_EQ(task->rememberedExpiry[0], written + 720);
    // The units are the clock's seconds times the remember scale.
    clock.now += SecondsToClockTicks(720.0f / TaskD828::RememberScale);
    task->ExpireRememberedPoints(follower);
    EXPECT_EQ(task->rememberedX[0], 0.0f) << "at its expiry the entry still holds";
    clock.now += SecondsToClockTicks(1.0f / TaskD828::RememberScale);
    task->ExpireRememberedPoints(follower);
    EXPECT_EQ(task->rememberedX[0], FLT_MAX);
    EXPECT_EQ(task->rememberedZ[31], FLT_MAX);
    task->RememberPoint(follower, Vec4{-500.0f, 0.0f, -500.0f, 1.0f});
    EXPECT_TRUE(task->IsNearRememberedPoint(Vec4{-500.0f, 0.0f, -500.0f, 1.0f}))
        << "an expired entry is free";
}

TEST_F(FollowTaskTest, ExpiryUnitsSaturateInsteadOfOverflowing) {
    EXPECT_EQ(TaskD828::ExpiryUnits(0), 0);
    EXPECT_EQ(TaskD828::ExpiryUnits(kUnit), 30);
    EXPECT_EQ(TaskD828::ExpiryUnits(NeverExpires), INT32_MAX - TaskD828::kRememberLife);
    EXPECT_GT(TaskD828::ExpiryUnits(NeverStamp), TaskD828::kExpired)
        << "even a stamp long ago outlasts the empty value";
}

// The wanted mode is 2 (the target is far); the gates of speeding up on a manual clock.
TEST_F(FollowTaskTest, TheModeRisesOnlyOnceEveryGateHasPassed) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->runner.GetCurrentNameHash(), HashName64("TaskD828::MoveState", 19));
    EXPECT_EQ(task->mode, 2) << "the first decision takes the wanted mode at once";
    EXPECT_EQ(task->lastSpeedUpTime, clock.now);
    EXPECT_EQ(task->lastSlowDownTime, clock.now);

    const GameTime entered = task->runner.GetCurrent()->entryTime;
    const struct {
        const char* name;
        int64_t sinceSpeedUp;
        int64_t sinceSlowDown;
        int64_t inState;
        int32_t mode;
    } cases[] = {
        {"last speed-up 100 ago", 100, 600, 300, 1}, {"speed-up at the gate", 270, 600, 300, 1},
        {"slow-down at the gate", 300, 540, 300, 1}, {"move state too young", 300, 600, 240, 1},
        {"every gate passed", 271, 541, 241, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        clock.now = entered + k.inState * kUnit;
        task->mode = 1;
        task->lastSpeedUpTime = clock.now - k.sinceSpeedUp * kUnit;
        task->lastSlowDownTime = clock.now - k.sinceSlowDown * kUnit;
        task->UpdateMoveMode(follower, true);
        EXPECT_EQ(task->mode, k.mode);
    }
    // The clamp: a record that allows at most mode 1 never walks faster.
    settings.maxMode = 1;
    task->mode = 1;
    task->lastSpeedUpTime = task->lastSlowDownTime = NeverStamp;
    task->UpdateMoveMode(follower, true);
    EXPECT_EQ(task->mode, 1);
    // Standing in a restricted region with the destination outside it wants mode 2.
    settings.maxMode = 2;
    task->mode = 0;
    target->transform.position = follower->transform.position + Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    RegionSets::Add(RegionSets::Set::kRestricted, Vec4{-1, -1, -1, 0}, Vec4{1, 1, 1, 0});
    task->UpdateMoveMode(follower, true);
    EXPECT_EQ(task->mode, 2);
}

TEST_F(FollowTaskTest, TheModeFallsOnlyOnceEveryGateHasPassed) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->runner.GetCurrentNameHash(), HashName64("TaskD828::MoveState", 19));
    follower->transform.position = target->transform.position + Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    const GameTime entered = task->runner.GetCurrent()->entryTime;
    const struct {
        const char* name;
        int64_t sinceSpeedUp;
        int64_t sinceSlowDown;
        int64_t inState;
        int32_t mode;
    } cases[] = {
        {"speed-up at the gate", 390, 600, 400, 2},
        {"slow-down at the gate", 400, 270, 400, 2},
        {"move state at the gate", 400, 600, 300, 2},
        {"every gate passed", 391, 271, 301, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        clock.now = entered + k.inState * kUnit;
        task->mode = 2;
        task->lastSpeedUpTime = clock.now - k.sinceSpeedUp * kUnit;
        task->lastSlowDownTime = clock.now - k.sinceSlowDown * kUnit;
        task->UpdateMoveMode(follower, true);
        EXPECT_EQ(task->mode, k.mode);
    }
    EXPECT_EQ(task->lastSlowDownTime, clock.now) << "a fall stamps the slow-down";
}

// The per-mode values of the record for modes 0 to 2; any other mode reads the neutral values.
TEST_F(FollowTaskTest, PerModeValuesComeFromTheRecordForModesZeroToTwo) {
    for (int32_t m = 0; m < 3; ++m) {
        settings.minSpeedFactor[m] = 0.6f + 0.1f * static_cast<float>(m);
        settings.maxSpeedFactor[m] = 1.1f + 0.1f * static_cast<float>(m);
        settings.groupStateHash[m] = 0xa0 + static_cast<uint64_t>(m);
    }
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    const struct {
        int32_t mode;
        float low, high;
        uint64_t hash;
    } cases[] = {{-1, 1.0f, 1.0f, 0}, {0, 0.6f, 1.1f, 0xa0}, {2, 0.8f, 1.3f, 0xa2}, {3, 1.0f, 1.0f, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        EXPECT_FLOAT_EQ(task->GetMinSpeedFactor(k.mode), k.low);
        EXPECT_FLOAT_EQ(task->GetMaxSpeedFactor(k.mode), k.high);
        EXPECT_EQ(task->GetModeGroupStateHash(k.mode), k.hash);
    }
}

TEST_F(FollowTaskTest, TheEscortFactorIsStillLimitedByTheModeBounds) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    task->mode = 1;
    task->unseen = 1;
    task->escortMatch = 1;
    settings.minSpeedFactor[1] = 0.5f;
    settings.maxSpeedFactor[1] = 1.05f;
    // Unseen, the speed curve limits it: far away the curve is above the escort factor.
    EXPECT_FLOAT_EQ(task->ComputeSpeedFactor(follower, 100.0f), TaskD828::EscortSpeedFactor);
    // Seen, the mode's upper bound is the limit.
    task->unseen = 0;
    EXPECT_FLOAT_EQ(task->ComputeSpeedFactor(follower, 100.0f), 1.05f);
    // The lower bound lifts a slow factor: close by, a mode whose distance scale is 4 slows.
    task->escortMatch = 0;
    task->modeValueB[1] = 4.0f;
    settings.minSpeedFactor[1] = 0.9f;
    settings.maxSpeedFactor[1] = 2.0f;
    EXPECT_FLOAT_EQ(task->ComputeSpeedFactor(follower, 0.0f), 0.9f);
}

TEST_F(FollowTaskTest, TheFixedCurveOfAVariantBHasItsOwnCorners) {
    CharacterVariantB carrier;
    const FollowCurve curve = TaskD828::MakeFixedCurve(&carrier, false);
    ASSERT_EQ(curve.count, 4);
    const float xs[] = {1.9f, 2.5f, 40.0f, 60.0f};
    const float ys[] = {0.01f, 1.0f, 0.52f, 0.25f};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(curve.x[i], xs[i]);
        EXPECT_FLOAT_EQ(curve.y[i], ys[i]);
    }
    EXPECT_FLOAT_EQ(curve.EvaluateAt(50.0f), (0.52f + 0.25f) / 2.0f);
    EXPECT_FLOAT_EQ(curve.QueryThreshold(), 2.5f);
    const FollowCurve plain = TaskD828::MakeFixedCurve(follower, false);
    EXPECT_FLOAT_EQ(plain.x[3], 59.0f);
    EXPECT_FLOAT_EQ(plain.y[3], 0.18f);
}

// The follow curves: linear between their points, flat beyond the ends, at most eight points;
// the threshold is where the first highest point lies.
TEST(FollowCurveTest, ACurveIsLinearBetweenItsPointsAndItsThresholdIsItsFirstPeak) {
    FollowCurve curve;
    curve.Add(1.0f, 0.0f);
    curve.Add(2.0f, 1.0f);
    curve.Add(4.0f, 1.0f);
    curve.Add(6.0f, 0.5f);
    const struct {
        float at;
        float value;
    } cases[] = {{0.0f, 0.0f},  {1.0f, 0.0f}, {1.5f, 0.5f}, {3.0f, 1.0f},
                 {5.0f, 0.75f}, {6.0f, 0.5f}, {9.0f, 0.5f}};
    for (const auto& k : cases) EXPECT_FLOAT_EQ(curve.EvaluateAt(k.at), k.value) << k.at;
    EXPECT_EQ(curve.QueryThreshold(), 2.0f);

    FollowCurve falling;
    falling.Add(1.0f, 1.0f);
    falling.Add(2.0f, 0.5f);
    EXPECT_EQ(falling.QueryThreshold(), 1.0f) << "a curve that starts at its peak";
    EXPECT_EQ(FollowCurve{}.EvaluateAt(3.0f), 0.0f);

    FollowCurve full;
    for (int32_t i = 0; i < FollowCurve::kCapacity + 2; ++i) full.Add(static_cast<float>(i), 1.0f);
    EXPECT_EQ(full.count, FollowCurve::kCapacity) << "points past the capacity are dropped";
    EXPECT_EQ(full.x[FollowCurve::kCapacity - 1], static_cast<float>(FollowCurve::kCapacity - 1));
}

// The distance curve's seven corners for a preferred distance of 4 (a carrier starts later).
TEST_F(FollowTaskTest, TheDistanceCurveHasItsSevenCorners) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    const FollowCurve curve = task->MakeDistanceCurve(follower, 4.0f);
    const float x[] = {1.0f, 2.4f, 5.0f, 7.5f, 11.0f, 18.0f, 400.0f};
    const float y[] = {0.0f, 1.0f, 1.0f, 0.85f, 0.5f, 0.2f, 0.001f};
    ASSERT_EQ(curve.count, 7);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_FLOAT_EQ(curve.x[i], x[i]) << i;
        EXPECT_FLOAT_EQ(curve.y[i], y[i]) << i;
    }
    CharacterVariantB carrier;
    const FollowCurve carried = task->MakeDistanceCurve(&carrier, 4.0f);
    EXPECT_FLOAT_EQ(carried.x[0], 2.0f);
    EXPECT_FLOAT_EQ(carried.x[1], 2.5f) << "the gap after the later start";
}

// A path's squared distance from a point is to its nearest segment; its first long segment
// gives the walking direction.
TEST(FollowPathTest, ThePathDistanceIsToTheNearestSegmentAndTheDirectionFollowsTheFirstLongOne) {
    NavPath path;
    path.points[0] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    path.points[1] = Vec4{0.1f, 0.0f, 0.1f, 1.0f};
    path.points[2] = Vec4{0.1f, 0.0f, 10.1f, 1.0f};
    path.count = 3;
    EXPECT_NEAR(TaskD828::SquaredDistanceToPath(&path, Vec4{3.1f, 0.0f, 5.0f, 1.0f}), 9.0f, 1e-4f);
    EXPECT_NEAR(TaskD828::SquaredDistanceToPath(&path, Vec4{0.1f, 0.0f, 12.1f, 1.0f}), 4.0f, 1e-4f)
        << "past the end: to the last point";
    const Vec4 d = TaskD828::FirstLongSegmentDirection(&path);
    EXPECT_NEAR(d.x, 0.0f, 1e-5f) << "the short first segment is passed over";
    EXPECT_NEAR(d.z, 1.0f, 1e-5f);
    path.count = 1;
    EXPECT_EQ(TaskD828::SquaredDistanceToPath(&path, Vec4{}), 0.0f) << "no segment";
    EXPECT_EQ(TaskD828::FirstLongSegmentDirection(&path).z, 0.0f);
}

// A walking target's anchor is moved ahead of it along the surface, at most the anchor step
// and never past the surface's end.
TEST_F(FollowTaskTest, AWalkingTargetsAnchorLiesAheadOnTheSurface) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    Tick();
    ASSERT_EQ(task->targetEntity, target);
    EXPECT_EQ(LocationRef::GetPosition(task->FindAnchorLocation(follower, 10.0f)).z, 0.0f)
        << "a standing target is its own anchor";

    for (const float floorEnd : {20.0f, 0.5f}) {
        SCOPED_TRACE(floorEnd);
        NavMesh::Reset();
        ASSERT_NE(NavMesh::AddArea(Vec4{0.0f, -1.0f, -10.0f, 0.0f}, Vec4{40.0f, 1.0f, floorEnd, 0.0f}),
                  nullptr);
        target->physicsBody.polygonRef = NavPolygon::GetRef(NavMesh::FindPolygon(target->transform.position));
        Locomotion::Stop(target, 0.0f);
        EXPECT_EQ(LocationRef::GetPosition(task->FindAnchorLocation(follower, 10.0f)).z, 0.0f)
            << "standing on the floor, with a goal ahead of it, it is still its own anchor";
        Locomotion::MoveToLocation(target, LocationRef::At(Vec4{20.0f, 0.0f, 30.0f, 1.0f}), MoveSettings{});
        ASSERT_NE(Locomotion::GetRemainingPathLength(target), 0.0f);
        const Vec4 anchor = LocationRef::GetPosition(task->FindAnchorLocation(follower, 10.0f));
        EXPECT_NEAR(anchor.x, 20.0f, 1e-3f);
        EXPECT_GT(anchor.z, 0.0f) << "ahead along its walk";
        EXPECT_LE(anchor.z, std::min(floorEnd, 2.0f) + 1e-3f);
    }
    target->physicsBody.polygonRef = 0;
    NavMesh::Reset();
    Locomotion::Stop(target, 0.0f);
}

}  // namespace

// The walk toward a plain character faces nothing; toward a variant-A target it faces the
// target and tells the walk so. Waiting near a character, the face task rechecks every 300 units.
TEST_F(FollowTaskTest, TheWalkFacesOnlyAVariantATargetAndTheWaitRechecksEvery300Units) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType()));
    EXPECT_EQ(static_cast<MoveToTask*>(task->subTask)->params.hasFacingPoint, 0);
    EXPECT_EQ(static_cast<MoveToTask*>(task->subTask)->GetIntSettingB(), 0);
    TaskControllerBase::Clear(follower->taskController);

    CharacterVariantA variant;
    variant.clock = &clock;
    variant.transform.position = Vec4{20.0f, 0.0f, 0.0f, 1.0f};
    SetPlayerCharacter(&variant);
    task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType()));
    const auto* walk = static_cast<MoveToTask*>(task->subTask);
    EXPECT_EQ(walk->params.hasFacingPoint, 1);
    EXPECT_EQ(walk->params.facingPoint.x, 20.0f);
    EXPECT_EQ(walk->GetIntSettingB(), 1);
    TaskControllerBase::Clear(follower->taskController);
    SetPlayerCharacter(target);

    follower->transform.position = Vec4{15.0f, 0.0f, 0.0f, 1.0f};
    task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->GetCurrentStateId(), TaskD828::kHoldStateId);
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, Task3382::StaticType()));
    EXPECT_EQ(static_cast<Task3382*>(task->subTask)->params.recheckDelay, GameTime{300} << 32);
}

// The curve keeps its first eight points; its threshold is the x of its first highest point.
TEST_F(FollowTaskTest, TheCurveHoldsEightPointsAndItsThresholdIsTheFirstPeak) {
    FollowCurve curve;
    for (int32_t i = 0; i < FollowCurve::kCapacity + 2; ++i)
        curve.Add(static_cast<float>(i), i == 3 ? 9.0f : 1.0f);
    EXPECT_EQ(curve.count, FollowCurve::kCapacity);
    EXPECT_EQ(curve.x[FollowCurve::kCapacity - 1], 7.0f);
    EXPECT_EQ(curve.QueryThreshold(), 3.0f);
    FollowCurve flat;
    flat.Add(1.0f, 5.0f);
    flat.Add(2.0f, 5.0f);
    EXPECT_EQ(flat.QueryThreshold(), 1.0f) << "a tie keeps the first";
}

// The squared distance to a path: 0 for no path or one of fewer than two points, the nearest
// of all segments (the last too), and a segment of one repeated point measures to that point.
TEST_F(FollowTaskTest, TheDistanceToAPathMeasuresEverySegment) {
    NavPath path;
    EXPECT_EQ(TaskD828::SquaredDistanceToPath(nullptr, Vec4{}), 0.0f);
    path.count = 1;
    path.points[0] = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(TaskD828::SquaredDistanceToPath(&path, Vec4{}), 0.0f);
    path.count = 2;
    path.points[1] = path.points[0];
    EXPECT_FLOAT_EQ(TaskD828::SquaredDistanceToPath(&path, Vec4{}), 25.0f);
    path.count = 3;
    path.points[1] = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    path.points[2] = Vec4{10.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_FLOAT_EQ(TaskD828::SquaredDistanceToPath(&path, Vec4{12.0f, 0.0f, 8.0f, 1.0f}), 4.0f);
}

// A point counts as in a cylinder above it from half a metre below to two metres above.
TEST_F(FollowTaskTest, ThePointCylinderReachesFromBelowToAboveThePoint) {
    const Vec4 at{0.0f, 1.0f, 0.0f, 1.0f};
    const struct {
        Vec4 point;
        bool inside;
    } cases[] = {
        {Vec4{0.0f, 2.5f, 0.0f, 1.0f}, true},  {Vec4{0.0f, 0.7f, 0.0f, 1.0f}, true},
        {Vec4{0.0f, 0.4f, 0.0f, 1.0f}, false}, {Vec4{0.0f, 3.1f, 0.0f, 1.0f}, false},
        {Vec4{0.8f, 1.0f, 0.0f, 1.0f}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.point.y);
        EXPECT_EQ(TaskD828::AnyPointInCylinder(&k.point, 1, at), k.inside);
    }
}

// Without a record id the character's request names the record and, for the follow request,
// the character to follow; the other request kind follows the distinguished character.
TEST_F(FollowTaskTest, TheFollowRequestNamesTheRecordAndTheCharacterToFollow) {
    MovingCharacter leader;
    leader.clock = &clock;
    leader.transform.position = Vec4{-20.0f, 0.0f, 0.0f, 1.0f};
    follower->requestSlot = CreateRequestHolder<ActionRequestHolder>(follower->GetHandle());
    TypedPayloadA9a0 payload{};
    TypedPayloadA9a0::Construct(&payload, leader.GetHandle(), 0, 0, 0, 0);
    payload.definition.id = kOtherSettingsId;
    RequestHolder::Assign(follower->requestSlot, &payload);
    TaskD828* task = Start(0);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->targetEntity, &leader);
    EXPECT_FLOAT_EQ(task->PreferredDistance(), 7.0f);
    TaskControllerBase::Clear(follower->taskController);
}

// A target that rides a carrier: the decision probes two directions a time, cycling through
// the ring, and a direction a probe found blocked stays rejected until it is probed again.
TEST_F(FollowTaskTest, WithACarrierTwoDirectionsAreProbedEachDecisionAndOnlyProbedOnesAreTaken) {
    Character carrier;
    carrier.transform.position = target->transform.position;
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->probeIndex, 0) << "no probe without a carrier";
    EXPECT_EQ(task->directionClearance[0], -1.0f);

    target->carrierHandle = carrier.GetHandle();
    OfferPoints();
    task->probeIndex = 0;
    ASSERT_TRUE(task->ChooseDestination(follower));
    EXPECT_EQ(task->probeIndex, 2);
    EXPECT_GT(task->directionClearance[0], 0.99f) << "the open floor around the point";
    EXPECT_GT(task->directionClearance[1], 0.99f);
    EXPECT_EQ(task->directionClearance[2], -1.0f);
    ASSERT_TRUE(task->ChooseDestination(follower));
    EXPECT_EQ(task->probeIndex, 4);

    // Every direction found blocked; the next decision re-probes directions 5 and 6 only (the
    // current destination is forgotten, so it is no 23rd candidate).
    std::fill(std::begin(task->directionClearance), std::end(task->directionClearance), 0.0f);
    task->probeIndex = 5;
    task->hasDestination = 0;
    task->destination = LocationRef::Empty();
    ASSERT_TRUE(task->ChooseDestination(follower));
    EXPECT_EQ(task->probeIndex, 7);
    ASSERT_EQ(task->hasDestination, 1);
    const float step = 6.28318531f / 22.0f;
    EXPECT_TRUE(std::fabs(task->chosenAngle - 5 * step) < 1e-4f ||
                std::fabs(task->chosenAngle - 6 * step) < 1e-4f)
        << task->chosenAngle;
    target->carrierHandle = EntityHandle{};
}

// The current destination is a 23rd candidate only while the target rides a carrier and the
// destination came from the ring: with every ring point occupied it is the one kept.
TEST_F(FollowTaskTest, TheCurrentDestinationIsACandidateOnlyWithACarrier) {
    Character carrier;
    carrier.transform.position = target->transform.position;
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    OccupiedPoints::Add(Vec4{20.0f, 0.0f, 0.0f, 3.8f});
    OfferPoints();
    const Vec4 kept{20.0f, 0.0f, 6.0f, 1.0f};
    const struct Case {
        const char* name;
        bool carrier;
        float angle;
        uint8_t destination;
    } cases[] = {
        {"no carrier", false, 1.0f, 0},
        {"carrier, destination from a point", true, TaskD828::kNoAngle, 0},
        {"carrier, ring destination", true, 1.0f, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        target->carrierHandle = k.carrier ? carrier.GetHandle() : EntityHandle{};
        task->destination = LocationRef::FromPoint(kept);
        task->chosenAngle = k.angle;
        task->hasDestination = 1;
        ASSERT_TRUE(task->ChooseDestination(follower));
        EXPECT_EQ(task->hasDestination, k.destination);
        if (k.destination == 0) continue;
        EXPECT_NEAR(LocationRef::GetPosition(task->destination).z, 6.0f, 1e-3f);
        // Its heading from the anchor in the ring's sense: the ring point of that heading is it.
        EXPECT_NEAR(task->chosenAngle, 3.0f * 1.5707963f, 1e-4f);
    }
    target->carrierHandle = EntityHandle{};
}

// A carrier whose first seat holds its driver carries the target: the search then reaches
// farther; an empty carrier does not, and a far preferred distance finds no place.
TEST_F(FollowTaskTest, ADrivenCarrierLetsTheSearchReachFarther) {
    CharacterVariantB carrier;
    carrier.transform.position = target->transform.position;
    Character driver;
    driver.transform.position = target->transform.position;
    target->carrierHandle = carrier.GetHandle();
    OfferPoints();
    settings.preferredDistance = 35.0f;
    follower->transform.position = Vec4{-40.0f, 0.0f, 0.0f, 1.0f};  // beyond the waiting band
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    for (const bool driven : {false, true}) {
        SCOPED_TRACE(driven);
        carrier.occupantSlots[0] = driven ? driver.GetHandle() : EntityHandle{};
        task->hasDestination = 1;
        task->destination = LocationRef::Empty();
        ASSERT_TRUE(task->ChooseDestination(follower));
        EXPECT_EQ(task->hasDestination, driven ? 1 : 0);
        if (!driven) continue;
        const Vec4 to = LocationRef::GetPosition(task->destination) - target->transform.position;
        EXPECT_GT(std::sqrt(to.x * to.x + to.z * to.z), 30.0f) << "on the far ring";
    }
    carrier.occupantSlots[0] = EntityHandle{};
    target->carrierHandle = EntityHandle{};
}

// Around a carried target, while walking, a free point that beats the search's quality by the
// walking ratio is taken at once; a closer race keeps the ring's plan and resets the count.
TEST_F(FollowTaskTest, AFreePointThatClearlyWinsIsTakenWhileWalking) {
    Character carrier;
    carrier.transform.position = target->transform.position;
    target->carrierHandle = carrier.GetHandle();
    OfferPoints();
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->runner.GetCurrentNameHash(), HashName64("TaskD828::MoveState", 19));
    OccupiedPoints::Add(Vec4{20.0f, 0.0f, 0.0f, 3.8f});  // no ring point scores
    const Vec4 spot{24.0f, 0.0f, 8.0f, 1.0f};
    InteractionPoints::Place(7, spot);
    InteractionPoints::SetScore(7, 2.0f);
    // The search's quality is a whole number: a point of score 2.0 beats quality 1 by the
    // walking ratio and is taken by the retry rule, which counts; quality 2 does not win and
    // resets the count; a search without quality hands the point over without counting.
    const struct Case {
        int32_t quality;
        bool taken;
        int32_t retryCount;
    } cases[] = {{0, true, 3}, {1, true, 4}, {2, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.quality);
        InteractionCandidateList list;
        list.entries[list.count++] = InteractionRecord::FromPoint(7, 2.0f);
        list.kindValue = k.quality;
        OfferPoints(list);
        InteractionRecord none;
        InteractionRecord::Init(&none);
        Character::SetInteractionRecord(follower, none, false);
        task->destination = LocationRef::Empty();
        task->chosenAngle = 1.0f;
        task->retryCount = 3;
        ASSERT_TRUE(task->ChooseDestination(follower));
        EXPECT_EQ(task->retryCount, k.retryCount);
        if (k.taken) {
            EXPECT_EQ(task->hasDestination, 1);
            EXPECT_NEAR(LocationRef::GetPosition(task->destination).x, spot.x, 1e-3f);
            EXPECT_EQ(task->chosenAngle, TaskD828::kNoAngle);
            EXPECT_EQ(Character::GetInteractionRecord(follower)->pointId, 7);
        } else {
            EXPECT_FALSE(LocationRef::IsValid(task->destination));
        }
    }
    // No free point at all: the ring alone decides, and the task says so.
    OfferPoints();
    ASSERT_TRUE(task->ChooseDestination(follower));
    EXPECT_STREQ(task->statusText, "no free point");
    target->carrierHandle = EntityHandle{};
}

// Waiting, near the point it holds, the character takes a better free point only once the
// point has won n decisions in a row (n = 2 for a score twice the quality).
TEST_F(FollowTaskTest, AWaitingCharacterTakesABetterPointOnlyAfterItWinsNDecisions) {
    Character carrier;
    carrier.transform.position = target->transform.position;
    target->carrierHandle = carrier.GetHandle();
    OfferPoints();
    follower->transform.position = Vec4{15.0f, 0.0f, 0.0f, 1.0f};
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->GetCurrentStateId(), TaskD828::kHoldStateId);
    OccupiedPoints::Add(Vec4{20.0f, 0.0f, 0.0f, 3.8f});           // no ring point scores
    follower->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};  // beyond the waiting band
    InteractionPoints::Place(8, follower->transform.position);
    InteractionRecord held = InteractionRecord::FromPoint(8, 1.0f);
    held.type = 1;
    Character::SetInteractionRecord(follower, held, false);
    ASSERT_TRUE(Character::IsInteractionPointInRange(follower, TaskD828::InteractionRange));
    InteractionPoints::Place(7, Vec4{24.0f, 0.0f, 8.0f, 1.0f});
    InteractionPoints::SetScore(7, 2.0f);
    InteractionCandidateList list;
    list.entries[list.count++] = InteractionRecord::FromPoint(7, 2.0f);
    list.kindValue = 1;
    OfferPoints(list);
    task->retryCount = 0;
    ASSERT_TRUE(task->ChooseDestination(follower));
    EXPECT_EQ(task->retryCount, 1);
    EXPECT_EQ(Character::GetInteractionRecord(follower)->pointId, 8) << "one win is not enough";
    ASSERT_TRUE(task->ChooseDestination(follower));
    EXPECT_EQ(task->retryCount, 2);
    EXPECT_EQ(Character::GetInteractionRecord(follower)->pointId, 7);
    EXPECT_EQ(task->hasDestination, 1);
    target->carrierHandle = EntityHandle{};
}

// A target whose controller carries its flag keeps the follower at the controller distance at
// least; a controller without the flag, or none, leaves the preferred distance as it is.
TEST_F(FollowTaskTest, TheTargetControllersFlagRaisesThePreferredDistance) {
    settings.preferredDistance = 1.0f;
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    const float plain = TaskD828::BaseDistance + TaskD828::DistanceMargin;
    EXPECT_FLOAT_EQ(task->PreferredDistance(), plain);
    AttachedStateB controller;
    target->attachedState = &controller;
    EXPECT_EQ(task->GetTargetController(), &controller);
    EXPECT_FALSE(task->TargetControllerFlag());
    EXPECT_FLOAT_EQ(task->PreferredDistance(), plain);
    controller.flags = 0x01;
    EXPECT_TRUE(task->TargetControllerFlag());
    EXPECT_FLOAT_EQ(task->PreferredDistance(), TaskD828::ControllerDistance);
    controller.locationTransform.position = target->transform.position;
    const Vec4 forward = task->TargetControllerForward();
    EXPECT_FLOAT_EQ(forward.z, 1.0f) << "the controller's unturned forward";
    FixedStringOf<64> text;
    task->AppendDebugText(&text);
    EXPECT_NE(std::string(text.Text()).find("controller"), std::string::npos) << text.Text();
    TaskControllerBase::Clear(follower->taskController);
    target->attachedState = nullptr;
}

// The walk's record asks the move to stay inside its container when the character's spawn
// flag says so; the wait is over only once its time has come.
TEST_F(FollowTaskTest, TheWalkKeepsTheContainerFlagAndTheWaitEndsOnlyAfterItsTime) {
    follower->spawnBytes[0] = 0x02;
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->subTask, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(task->subTask, MoveToTask::StaticType()));
    EXPECT_EQ(static_cast<MoveToTask*>(task->subTask)->params.requireInsideContainer, 1);
    EXPECT_FALSE(task->IsWaitOver()) << "not waiting";

    TaskControllerBase::Clear(follower->taskController);

    follower->transform.position = Vec4{15.0f, 0.0f, 0.0f, 1.0f};
    task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->GetCurrentStateId(), TaskD828::kHoldStateId);
    ASSERT_NE(task->waitUntil, NeverStamp);
    clock.now = task->waitUntil - 1;
    EXPECT_FALSE(task->IsWaitOver());
    clock.now = task->waitUntil + 1;
    EXPECT_TRUE(task->IsWaitOver());
}

// A node that cannot resolve its record ends in its start with result 0.
TEST_F(FollowTaskTest, AnUnresolvableRecordEndsTheStartWithResultZero) {
    TaskD828Params params;
    TaskD828Params::Init(&params, kWrongTypeId);
    TaskD828 held(&params);
    held.owner = follower->GetHandle();
    held.controller = follower->taskController;
    held.status = kTaskRunning;
    held.resultId = 0xbad;
    held.OnStart();
    EXPECT_EQ(held.status, kTaskFinished);
    EXPECT_EQ(held.resultId, 0u);
}

// While walking toward a character the aim is refreshed once its delay has run out, or at
// every step while the target's controller carries its flag; a refresh draws the next delay.
TEST_F(FollowTaskTest, TheWalkRefreshesTheAimAfterItsDelayOrAlwaysWithTheControllerFlag) {
    TaskD828* task = Start(kSettingsId);
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->runner.GetCurrentNameHash(), HashName64("TaskD828::MoveState", 19));
    AttachedStateB controller;
    const struct Case {
        const char* name;
        GameTime nextAimIn;
        bool flag;
        bool refreshed;
    } cases[] = {
        {"delay not over", 10 * kUnit, false, false},
        {"delay over", -kUnit, false, true},
        {"delay not over, controller flag", 10 * kUnit, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        controller.flags = k.flag ? 0x01 : 0x00;
        target->attachedState = &controller;
        const GameTime next = clock.now + k.nextAimIn;
        task->nextAimTime = next;
        task->MoveStep(follower);
        EXPECT_EQ(task->nextAimTime != next, k.refreshed);
    }
    target->attachedState = nullptr;
}
