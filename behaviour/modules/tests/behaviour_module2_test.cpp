/*
 * Drives module 2 through stub characters and a stub target record whose answers the test sets. A
 * test changes inputs and asks CanActivate; Activate then requests a state, Sync of the state
 * runner brings it in, ticks run it, and Update tells whether the module goes on. The two modules
 * are coupled through one static retry time, which outlives a test and is therefore put back to
 * unset before and after it. One hand-set clock serves characters and record alike, so time limits
 * are checked to a single tick.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module2.h"
#include "behaviour/modules/module_steps.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/core/timing_scope.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/spatial/intercept.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "navigation/inventory.h"
#include "tasks/action_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule2;

// Game time is fixed point with 32 fraction bits, so Seconds(1) is 4294967296 ticks. Where a test
// adds or takes 1, it moves a time by a single tick, which is how limits are checked on both
// sides.
GameTime Seconds(int64_t s) {
    return GameTime{s} << 32;
}

// A variant-E character whose item, retreat flag, blocking, aim and target point the test sets.
class Closer : public CharacterVariantE {
public:
    InventoryItem* GetCurrentItem() const override { return item; }
    bool IsActBlocked() const override { return blocked; }
    Vec4* GetTargetPointValue(Vec4* out) const override { return &(*out = targetPoint); }
    Vec4* GetMotionVector(Vec4* out) const override { return &(*out = motion); }
    // The scale depends on the extra argument so that a call can switch off the raising of the
    // segment's start: 7 gives 0, other values 1. The end of the segment test relies on it.
    float GetAimOriginScale(const Vec4& /*end*/, int32_t extra) const override {
        return extra == 7 ? 0.0f : 1.0f;
    }
    InventoryItem* item = nullptr;
    Vec4 motion{};
    bool blocked = false;
    Vec4 targetPoint{0.0f, 0.0f, 3.0f, 1.0f};
};

// The primary record: its subject, where it places it, its motion and its age.
class TargetEntry : public KnowledgeEntryBase {
public:
    bool IsSeen() const override { return seen; }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = position;
        return out;
    }
    Vec4* GetMotion(Vec4* out) const override { return &(*out = motion); }
    GameTime* GetNewestStamp(GameTime* out) const override { return &(*out = stamp); }
    const EntityClock* GetClock() const override { return clock; }
    bool seen = true;
    WorldEntity* subject = nullptr;
    Vec4 position{0.0f, 0.0f, 3.0f, 1.0f};
    Vec4 motion{};
    GameTime stamp = 0;
    const EntityClock* clock = nullptr;
};

class TargetKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// Two closers in the world's pool 3 m from their target, recently acted and allowed to close in,
// each with its own module 2 on one manual clock.
class Module2Test : public PopulationFixture {
protected:
    // Sets both closers up so that the activation conditions hold from the start; a test then
    // breaks the one it is about. The base set-up runs first because the spawns need the
    // population it prepares.
    void SetUp() override {
        PopulationFixture::SetUp();
        Module::nextAttemptTime.store(Module::kUnsetAttempt);
        entry_.closeDistance = 5.0f;
        target_ = Spawn(0.0f);
        target_->transform.position = Vec4{0.0f, 0.0f, 3.0f, 1.0f};
        record_.subject = target_;
        record_.clock = &time_;
        for (int32_t i = 0; i < 2; ++i) {
            Closer* closer = Spawn<Closer>(0.0f);
            closer->clock = &time_;
            closer->team = 1;
            closer->requiredEntry = &entry_;
            closer->activityFlags =
                CharacterVariantE::kCloseApproachAllowed | CharacterVariantE::kRecentlyActed;
            auto* knowledge = new TargetKnowledge;  // the closer owns it
            knowledge->primary = &record_;
            closer->knowledge = knowledge;
            if (closer->componentTable == nullptr) closer->componentTable = CharacterComponentTable::Create();
            actions_[i] = CharacterComponent22::Create(closer);
            ComponentTable::Set(closer->componentTable, 22, actions_[i]);
            closers_[i] = closer;
            modules_[i] = static_cast<Module*>(BuildBehaviourModule(2));
            ASSERT_NE(modules_[i], nullptr);
            modules_[i]->owner = closer;
            ASSERT_TRUE(
                StateRunner::Init(&modules_[i]->runner, modules_[i], modules_[i]->GetLargestStateSize(), 0));
        }
        WorldEntityManager::Update(manager_);
    }
    // The runner is part of the module, so it is stopped while the module still exists. The record
    // belongs to the fixture and not to the characters, so it is taken out of their knowledge
    // before the base tears them down.
    void TearDown() override {
        for (int32_t i = 0; i < 2; ++i) {
            StateRunner::Stop(&modules_[i]->runner);
            delete modules_[i];
            static_cast<TargetKnowledge*>(closers_[i]->knowledge)->primary = nullptr;
        }
        Module::nextAttemptTime.store(Module::kUnsetAttempt);
        TeamRelations::Reset(TeamRelations::GetTable());
        PopulationFixture::TearDown();
    }
    bool CanActivate(int32_t i) {
        uint64_t value = 0;
        return modules_[i]->CanActivate(closers_[i], &value);
    }
    // Several tests call this again without an End in between, to enter afresh with other
    // settings. The Sync brings in the state activation asked for, so the caller can look at state
    // and task right away.
    void Activate(int32_t i) {
        modules_[i]->Activate(closers_[i], 0, 0);
        StateRunner::Sync(&modules_[i]->runner);
    }
    // The first Sync takes up a switch asked for from outside, the tick runs the state, and the
    // second Sync takes up a switch the state itself asked for. Update comes last, so its answer
    // already reflects the new state; false means the module wants to end.
    bool Tick(int32_t i) {
        StateRunner::Sync(&modules_[i]->runner);
        StateRunner::TickCurrent(&modules_[i]->runner);
        StateRunner::Sync(&modules_[i]->runner);
        return modules_[i]->Update(closers_[i]);
    }
    TaskNode* Current(int32_t i) { return TaskControllerBase::GetCurrentState(closers_[i]->taskController); }

    ScopedAssertThrow assertThrow_;
    EntityClock time_{0, Seconds(10000), 0};
    VariantRequiredEntry entry_;
    TargetEntry record_;
    Character* target_ = nullptr;
    Closer* closers_[2] = {};
    CharacterComponent22* actions_[2] = {};
    Module* modules_[2] = {};
};

TEST_F(Module2Test, ActivationNeedsEmptyHandsARecentActAnOpenRetreatGateAndTheTargetClose) {
    constexpr uint8_t kBoth = CharacterVariantE::kCloseApproachAllowed | CharacterVariantE::kRecentlyActed;
    InventoryItem item(1);
    // The rows differ from the first in one respect, except the one with both retreat gate and
    // retreat flag: either alone still lets the module activate, together they refuse. Distances
    // 5.0 and 5.1 against the 5 m limit show that the limit itself is close enough.
    const struct {
        const char* what;
        bool holdsItem;
        uint8_t flags;
        uint8_t retreatGate;
        bool retreating;
        float targetDistance;
        bool hasRecord;
        bool activates;
    } cases[] = {
        {"everything in order", false, kBoth, 0, false, 3.0f, true, true},
        {"an item in hand", true, kBoth, 0, false, 3.0f, true, false},
        {"no recent act", false, CharacterVariantE::kCloseApproachAllowed, 0, false, 3.0f, true, false},
        {"retreat gate set, retreating", false, kBoth, 1, true, 3.0f, true, false},
        {"retreat gate set, not retreating", false, kBoth, 1, false, 3.0f, true, true},
        {"retreating, no gate", false, kBoth, 0, true, 3.0f, true, true},
        {"the target at the close distance", false, kBoth, 0, false, 5.0f, true, true},
        {"the target beyond it", false, kBoth, 0, false, 5.1f, true, false},
        {"not allowed to close in", false, CharacterVariantE::kRecentlyActed, 0, false, 3.0f, true, false},
        {"no primary record", false, kBoth, 0, false, 3.0f, false, false},
    };
    // The inputs are written anew for each row, so a refusal cannot carry over. CanActivate is
    // asked without activating, which keeps the retry time out of the picture.
    for (const auto& k : cases) {
        closers_[0]->item = k.holdsItem ? &item : nullptr;
        closers_[0]->activityFlags = k.flags;
        entry_.retreatGate = k.retreatGate;
        closers_[0]->statusFlags[3] = k.retreating ? 0x08 : 0;  // bit 3: its retreat flag
        target_->transform.position.z = k.targetDistance;
        static_cast<TargetKnowledge*>(closers_[0]->knowledge)->primary = k.hasRecord ? &record_ : nullptr;
        EXPECT_EQ(CanActivate(0), k.activates) << k.what;
    }
    closers_[0]->item = nullptr;
}

// The second argument picks what is measured against the 5 m limit: 0 takes the subject's own
// transform, 1 the position the record gives. With the subject at 3 m and the record at 10 m the
// two disagree. Without a subject the answer is no, although the recorded 4 m would be close
// enough.
TEST_F(Module2Test, TheCloseApproachMeasuresToTheSubjectOrToWhereTheRecordPlacesIt) {
    record_.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_TRUE(CharacterVariantE::IsCloseApproach(closers_[0], 0)) << "the subject stands 3 m away";
    EXPECT_FALSE(CharacterVariantE::IsCloseApproach(closers_[0], 1)) << "the record places it 10 m away";
    record_.position = Vec4{0.0f, 0.0f, 4.0f, 1.0f};
    EXPECT_TRUE(CharacterVariantE::IsCloseApproach(closers_[0], 1));
    record_.subject = nullptr;
    EXPECT_FALSE(CharacterVariantE::IsCloseApproach(closers_[0], 1)) << "a record without a subject";
}

TEST_F(Module2Test, ASecondCloserSeesTheNeverStampAndWaitsForTheRetryTimeTheFirstsEndSets) {
    ASSERT_TRUE(CanActivate(0));
    ASSERT_TRUE(CanActivate(1));
    Activate(0);
    EXPECT_EQ(Module::nextAttemptTime.load(), Module::kNeverAttempt);
    EXPECT_FALSE(CanActivate(1)) << "one runs: no other may start";
    // This is far beyond the 600 s after which an ordinary retry time is dropped as stale. The
    // never stamp has to be exempt from that, or a second closer could start during a long run.
    time_.now += Seconds(5000);
    EXPECT_FALSE(CanActivate(1)) << "however long it runs";

    // Seeding twice makes r the same number that End will draw, so the expected retry time can be
    // worked out exactly. This holds as long as the delay is the first thing End draws.
    SeedRandom(9);
    const float r = RandomFloat01();
    SeedRandom(9);
    modules_[0]->End(closers_[0]);
    const GameTime retry = time_.now + SecondsToClockTicks(r * Module::kRetrySpanA + Module::kRetryBaseB);
    EXPECT_EQ(Module::nextAttemptTime.load(), retry);
    time_.now = retry - 1;
    EXPECT_FALSE(CanActivate(1));
    EXPECT_FALSE(CanActivate(0)) << "the retry time holds the one that ran too";
    time_.now = retry;
    EXPECT_TRUE(CanActivate(1));
}

TEST_F(Module2Test, ARetryTimeMoreThan600SecondsAheadIsClearedAtTheNextTest) {
    // The clock stands at 10000 s, so this stamp is 10600 s, exactly at the limit and still
    // honoured. One tick more and it is stale: the CanActivate call that finds it puts the static
    // back to unset and allows the start in the same go.
    Module::nextAttemptTime.store(time_.now + Seconds(Module::kStaleRetrySeconds));
    EXPECT_FALSE(CanActivate(0)) << "600 s ahead still holds";
    EXPECT_EQ(Module::nextAttemptTime.load(), time_.now + Seconds(Module::kStaleRetrySeconds));
    Module::nextAttemptTime.store(time_.now + Seconds(Module::kStaleRetrySeconds) + 1);
    EXPECT_TRUE(CanActivate(0));
    EXPECT_EQ(Module::nextAttemptTime.load(), Module::kUnsetAttempt);
}

TEST_F(Module2Test, WithTheApproachByteItTurnsWithoutALinkAndMovesAlongItsMotionWithOne) {
    entry_.approachByte = 1;
    Entity::SetStateFlagE(closers_[0], true);  // held in its stance, the turn keeps running
    Activate(0);
    ASSERT_TRUE(modules_[0]->IsIn(&Module::kMoveState));
    EXPECT_EQ(closers_[0]->activityMode, Module::kActivityMode);
    auto* turn = static_cast<Task5E3E*>(ModuleSteps::CurrentTaskOfType(closers_[0], Task5E3EParams::kTypeId));
    ASSERT_NE(turn, nullptr) << "no link: a turn";
    EXPECT_EQ(turn->params.mode, Task5E3EParams::kTurnToPoint);
    EXPECT_FLOAT_EQ(turn->params.point.z, 3.0f) << "toward the target point, in its own frame";
    EXPECT_TRUE(Tick(0));
    EXPECT_TRUE(modules_[0]->IsIn(&Module::kMoveState)) << "the turn runs";
    Entity::SetStateFlagE(closers_[0], false);
    TaskNode::Complete(turn);
    EXPECT_TRUE(Tick(0));
    EXPECT_TRUE(modules_[0]->IsIn(&Module::kActionState)) << "the turn is over";

    // With a link: a move to where the probe along its forward axis ends (no navigation area:
    // its probe transform), facing the target point.
    TimingScope::Reset();
    NavRayQueries::Reset();
    closers_[0]->linkedEntity = target_->GetHandle();
    closers_[0]->movementMode = 3;
    // A motion of exactly the limit still counts as moving, so the probe goes along x. Nine tenths
    // of it, used for the next entry, falls back on the forward axis, z.
    closers_[0]->motion = Vec4{Module::kSmallMotion, 0.0f, 0.0f, 0.0f};
    modules_[0]->EnterMoveState();
    StateRunner::Sync(&modules_[0]->runner);
    auto* move =
        static_cast<MoveToTask*>(ModuleSteps::CurrentTaskOfType(closers_[0], MoveToTaskParams::kTypeId));
    ASSERT_NE(move, nullptr);
    EXPECT_NE(move->params.type, MoveToTaskParams::kTypeId) << "the module's own parameter type";
    EXPECT_FLOAT_EQ(NavRayQueries::Last().ray.x, Module::kProbeLength) << "along a motion at the small limit";
    closers_[0]->motion = Vec4{Module::kSmallMotion * 0.9f, 0.0f, 0.0f, 0.0f};
    modules_[0]->EnterMoveState();
    StateRunner::Sync(&modules_[0]->runner);
    EXPECT_FLOAT_EQ(NavRayQueries::Last().ray.z, Module::kProbeLength) << "below it, along its forward axis";
    move = static_cast<MoveToTask*>(ModuleSteps::CurrentTaskOfType(closers_[0], MoveToTaskParams::kTypeId));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.settings.moveMode, 3);
    EXPECT_EQ(move->params.hasFacingPoint, 1);
    EXPECT_FLOAT_EQ(move->params.facingPoint.z, 3.0f);
    EXPECT_EQ(TimingScope::Get(Module::kName).runs, 2u) << "each probe is timed";

    // Far from its destination the move keeps turning to the target point; near it, no more.
    closers_[0]->transform.position = Vec4{0.0f, 0.0f, -10.0f, 1.0f};
    // The closer is at z = -10 and its target point at z = 3, so the direction is 3 - (-10) = 13:
    // the plain difference, not brought to unit length.
    EXPECT_TRUE(Tick(0));
    EXPECT_EQ(move->params.settings.hasDirection, 1);
    EXPECT_FLOAT_EQ(move->params.settings.direction.z, 13.0f);
    move->params.settings.hasDirection = 0;
    closers_[0]->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(Tick(0));
    EXPECT_EQ(move->params.settings.hasDirection, 0);
    TaskNode::Complete(move);
    EXPECT_TRUE(Tick(0));
    EXPECT_TRUE(modules_[0]->IsIn(&Module::kActionState));
}

TEST_F(Module2Test, TheActionStateAimsTheComponentAndEndsOnceTheActionStarts) {
    // The character's own target point and the record's position differ in x, 5 against 0, so the
    // checks can tell which one the module holds: the first at activation, the second after an
    // Update with the target close.
    closers_[0]->targetPoint = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    Activate(0);
    EXPECT_FLOAT_EQ(modules_[0]->targetPoint.x, 5.0f) << "the character's target point at activation";
    EXPECT_TRUE(modules_[0]->Update(closers_[0]));
    EXPECT_FLOAT_EQ(modules_[0]->targetPoint.x, record_.position.x) << "close: the local target point";
    closers_[0]->targetPoint = Vec4{0.0f, 0.0f, 3.0f, 1.0f};
    Activate(0);
    ASSERT_TRUE(modules_[0]->IsIn(&Module::kActionState)) << "without the approach byte";
    EXPECT_EQ(actions_[0]->aimHanded, 1);
    EXPECT_FLOAT_EQ(actions_[0]->aimDirection.z, 1.0f) << "toward the target point";
    EXPECT_TRUE(Tick(0));
    record_.seen = false;
    EXPECT_TRUE(Tick(0)) << "in the action state the record need not be active";
    actions_[0]->StartAction(0x77);
    EXPECT_FALSE(Tick(0)) << "the aim is used up";

    // Outside the action state the record must be active; and never without one.
    entry_.approachByte = 1;
    // The approach byte puts the module in the move state, where the unseen record ends it,
    // although the action state tolerated the same record. Update is called without a tick, so no
    // state logic takes part in the answer.
    Activate(0);
    EXPECT_FALSE(modules_[0]->Update(closers_[0]));
    record_.seen = true;
    EXPECT_TRUE(modules_[0]->Update(closers_[0]));
    modules_[0]->OnSwitchRequest(closers_[0], "other", Module::kName);
    EXPECT_FALSE(modules_[0]->Update(closers_[0]));
    Activate(0);
    static_cast<TargetKnowledge*>(closers_[0]->knowledge)->primary = nullptr;
    EXPECT_FALSE(modules_[0]->Update(closers_[0]));
    static_cast<TargetKnowledge*>(closers_[0]->knowledge)->primary = &record_;

    // Without an action component there is nothing to aim: the action state ends at once.
    ComponentTable::Set(closers_[0]->componentTable, 22, nullptr);  // frees the component
    actions_[0] = nullptr;
    entry_.approachByte = 0;
    Activate(0);
    ASSERT_TRUE(modules_[0]->IsIn(&Module::kActionState));
    EXPECT_FALSE(Tick(0));
}

TEST_F(Module2Test, ARecord300SecondsOldIsAimedAtWhereItWasAFresherOneIsLed) {
    entry_.projectileSpeed = 10.0f;
    record_.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    record_.motion = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    // With the clock at 1000 s the stamp below is 700 s, an age of exactly 300 s: the motion is
    // ignored and the aim is the recorded position. One tick younger, the record is led.
    time_.now = Seconds(1000);
    Vec4 aim;
    record_.stamp = time_.now - Seconds(Module::kOldRecordSeconds);
    modules_[0]->PredictAimPoint(&aim, &record_);
    EXPECT_FLOAT_EQ(aim.x, 10.0f);
    EXPECT_FLOAT_EQ(aim.z, 0.0f) << "not led";

    record_.stamp += 1;
    modules_[0]->PredictAimPoint(&aim, &record_);
    // The expected point comes from the same solver, fed with the motion divided by the velocity
    // divisor and a shooter at the origin. The target moves along +z, so the led point must have a
    // positive z.
    const Vec4 led = SolveIntercept(record_.position, record_.motion * (1.0f / Module::kVelocityDivisor),
                                    Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 1, 10.0f);
    EXPECT_FLOAT_EQ(aim.z, led.z);
    EXPECT_GT(aim.z, 0.0f);
}

// The module's owner, closer 0, itself stands on the tested line at z = 0, yet the first check
// finds the line free, so the owner must be left out of the search. The later steps move or change
// one character at a time.
TEST_F(Module2Test, OnlyAFriendlyUnblockedCharacterNearTheLineBlocksIt) {
    // The origin vector raises the start to the ground line from z = -2 to z = 20; the target
    // stands on it at z = 3, the other closer far aside.
    const Vec4 start = Vec4{0.0f, 0.0f, -2.0f, 1.0f} - Module::kOriginVector;
    const Vec4 end{0.0f, 0.0f, 20.0f, 1.0f};
    closers_[1]->transform.position = Vec4{30.0f, 0.0f, 0.0f, 1.0f};
    target_->team = 2;
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, true);
    EXPECT_FALSE(modules_[0]->IsSegmentBlocked(start, end, 0)) << "a hostile character does not block";
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, false);
    EXPECT_TRUE(modules_[0]->IsSegmentBlocked(start, end, 0));
    target_->transform.position.x = Module::kRadiusVector.x + 0.01f;
    EXPECT_FALSE(modules_[0]->IsSegmentBlocked(start, end, 0)) << "beside the line";
    target_->transform.position.x = Module::kRadiusVector.x - 0.01f;
    EXPECT_TRUE(modules_[0]->IsSegmentBlocked(start, end, 0));
    target_->transform.position = Vec4{0.0f, 0.0f, 25.0f, 1.0f};
    EXPECT_FALSE(modules_[0]->IsSegmentBlocked(start, end, 0)) << "beyond the end";

    // The origin moves toward the end by the radius: just behind a far start stands no one.
    const Vec4 farStart = Vec4{0.0f, 0.0f, -30.0f, 1.0f} - Module::kOriginVector;
    // The target is 0.3 m behind the start, which would be near enough to block without the shift.
    // After it the distance is the radius plus 0.3 m, and the target no longer counts.
    target_->transform.position = Vec4{0.0f, 0.0f, -30.3f, 1.0f};
    EXPECT_FALSE(modules_[0]->IsSegmentBlocked(farStart, end, 0));
    target_->transform.position = Vec4{0.0f, 0.0f, 25.0f, 1.0f};

    // A blocked character is not in the way.
    closers_[1]->transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    EXPECT_TRUE(modules_[0]->IsSegmentBlocked(start, end, 0));
    closers_[1]->blocked = true;
    EXPECT_FALSE(modules_[0]->IsSegmentBlocked(start, end, 0));

    // A segment shorter than the small limit measures from its (moved) origin: start, not raised
    // (aim scale 0 for extra 7).
    closers_[1]->blocked = false;
    closers_[1]->transform.position = Vec4{0.0f, 0.0f, 0.3f, 1.0f};
    const Vec4 point{0.0f, 0.0f, 0.0f, 1.0f};
    // A segment of no length gives no direction to project on, so plain distance decides: 0.3 m
    // away blocks, 0.6 m does not.
    EXPECT_TRUE(modules_[0]->IsSegmentBlocked(point, point, 7));
    closers_[1]->transform.position = Vec4{0.0f, 0.0f, 0.6f, 1.0f};
    EXPECT_FALSE(modules_[0]->IsSegmentBlocked(point, point, 7));
}

TEST_F(Module2Test, ForACharacterOfAnotherClassItActivatesNothingAndKeepsTheRetryTime) {
    Character plain;
    plain.clock = &time_;
    uint64_t value = 0;
    EXPECT_FALSE(modules_[0]->CanActivate(&plain, &value));
    // With the plain character as owner the type check is met in each entry point. Activate must
    // turn back before writing the never stamp: End sets no retry time for such a character, so
    // the stamp would stay and hold the other modules back too.
    modules_[0]->owner = &plain;
    modules_[0]->Activate(&plain, 0, 0);
    EXPECT_EQ(Module::nextAttemptTime.load(), Module::kUnsetAttempt);
    EXPECT_FALSE(modules_[0]->Update(&plain));
    modules_[0]->End(&plain);
    EXPECT_EQ(Module::nextAttemptTime.load(), Module::kUnsetAttempt);
    EXPECT_FALSE(modules_[0]->IsSegmentBlocked(Vec4{}, Vec4{0.0f, 0.0f, 5.0f, 1.0f}, 0));
    modules_[0]->owner = closers_[0];
}

}  // namespace
