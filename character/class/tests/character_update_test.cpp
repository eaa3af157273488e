/*
 * Drives Character::Update and the steps it runs, mostly one behaviour per test. A test sets
 * fields or overrides of a character, moves the shared clock, calls Update and reads the stamps,
 * flags and counters it left. At the minimal update level a few steps still run, such as the
 * lookup latch, the controller hold and the keyed value, while a full update adds others, such as
 * the link stamps. Much of the surrounding state is global, including area volumes, the player and
 * the message queue, so tests reset what they share and detach local objects from the longer-lived
 * character.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/class/character_debug_variables.h"
#include "character/class/item_records.h"
#include "character/core/interactive_entity.h"
#include "engine/actors/carrier_seating.h"
#include "engine/actors/sight_world.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/platform/session.h"
#include "engine/render/camera.h"
#include "engine/script/script_id_values.h"
#include "engine/spatial/area_volume.h"
#include "engine/spatial/point_query_service.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity_index_table.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/event_tracker.h"
#include "options/spring_damper.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

// A GameTime keeps whole units in its upper 32 bits and the fraction below, so adding 1 to a time
// is the smallest step there is, far less than a unit. The boundary tests rely on that.
constexpr GameTime Units(int64_t units) {
    return GameTime{units} << 32;
}

constexpr uint64_t kHeldControllerType = 0x8871e1d46b886b68;
constexpr int32_t kHeldSlot = 5;

class UpdateCharacter : public Character {
public:
    // Answers with the flag the test set and logs what was asked. The method is const, which is
    // why the log is mutable.
    bool CanUseControllerSlot(int32_t slot, const ControllerRequest& request) const override {
        requests.push_back({slot, request.type});
        return accepts;
    }
    void OnTimedModeChanged(float value) override { timedModeChanges.push_back(value); }
    Vec4* GetProbePosition(Vec4* out) const override {
        *out = probe;
        return out;
    }

    struct Request {
        int32_t slot;
        uint64_t type;
    };
    mutable std::vector<Request> requests;
    bool accepts = true;
    std::vector<float> timedModeChanges;
    // Far from the volumes the tests add, which end at x 30 and z 10, so a character joins no area
    // until a test moves its probe.
    Vec4 probe{100.0f, 0.0f, 100.0f, 1.0f};
};

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These services are global and outlive a test, so they are emptied both before and after
        // it.
        AreaVolumes::Reset();
        InteractionPoints::Reset();
        PointQueryService::Reset();
        // A start of 1000 units leaves room to place stamps in the past, such as a hold begun 20
        // units ago.
        clock_.now = Units(1000);
        c_.clock = &clock_;
    }
    void TearDown() override {
        PointQueryService::Reset();
        AreaVolumes::Reset();
        InteractionPoints::Reset();
    }

    ScopedAssertThrow assertThrow_;
    // Declared before the character, which holds a pointer to it, so that the clock is destroyed
    // after the character.
    EntityClock clock_{};
    UpdateCharacter c_;
};

// The life ends once, at the first update after the points ran out; a character without a
// maximum has no life to end.
TEST_F(UpdateTest, ACharacterWhosePointsRanOutEndsItsLifeOnceAtItsNextUpdate) {
    class Ending : public Character {
    public:
        void OnLifecycleEvent() override {
            ++ends;
            Character::OnLifecycleEvent();
        }
        int32_t ends = 0;
    };
    // Two updates follow in each row, so an end that repeated itself would count 2. The last row
    // has 0 of 0 points: without a maximum, having no points left does not end the life.
    const struct { int32_t points, maxPoints, ends; } cases[] = {{1, 100, 0}, {0, 100, 1}, {0, 0, 0}};
    for (const auto& k : cases) {
        Ending c;
        c.clock = &clock_;
        c.vitals.points = k.points;
        c.vitals.maxPoints = k.maxPoints;
        c.Update();
        c.Update();
        EXPECT_EQ(c.ends, k.ends) << k.points << "/" << k.maxPoints;
        EXPECT_EQ(c.lifecycleEventTime, k.ends != 0 ? clock_.now : kNeverTime);
    }
}

TEST_F(UpdateTest, TheLookupLatchSetsPast450UnitsAndClearsPast225) {
    // The stamp is 1000, so at 1450 exactly 450 units have passed and the comparison is strict;
    // one tick more sets the latch. Clearing works from the other stamp with a lower limit, 225
    // units, again strictly.
    c_.slotStamps[0] = Units(1000);
    clock_.now = Units(1450);
    Character::UpdatePlayerLookupLatch(&c_);
    EXPECT_EQ(c_.awarenessFlags & Character::kPlayerLookupLatch, 0) << "exactly 450 units: stays clear";
    clock_.now += 1;
    Character::UpdatePlayerLookupLatch(&c_);
    EXPECT_NE(c_.awarenessFlags & Character::kPlayerLookupLatch, 0);

    c_.playerLookupStamp = Units(1000);
    clock_.now = Units(1225);
    Character::UpdatePlayerLookupLatch(&c_);
    EXPECT_NE(c_.awarenessFlags & Character::kPlayerLookupLatch, 0) << "exactly 225 units: stays set";
    clock_.now += 1;
    Character::UpdatePlayerLookupLatch(&c_);
    EXPECT_EQ(c_.awarenessFlags & Character::kPlayerLookupLatch, 0);
}

TEST_F(UpdateTest, AControllerHoldRequestsSlotFiveOnceThenTheSlotIsReset) {
    // One frame of hold makes one request. The first update puts the held type into both banks and
    // brings the count to 0, and the next update finds no hold left and returns both banks to the
    // default type.
    c_.controllerHoldFrames = 1;
    c_.Update();
    ASSERT_EQ(c_.requests.size(), 1u);
    EXPECT_EQ(c_.requests[0].slot, kHeldSlot);
    EXPECT_EQ(c_.requests[0].type, kHeldControllerType);
    EXPECT_EQ(c_.controllerSlots->bankA[kHeldSlot].type, kHeldControllerType);
    EXPECT_EQ(c_.controllerSlots->bankB[kHeldSlot].type, kHeldControllerType);
    EXPECT_EQ(c_.controllerHoldFrames, 0);

    c_.Update();
    EXPECT_EQ(c_.requests.size(), 1u);
    EXPECT_EQ(c_.controllerSlots->bankA[kHeldSlot].type, kDefaultControllerType);
    EXPECT_EQ(c_.controllerSlots->bankB[kHeldSlot].type, kDefaultControllerType);
}

TEST_F(UpdateTest, ARefusedHoldStillCountsDown) {
    // The character refuses the slot, so the held type stays out of the bank, but the count still
    // goes from 2 to 1; a refusal can't make a hold last longer.
    c_.accepts = false;
    c_.controllerHoldFrames = 2;
    c_.Update();
    EXPECT_EQ(c_.controllerHoldFrames, 1);
    EXPECT_NE(c_.controllerSlots->bankA[kHeldSlot].type, kHeldControllerType);
}

TEST_F(UpdateTest, AtTheMinimalUpdateLevelOnlyTheAlwaysRunStepsRun) {
    // With a stamp of 0 and a clock at 1000 units, more than 450 units have passed, so the latch
    // step has something to do even at the minimal level.
    c_.slotStamps[0] = Units(0);
    c_.controllerHoldFrames = 3;
    c_.updateLevel = WorldEntity::kUpdateLevelMinimal;
    c_.Update();
    EXPECT_NE(c_.awarenessFlags & Character::kPlayerLookupLatch, 0);
    EXPECT_EQ(c_.controllerHoldFrames, 2);
    EXPECT_EQ(c_.linkClearStamp, kNeverTime);
    EXPECT_EQ(c_.normalStateStamp, kNeverTime);

    c_.updateLevel = 0;
    c_.Update();
    EXPECT_EQ(c_.linkClearStamp, clock_.now);
    EXPECT_EQ(c_.normalStateStamp, clock_.now);
    EXPECT_EQ(c_.primaryRecordLostStamp, clock_.now) << "no primary record";
}

TEST_F(UpdateTest, ATimedModeEndsOnlyOnceItsEndHasPassed) {
    c_.modeFlags |= Character::kTimedMode;
    // An end equal to now has not passed yet, so the mode runs on and its mark is set. One tick
    // later it ends, the end goes back to kNeverTime and the hook is told 0.
    c_.timedModeEnd = clock_.now;
    c_.Update();
    EXPECT_NE(c_.modeFlags & Character::kTimedMode, 0) << "the end equal to now";
    EXPECT_NE(c_.markFlags & Character::kTimedModeMark, 0);

    clock_.now += 1;
    c_.Update();
    EXPECT_EQ(c_.modeFlags & Character::kTimedMode, 0);
    EXPECT_EQ(c_.timedModeEnd, kNeverTime);
    EXPECT_EQ(c_.timedModeChanges, std::vector<float>{0.0f});
}

TEST_F(UpdateTest, ATimedControlHoldEndsOnceItsWholeDurationHasPassed) {
    struct Case {
        GameTime duration;
        GameTime elapsed;
        bool ends;
    };
    // These durations are raw ticks, not units. Unlike the timed mode, this hold ends on the tick
    // where the elapsed time equals the duration: 100 of 100 ends it and 99 does not. A duration
    // of 0 has no limit, so 1000 ticks leave it in place.
    for (const Case& k : {Case{100, 99, false}, Case{100, 100, true}, Case{100, 101, true}, Case{1, 1, true},
                          Case{0, 1000, false}}) {
        SCOPED_TRACE(k.elapsed);
        c_.holdFlags = Character::kTimedControlHold;
        c_.holdCounter = 3;
        c_.controlRecord.duration = k.duration;
        c_.controlRecord.start = clock_.now - k.elapsed;
        c_.Update();
        EXPECT_EQ((c_.holdFlags & Character::kTimedControlHold) == 0, k.ends);
        EXPECT_EQ(c_.holdCounter == 0, k.ends);
    }
}

TEST_F(UpdateTest, ANeverEndingTimedModeEndsWithoutItsModuleHold) {
    c_.modeFlags |= Character::kTimedMode;
    c_.holdFlags |= Character::kModuleHold;  // no module 0, so nothing holds it
    // The clock doesn't reach the far-future end here, so a different rule has to end this mode:
    // the hold counts only together with a requested module 0.
    c_.timedModeEnd = kFarFuture;
    Character::ExpireTimedMode(&c_);
    EXPECT_EQ(c_.modeFlags & Character::kTimedMode, 0);
}

// A never-ending timed mode lasts while module 0 is asked for (either request bit) and the
// module hold is on.
TEST_F(UpdateTest, ANeverEndingTimedModeLastsWhileModuleZeroIsRequestedUnderTheHold) {
    const struct {
        const char* what;
        uint8_t requests;
        bool hold, lasts;
    } cases[] = {
        {"request A", BehaviourModule::kRequestA, true, true},
        {"request B", BehaviourModule::kRequestB, true, true},
        {"no request", 0, true, false},
        {"request A without the hold", BehaviourModule::kRequestA, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        UpdateCharacter c;
        c.clock = &clock_;
        c.behaviourModules = new BehaviourModuleTable;  // the character owns it
        auto* module0 = new BehaviourModule;
        BehaviourModuleTable::SetModule(c.behaviourModules, &c, 0, module0);
        module0->flags = k.requests;
        c.modeFlags |= Character::kTimedMode;
        if (k.hold) c.holdFlags |= Character::kModuleHold;
        c.timedModeEnd = kFarFuture;
        Character::ExpireTimedMode(&c);
        EXPECT_EQ((c.modeFlags & Character::kTimedMode) != 0, k.lasts);
    }
}

// The developer's selection draws a selected character, and only one whose handle resolves.
TEST_F(UpdateTest, ASelectedCharacterIsToldOnlyWhileItsHandleResolves) {
    struct Selectable : UpdateCharacter {
        void OnDebugSelected() override { ++told; }
        int32_t told = 0;
    };
    const struct {
        const char* what;
        bool selected, live;
        int32_t told;
    } cases[] = {{"selected", true, true, 1}, {"not selected", false, true, 0}, {"gone", true, false, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The selection is global and keyed by script id, so it is emptied before a row; otherwise
        // the id chosen in the first row would still be selected in the second.
        DebugContext::ClearSelection(GetDebugContext());
        Selectable c;
        c.clock = &clock_;
        c.scriptId = 0x5e1ec7;
        if (k.selected) {
            ASSERT_TRUE(DebugContext::AddToSelection(GetDebugContext(), c.scriptId));
        }
        // Releasing the slot makes the handle stop resolving while the object itself and its
        // selection remain, which separates the two conditions.
        if (!k.live) HandleSlot::Release(c.handleSlot);
        c.Update();
        EXPECT_EQ(c.told, k.told);
    }
    DebugContext::ClearSelection(GetDebugContext());
}

TEST_F(UpdateTest, APointQueryAnswerArrivesAFrameLaterAndNotForAGoneCharacter) {
    ASSERT_TRUE(AreaVolumes::Add(7, {-1.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 2.0f, 2.0f, 0.0f}));
    c_.queryFlags |= Character::kPointQueryEnabled;
    c_.Update();
    EXPECT_EQ(c_.pointQueryResult.answered, 0) << "nothing before the delivery";
    // Cleared so that the touch seen below must come from the delivery and not from the update.
    c_.touched.store(0);
    EXPECT_EQ(PointQueryService::Deliver(), 1);
    EXPECT_EQ(c_.pointQueryResult.answered, 1);
    EXPECT_EQ(c_.touched.load(), 1) << "the delivery marks the character touched";
    EXPECT_EQ(c_.pointQueryResult.areaId, 7u) << "the point ahead of the character lies in the volume";

    auto* gone = new UpdateCharacter;
    gone->clock = &clock_;
    gone->queryFlags |= Character::kPointQueryEnabled;
    gone->Update();
    // The query outlives the character that posted it. Deliver still counts it as answered but
    // must write nothing, as the character's memory has been freed.
    delete gone;
    EXPECT_EQ(PointQueryService::Deliver(), 1) << "answered, and dropped without a write";
}

// Area volumes A and B; the probe and the interaction point move between them.
TEST_F(UpdateTest, AreaMembershipIsTheUnionOfTheProbeAndInteractionAreas) {
    const AreaVolumeRef a{1};
    const AreaVolumeRef b{2};
    ASSERT_TRUE(AreaVolumes::Add(1, {0.0f, -1.0f, 0.0f, 0.0f}, {10.0f, 1.0f, 10.0f, 0.0f}));
    ASSERT_TRUE(AreaVolumes::Add(2, {20.0f, -1.0f, 0.0f, 0.0f}, {30.0f, 1.0f, 10.0f, 0.0f}));
    const Vec4 inA{5.0f, 0.0f, 5.0f, 1.0f};
    const Vec4 inB{25.0f, 0.0f, 5.0f, 1.0f};
    const Vec4 outside{100.0f, 0.0f, 100.0f, 1.0f};
    // Points 3 and 4 stand in A and B, so a step can put the character in an area without its
    // probe.
    InteractionPoints::Place(3, inA);
    InteractionPoints::Place(4, inB);
    const struct {
        const char* name;
        Vec4 probe;
        uint16_t point;  // kNoPoint: no interaction record
        int32_t inA;
        int32_t inB;
    } steps[] = {
        {"probe enters A with no interaction area", inA, InteractionRecord::kNoPoint, 1, 0},
        {"probe moves to B with no interaction area", inB, InteractionRecord::kNoPoint, 0, 1},
        {"interaction point joins in B: one membership", inB, 4, 0, 1},
        {"probe back to A while the point stays in B", inA, 4, 1, 1},
        {"point moves to A beside the probe", inA, 3, 1, 0},
        {"probe leaves while the point keeps A", outside, 3, 1, 0},
        {"everything gone", outside, InteractionRecord::kNoPoint, 0, 0},
    };
    for (const auto& step : steps) {
        // The character belongs to an area while either the probe or the interaction point lies in
        // it. A step where one takes over from the other must not count as leaving and entering.
        c_.probe = step.probe;
        c_.interaction.pointId = step.point;
        c_.Update();
        EXPECT_EQ(AreaVolumes::MemberCount(a), step.inA) << step.name;
        EXPECT_EQ(AreaVolumes::MemberCount(b), step.inB) << step.name;
    }
    // A is entered in the first step and again when the probe returns, so twice. B is entered
    // once, because the point already stands there when the probe leaves it.
    EXPECT_EQ(AreaVolumes::EnterCount(a), 2);
    EXPECT_EQ(AreaVolumes::EnterCount(b), 1);
}

TEST_F(UpdateTest, AnActionGatedProbeStandsInNoArea) {
    struct Gated : UpdateCharacter {
        bool ActionGate() const override { return true; }
    } gated;
    gated.clock = &clock_;
    ASSERT_TRUE(AreaVolumes::Add(1, {0.0f, -1.0f, 0.0f, 0.0f}, {10.0f, 1.0f, 10.0f, 0.0f}));
    // The gate overrides geometry: the probe is in the middle of the volume, at 5 of 10, and still
    // gives no membership.
    gated.probe = {5.0f, 0.0f, 5.0f, 1.0f};
    gated.Update();
    EXPECT_EQ(AreaVolumes::MemberCount(AreaVolumeRef{1}), 0);
}

TEST_F(UpdateTest, TheEntityTickRunsTheUpdateAndTheFrameStepsOnce) {
    c_.stepCountdown = 5;
    c_.FrameUpdate();
    EXPECT_EQ(c_.updateCount, 1u);
    EXPECT_EQ(c_.stepCountdown, 4) << "the physics step ran";
    EXPECT_EQ(c_.idleStamp, clock_.now) << "the post-world step ran on a standing character";
}

TEST_F(UpdateTest, TheUpdateRecordsTheTrail) {
    // The first update records the origin and the second the new place 3 away, so the trail holds
    // two points and index 1 is the newer.
    c_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    c_.Update();
    c_.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    c_.Update();
    EXPECT_EQ(c_.navAgent.extra.trailCount, 2);
    EXPECT_EQ(c_.navAgent.extra.storage[1].x, 3.0f);
}

TEST_F(UpdateTest, TheModuleValueFollowsItsTargetInTheActiveModuleOrElseTheCharacter) {
    // The step takes the frame's elapsed seconds, so a quarter second here must match the 0.25
    // passed to the spring function below. From 0 the value moves toward 1, and the velocity is
    // kept for the next frame.
    clock_.elapsed = SecondsToTime(0.25);
    c_.moduleValueTarget = 1.0f;
    c_.Update();
    float velocity = 0.0f;
    const float zero = 0.0f;
    const float one = 1.0f;
    const float expected = SpringDamperStep(&velocity, &zero, &one, 0.25f, 4.0f);
    EXPECT_GT(expected, 0.0f);
    EXPECT_FLOAT_EQ(c_.moduleValueSmoothed, expected);
    EXPECT_FLOAT_EQ(c_.moduleValueVelocity, velocity);

    BehaviourModule module("smoothing");
    module.value = 0.5f;
    c_.activeModule = &module;
    // Both calculations have to start from rest, so the speed left by the update above is removed.
    c_.moduleValueVelocity = 0.0f;
    velocity = 0.0f;
    const float half = 0.5f;
    const float moved = Character::SmoothModuleValue(&c_, 1.0f);
    EXPECT_FLOAT_EQ(moved, SpringDamperStep(&velocity, &half, &one, 0.25f, 4.0f));
    EXPECT_EQ(module.value, moved) << "written back to the module";
    EXPECT_FLOAT_EQ(c_.moduleValueSmoothed, expected) << "the character's own value rests meanwhile";
    // The module is local and is destroyed before the character.
    c_.activeModule = nullptr;
}

TEST_F(UpdateTest, TheReferenceStampIsTakenOnceWhenTheTestHoldsAndTheLatchSignIsClear) {
    struct Referenced : UpdateCharacter {
        bool PassesReferenceTest() const override { return passes; }
        bool passes = false;
    } r;
    r.clock = &clock_;
    Character::UpdateReferenceStamp(&r);
    EXPECT_EQ(r.referenceStamp, kNeverTime) << "the test fails";
    r.passes = true;
    r.latchFlags |= Character::kLatchSignBit;
    Character::UpdateReferenceStamp(&r);
    EXPECT_EQ(r.referenceStamp, kNeverTime) << "the latch's sign bit holds it back";
    r.latchFlags = 0;
    r.Update();
    EXPECT_EQ(r.referenceStamp, clock_.now);
    const GameTime first = clock_.now;
    clock_.now += Units(5);
    r.Update();
    EXPECT_EQ(r.referenceStamp, first) << "taken once";
}

TEST_F(UpdateTest, TheReferenceTransformFollowsTheProbeAndKeepsItsPreviousValue) {
    // Two updates are needed: the second moves the value of the first into the previous transform
    // before it writes the new one, so x goes from 1 to 4 with 1 kept.
    c_.probe = {1.0f, 2.0f, 3.0f, 1.0f};
    c_.Update();
    c_.probe = {4.0f, 5.0f, 6.0f, 1.0f};
    c_.Update();
    EXPECT_EQ(c_.referenceTransform.position.x, 4.0f);
    EXPECT_EQ(c_.previousReferenceTransform.position.x, 1.0f);
    EXPECT_EQ(c_.focusReferenceDistance, FLT_MAX) << "no tracked subject: the focus is cleared";
    EXPECT_EQ(c_.focusReferenceFlags & Character::kFocusReferenceSet, 0);
}

// A knowledge container whose primary entry the test names.
class FocusKnowledge : public ActorKnowledge {
public:
    FocusKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

TEST_F(UpdateTest, TheFocusIsTheTrackedSubjectsProbeForACharacterElseTheRecordsPosition) {
    UpdateCharacter subjectCharacter;
    subjectCharacter.probe = Vec4{0.0f, 0.0f, 7.0f, 1.0f};
    WorldEntity subjectThing;
    struct Case {
        const char* name;
        WorldEntity* subject;
        Vec4 point;
        bool fromProbe;
    };
    const Case cases[] = {
        {"a character is focused at its probe", &subjectCharacter, Vec4{0.0f, 0.0f, 7.0f, 1.0f}, true},
        {"anything else at the record's position", &subjectThing, Vec4{3.0f, 0.0f, 4.0f, 1.0f}, false},
    };
    auto* knowledge = new FocusKnowledge;
    c_.knowledge = knowledge;
    // Standing at the origin makes the direction equal the point itself and the distances easy to
    // check: 7 to the probe at z 7, and 5 to the record's position at (3, 0, 4).
    c_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KnowledgeEntry entry;
        entry.Owner = c_.GetHandle();
        entry.Perception.subjectHandle = k.subject->GetHandle();
        entry.Perception.lastPosition.transform.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
        knowledge->primary = &entry;
        c_.Update();
        EXPECT_EQ(c_.focusReferencePoint.x, k.point.x);
        EXPECT_EQ(c_.focusReferencePoint.z, k.point.z);
        EXPECT_FLOAT_EQ(c_.focusReferenceDistance, k.fromProbe ? 7.0f : 5.0f);
        EXPECT_EQ(c_.focusReferenceDirection.z, k.point.z) << "from the character to the point";
        EXPECT_NE(c_.focusReferenceFlags & Character::kFocusReferenceSet, 0);
        EXPECT_EQ((c_.focusReferenceFlags & Character::kFocusReferenceFromProbe) != 0, k.fromProbe);
        // The entry ends with this pass of the loop, so the knowledge must not point at it any
        // longer.
        knowledge->primary = nullptr;
    }
    c_.Update();
    EXPECT_EQ(c_.focusReferenceDistance, FLT_MAX) << "the subject gone, the focus is cleared";
    EXPECT_EQ(c_.focusReferenceFlags & (Character::kFocusReferenceSet | Character::kFocusReferenceFromProbe),
              0);
}

TEST_F(UpdateTest, ARegisteredCharacterStepsItsIndexOnlyInFullUpdates) {
    EntityIndexTable::Reset();
    // Acquire ties the index to the character's handle. The minimal update must not step it, which
    // is why the count is still 0 before the full one.
    c_.registeredIndex = EntityIndexTable::Acquire(c_.GetHandle());
    c_.updateLevel = WorldEntity::kUpdateLevelMinimal;
    c_.Update();
    EXPECT_EQ(EntityIndexTable::StepCount(), 0u);
    c_.updateLevel = 0;
    c_.Update();
    EXPECT_EQ(EntityIndexTable::LastStep(c_.registeredIndex), clock_.now);
    EXPECT_EQ(EntityIndexTable::StepCount(), 1u);
    EntityIndexTable::Release(c_.registeredIndex);
    c_.registeredIndex = EntityIndexTable::kNoIndex;
    EntityIndexTable::Reset();
}

TEST_F(UpdateTest, ACharacterThatWantsTheDefaultRequestGetsItOnlyForAnEmptyHolderOrAGoneFollowTarget) {
    struct Wanting : UpdateCharacter {
        bool WantsDefaultRequest() const override { return true; }
    } w;
    w.clock = &clock_;
    w.requestSlot = CreateRequestHolder<ActionRequestHolder>(w.GetHandle());
    ASSERT_NE(w.requestSlot, nullptr);
    w.Update();
    ASSERT_NE(TypedPayload6a94::Cast(w.requestSlot), nullptr) << "an empty holder";
    EXPECT_EQ(TypedPayload6a94::Cast(w.requestSlot)->key, 0xfc74ef22093d02f8u);

    Character followed;
    TypedPayload3419 follow;
    TypedPayload3419::Construct(&follow, followed.GetHandle(), nullptr,
                                TypedPayload3419::kDefaultDefinitionName, 0, 0);
    // The holder now has a request with a live target, so the default has to keep away; the next
    // step empties the target and the same request gives way.
    RequestHolder::Assign(w.requestSlot, &follow);
    w.Update();
    EXPECT_NE(TypedPayload3419::Cast(w.requestSlot), nullptr) << "a follow request with a live target stays";

    TypedPayload3419::Cast(w.requestSlot)->target = EntityHandle{};
    w.Update();
    EXPECT_NE(TypedPayload6a94::Cast(w.requestSlot), nullptr) << "its target gone, the default replaces it";

    // A kind without a follow target gives the default no reason to replace it, even though this
    // character wants one.
    TypedPayloadFa0d other;
    TypedPayloadFa0d::Construct(&other, 2.0f);
    RequestHolder::Assign(w.requestSlot, &other);
    w.Update();
    EXPECT_NE(TypedPayloadFa0d::Cast(w.requestSlot), nullptr) << "another kind is left alone";

    RequestHolder::Clear(w.requestSlot);
    c_.requestSlot = CreateRequestHolder<ActionRequestHolder>(c_.GetHandle());
    c_.Update();
    EXPECT_TRUE(RequestHolder::IsEmpty(c_.requestSlot)) << "a character that does not want it gets none";
}

TEST_F(UpdateTest, ThePlayerTargetSwitchHasEveryFullUpdateSubmitARecordAboutThePlayer) {
    struct Recording : ActorKnowledge {
        Recording() : ActorKnowledge(0) {}
        void Perceive(const TrackedRecord* record) override {
            kinds.push_back(static_cast<const TrackedRecordB*>(record)->kind);
        }
        std::vector<int32_t> kinds;
    };
    auto* knowledge = new Recording;
    c_.knowledge = knowledge;
    c_.Update();
    EXPECT_TRUE(knowledge->kinds.empty());
    GetCharacterDebugVariables()->playerTargetRecords = 1;
    c_.Update();
    EXPECT_TRUE(knowledge->kinds.empty()) << "without a player there is nothing to place a record at";
    Character player;
    SetPlayerCharacter(&player);
    // Two updates follow with the player set, one full and one minimal. A single record of kind 2
    // at the end shows that just the full one submits.
    c_.Update();
    c_.updateLevel = WorldEntity::kUpdateLevelMinimal;
    c_.Update();
    // The player and the switch are global and the player is a local object, so both are reset
    // before the final check.
    SetPlayerCharacter(nullptr);
    GetCharacterDebugVariables()->playerTargetRecords = 0;
    EXPECT_EQ(knowledge->kinds, std::vector<int32_t>{2});
}

TEST_F(UpdateTest, ATimedControlHoldEndsOnceItsDurationHasPassedAndTellsItsHolder) {
    struct Holder : WorldEntity {
        void HandleMessage(NamedMessage* message) override { told.push_back(message->id); }
        std::vector<uint64_t> told;
    } holder;
    const GameTime start = clock_.now;
    c_.holdFlags |= Character::kTimedControlHold;
    c_.controlRecord.start = start;
    c_.controlRecord.duration = Units(10);
    c_.holdHandle = holder.GetHandle();
    c_.holdCounter = 3;
    c_.aimWord = 7;
    // One tick short of 10 units, the smallest distance there is from the end, so the hold must
    // still stand and the holder hear nothing.
    clock_.now = start + Units(10) - 1;
    c_.Update();
    EXPECT_NE(c_.holdFlags & Character::kTimedControlHold, 0) << "a tick short of its duration";
    EXPECT_TRUE(holder.told.empty());

    // At the end the holder is told once, and the handle, the counter and the aim word are cleared
    // along with the flag.
    clock_.now = start + Units(10);
    c_.Update();
    EXPECT_EQ(c_.holdFlags & Character::kTimedControlHold, 0) << "ends at its duration exactly";
    EXPECT_EQ(holder.told, std::vector<uint64_t>{0x68e3e6639222c0a9});
    EXPECT_FALSE(c_.holdHandle.IsValid());
    EXPECT_EQ(c_.holdCounter, 0);
    EXPECT_EQ(c_.aimWord, 0);

    c_.holdFlags |= Character::kTimedControlHold;
    c_.controlRecord.duration = 0;  // no limit
    // The start is still the old one, so 1010 units have passed since then, far beyond the earlier
    // duration of 10, and the hold stays.
    clock_.now += Units(1000);
    c_.Update();
    EXPECT_NE(c_.holdFlags & Character::kTimedControlHold, 0);
}

TEST_F(UpdateTest, TheStoredValueIsAppliedEveryUpdateAndTheFirstEntryTakesTheDefault) {
    Vec4 slot{};
    c_.storedValueRecord.target = &slot;
    c_.storedValueRecord.stored = {3.0f, 0.0f, 0.0f, 0.0f};
    c_.Update();
    EXPECT_EQ(slot.x, 3.0f);
    // The stored value is still 3, so the change of the slot must come from the selected entry,
    // which puts the default binding value in its place.
    c_.selectedEntry = 1;
    c_.Update();
    EXPECT_EQ(slot.x, GetDefaultBindingValue()->x);
    // The target points at a local, which is gone before the character is.
    c_.storedValueRecord.target = nullptr;
}

TEST_F(UpdateTest, AFullUpdateTellsTheSessionModeRunsItsStepHookAndClearsAPendingPlacement) {
    struct Stepping : UpdateCharacter {
        void OnUpdateStep() override { ++steps; }
        int32_t steps = 0;
    } s;
    s.clock = &clock_;
    const int32_t saved = GetSessionMode();
    // Modes 3 and 4 give a sink of 1; 2 and 5 are the neighbours on either side and give 0.
    const struct {
        int32_t mode;
        uint8_t sink;
    } modes[] = {{2, 0}, {3, 1}, {4, 1}, {5, 0}};
    for (const auto& m : modes) {
        SetSessionMode(m.mode);
        // The flag is raised again in each pass, so the check below sees it cleared by this update
        // and not by an earlier one.
        s.updateFlagsA |= Character::kPlacementPending;
        s.Update();
        EXPECT_EQ(s.sessionModeSink, m.sink) << m.mode;
        EXPECT_EQ(s.updateFlagsA & Character::kPlacementPending, 0);
    }
    SetSessionMode(saved);
    EXPECT_EQ(s.steps, 4);
}

TEST_F(UpdateTest, AValueBoundToTheScriptIdGoesToTheKeyedSinkInEveryUpdate) {
    c_.scriptId = 4711;
    c_.Update();
    EXPECT_EQ(c_.keyedValueSink.taken, 0u) << "nothing bound";
    ScriptIdValues::Bind(4711, 0xfeed);
    // A second id with its own value shows that the lookup goes by the character's id and doesn't
    // take whatever was bound last.
    ScriptIdValues::Bind(4712, 0xbeef);
    c_.updateLevel = WorldEntity::kUpdateLevelMinimal;
    c_.Update();
    // The bindings are global, so they go before the checks, which read the copy that the sink
    // kept.
    ScriptIdValues::Reset();
    EXPECT_EQ(c_.keyedValueSink.taken, 1u) << "one of the always-run steps";
    EXPECT_EQ(c_.keyedValueSink.last.key, 0xfeedu);
    EXPECT_EQ(c_.keyedValueSink.last.mode, 2);
    for (float value : c_.keyedValueSink.last.values) EXPECT_EQ(value, kDefaultControllerDuration);
}

// The update's settings record: rate threshold 2, rate scale 3, low-rate increment 1, latch
// threshold 10.
struct AccumulatorSettings {
    float values[4] = {2.0f, 3.0f, 1.0f, 10.0f};
};

TEST_F(UpdateTest, TheActivityAccumulatorAddsByTheMotionRateClampsAndLatchesOnce) {
    constexpr uint64_t kName = 0xa573ca4922ea75e5;
    AccumulatorSettings settings;
    // The registry is given the address, so changing values[2] in a row takes effect at the next
    // update, and the name must be unregistered while the settings still exist.
    NameRegistry::Register(kName, &settings);
    const struct {
        float start;
        float rate;
        uint8_t motionLatch;
        float lowIncrement;
        float accumulated;
        bool latched;
    } cases[] = {
        {0.0f, 1.9f, 0, 1.0f, 1.0f, false},    // below the threshold: the low increment
        {0.0f, 2.0f, 0, 1.0f, 6.0f, false},    // at the threshold: rate times scale
        {9.0f, 0.0f, 0, 1.0f, 10.0f, false},   // exactly the latch threshold: not above it
        {9.5f, 0.0f, 0, 1.0f, 10.5f, true},    // above it
        {99.0f, 5.0f, 0, 1.0f, 100.0f, true},  // the upper bound
        {0.5f, 0.0f, 0, -1.0f, 0.0f, false},   // never below 0
        {0.0f, 0.0f, 1, 1.0f, 1.0f, true},     // the motion state's own test latches
    };
    // At the threshold of 2 the sum is 2 times 3, or 6, while 1.9 adds just the low increment of
    // 1. From 99 a rate of 5 would reach 114 and is cut to 100; from 0.5 an increment of -1 would
    // reach -0.5 and is raised to 0.
    for (const auto& k : cases) {
        settings.values[2] = k.lowIncrement;
        c_.activityAccumulator = k.start;
        c_.motionState.rate = k.rate;
        c_.motionState.latchRequested = k.motionLatch;
        // The latch survives updates, so it is cleared by hand or one latched row would hide the
        // next row's result.
        c_.latchFlags = 0;
        c_.Update();
        EXPECT_FLOAT_EQ(c_.activityAccumulator, k.accumulated) << k.start << " " << k.rate;
        EXPECT_EQ((c_.latchFlags & Character::kAccumulatorLatched) != 0, k.latched)
            << k.start << " " << k.rate;
    }
    // Once latched it stays, whatever the accumulator does.
    c_.latchFlags = Character::kAccumulatorLatched;
    c_.activityAccumulator = 0.0f;
    c_.motionState = MotionState{};
    c_.Update();
    EXPECT_NE(c_.latchFlags & Character::kAccumulatorLatched, 0);
    NameRegistry::Unregister(kName);
}

TEST_F(UpdateTest, ACoordinatedCharacterTakesTheKeyedRoleWithRoomAndGivesItUpWhenBlocked) {
    constexpr uint64_t kRole = 0xb17838de607d694;
    struct Blockable : UpdateCharacter {
        bool IsActionBlocked() const override { return blocked; }
        bool blocked = false;
    } member, other;
    member.clock = &clock_;
    ActorCoordinator coordinator{};
    ActorCoordinator::SetRoleLimit(&coordinator, kRole, 1);
    member.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(member.coordinatorIndex, 0);

    ActorCoordinator::TakeRole(&coordinator, &other, kRole, 0);
    member.Update();
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator, &member, kRole)) << "the role is full";
    ActorCoordinator::DropRole(&coordinator, &other, kRole);
    member.blocked = true;
    member.Update();
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator, &member, kRole)) << "taken with room, blocked or not";
    // Taking and giving up happen in separate updates: the update that took the role with the
    // member blocked kept it, and the next one finds a blocked holder and drops it.
    member.Update();
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator, &member, kRole)) << "a blocked holder gives it up";
    member.blocked = false;
    // The first of these takes the role again and the second must leave it alone.
    member.Update();
    member.Update();
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator, &member, kRole)) << "a free holder keeps it";
    // The registry is emptied while the local coordinator still exists, so the member no longer
    // finds it through its index; the role it holds there stays as it was.
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    member.Update();
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator, &member, kRole)) << "no coordinator: nothing changes";
}

// A subject that keeps the ids of the messages it is sent.
class ListeningEntity : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override { heard.push_back(message->id); }
    std::vector<uint64_t> heard;
};

TEST_F(UpdateTest, EveryFullUpdateTellsTheSubjectsInSightThatTheyAreKnown) {
    constexpr uint64_t kKnownNotice = 0x99be141b61596a91;
    auto* knowledge = new CharacterKnowledge;
    c_.knowledge = knowledge;
    ListeningEntity seen, unseen;
    KnowledgeEntry entries[2];
    // The unseen subject comes first: the walk goes on past it.
    ListeningEntity* subjects[2] = {&unseen, &seen};
    for (int32_t i = 0; i < 2; ++i) {
        entries[i].Owner = c_.GetHandle();
        entries[i].Perception.subjectHandle = subjects[i]->GetHandle();
        knowledge->AppendEntry(&entries[i]);
    }
    // A sight level above 0 puts the subject in sight; the first entry keeps its default level and
    // gets no notice.
    entries[1].SightLevel = 1;
    c_.Update();
    EXPECT_EQ(seen.heard, std::vector<uint64_t>{kKnownNotice});
    EXPECT_TRUE(unseen.heard.empty());
    entries[0].SightLevel = 2;
    c_.updateLevel = WorldEntity::kUpdateLevelMinimal;
    c_.Update();
    EXPECT_TRUE(unseen.heard.empty()) << "not at the minimal level";
    c_.updateLevel = 0;
    c_.Update();
    EXPECT_EQ(seen.heard.size(), 2u);
    EXPECT_EQ(unseen.heard, std::vector<uint64_t>{kKnownNotice});
    // The entries are locals and the knowledge outlives them, so they are taken out first.
    knowledge->ClearAll();
}

TEST_F(UpdateTest, TheSightPointIsTheNamedPointTheWorldGivesWithTheTimeItWasFound) {
    constexpr uint64_t kSightPoint = 0x48372f989dc9d75a;
    c_.transform.position = Vec4{1.0f, 0.0f, 2.0f, 1.0f};
    c_.Update();
    EXPECT_EQ(c_.sightStamp, kNeverTime) << "the world gives no point";
    ASSERT_TRUE(Entity::SetNamedPoint(&c_, kSightPoint, Vec4{0.0f, 1.5f, 0.0f, 0.0f}));
    c_.Update();
    EXPECT_EQ(c_.sightStamp, clock_.now);
    // The expected position is asked of the world itself, so the test doesn't depend on how a
    // named point is turned into a position.
    Vec4 expected;
    ASSERT_TRUE(Entity::GetNamedPoint(&c_, kSightPoint, &expected));
    EXPECT_EQ(c_.sightPoint.x, expected.x);
    EXPECT_EQ(c_.sightPoint.y, expected.y);
    EXPECT_EQ(c_.sightPoint.z, expected.z);
}

TEST_F(UpdateTest, APendingPlacementPlacesTheCharacterAtItsLiveTargetOnceAndClearsTheFlag) {
    WorldEntity target;
    Transform::SetPosition(&target.transform, Vec4{10.0f, 0.0f, 0.0f, 1.0f});
    // An offset of 2 along z. With the target at x 10 it places the character at (10, 0, 2),
    // unless a point is given, which is then used as it is.
    c_.control.placement.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    const struct {
        bool withTarget;
        bool withPoint;
        Vec4 expected;
    } cases[] = {
        {false, true, Vec4{0.0f, 0.0f, 0.0f, 1.0f}},   // no live target: the flag clears, nothing moves
        {true, false, Vec4{10.0f, 0.0f, 2.0f, 1.0f}},  // the offset in the target's frame
        {true, true, Vec4{-3.0f, 1.0f, 4.0f, 1.0f}},   // the point given wins
    };
    for (const auto& k : cases) {
        Transform::SetPosition(&c_.transform, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        c_.placementTarget = k.withTarget ? target.GetHandle() : EntityHandle{};
        c_.placementPoint = Vec4{-3.0f, 1.0f, 4.0f, 1.0f};
        c_.placementPointSet = k.withPoint ? 1 : 0;
        // The stamp starts at 0, so a row without a live target can show that clearing the flag is
        // not the same as placing: the stamp must stay 0.
        c_.placementStamp = 0;
        c_.updateFlagsA |= Character::kPlacementPending;
        c_.Update();
        EXPECT_EQ(c_.updateFlagsA & Character::kPlacementPending, 0);
        EXPECT_EQ(c_.transform.position.x, k.expected.x) << k.withTarget << k.withPoint;
        EXPECT_EQ(c_.transform.position.y, k.expected.y) << k.withTarget << k.withPoint;
        EXPECT_EQ(c_.transform.position.z, k.expected.z) << k.withTarget << k.withPoint;
        EXPECT_EQ(c_.placementStamp, k.withTarget ? clock_.now : 0) << k.withTarget << k.withPoint;
    }
    // Without the pending flag the placement waits.
    c_.placementTarget = target.GetHandle();
    c_.placementPointSet = 0;
    Transform::SetPosition(&c_.transform, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    c_.Update();
    EXPECT_EQ(c_.transform.position.x, 0.0f);
}

TEST_F(UpdateTest, OnlyAnArmedTimedControlHoldEnds) {
    struct Holder : WorldEntity {
        void HandleMessage(NamedMessage* message) override { told.push_back(message->id); }
        std::vector<uint64_t> told;
    } holder;
    // Begun 20 units ago with a duration of 10, the hold is long overdue. The arming flag is the
    // one thing that is absent.
    c_.controlRecord.start = clock_.now - Units(20);
    c_.controlRecord.duration = Units(10);
    c_.holdHandle = holder.GetHandle();
    c_.holdCounter = 3;
    c_.Update();
    EXPECT_TRUE(holder.told.empty()) << "not armed";
    EXPECT_EQ(c_.holdCounter, 3);
}

TEST_F(UpdateTest, ThePresenceStampMovesWhileThePresenceObjectIsAbsentOrItsConditionHolds) {
    struct Conditional : UpdateCharacter {
        bool IsStampConditionMet() const override { return met; }
        bool met = false;
    } c;
    c.clock = &clock_;
    // The second word decides: a null record and one with 0 there count as absent, while 9 counts
    // as present. With the object present the stamp moves just when the condition holds.
    const uint64_t empty[2] = {5, 0};
    const uint64_t present[3] = {5, 9, 0};
    const struct {
        const uint64_t* record;
        bool met;
        bool stamped;
    } cases[] = {
        {nullptr, false, true}, {empty, false, true}, {present, false, false}, {present, true, true}};
    for (const auto& k : cases) {
        c.presenceRecord = k.record;
        c.met = k.met;
        c.presenceStamp = kNeverTime;
        c.Update();
        EXPECT_EQ(c.presenceStamp == clock_.now, k.stamped) << (k.record != nullptr) << k.met;
    }
}

TEST_F(UpdateTest, TheIdleStampIsTakenWhenTheCharacterBecomesIdleAndKeptWhileItStaysSo) {
    struct Idling : UpdateCharacter {
        bool IsIdle() const override { return idle; }
        bool idle = true;
    } c;
    c.clock = &clock_;
    const GameTime first = clock_.now;
    c.Update();
    EXPECT_EQ(c.idleSinceStamp, first);
    clock_.now += Units(5);
    c.Update();
    EXPECT_EQ(c.idleSinceStamp, first) << "still idle: kept";
    // An update spent not idle is needed: without it the next one would count as the same idle
    // spell and keep the first stamp.
    c.idle = false;
    c.Update();
    EXPECT_EQ(c.idleByte, 0);
    c.idle = true;
    c.Update();
    EXPECT_EQ(c.idleSinceStamp, clock_.now) << "idle again: taken anew";
}

}  // namespace

TEST_F(UpdateTest, ADelayedUseStartsWhenItsDelayRunsOutAndOnlyWithTheObjectStillThere) {
    const struct {
        uint8_t interrupt;
        bool objectStays;
    } cases[] = {{1, true}, {0, true}, {1, false}};
    // The order has a delay of 2, so the first update leaves 1 and the second reaches 0 and begins
    // the use. The rows vary whether the running task is cleared and whether the object is still
    // registered.
    for (const auto& k : cases) {
        ObjectId::Reset();
        InteractiveEntity object;
        object.acceptsUsers = 1;
        InteractiveEntity::Register(&object);
        UpdateCharacter c;
        c.clock = &clock_;
        Character::SetUsedObject(&c, {&object, 2, 1, 2, k.interrupt});
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        ASSERT_TRUE(TaskControllerBase::Push(c.taskController, 1, MoveToTaskParams::kTypeId, &params,
                                             sizeof(params)));
        const uint32_t id = object.id;

        c.Update();
        EXPECT_EQ(c.usedObjectDelay, 1u);
        EXPECT_EQ(object.use.usesBegun, 0) << "not before the delay runs out";
        // The object leaves between the two updates, so the character has to find it missing when
        // the delay runs out.
        if (!k.objectStays) InteractiveEntity::Forget(&object);
        c.Update();
        EXPECT_EQ(c.usedObjectDelay, 0u);
        if (!k.objectStays) {
            EXPECT_EQ(object.use.usesBegun, 0);
            EXPECT_EQ(c.usedObject, id) << "a vanished object leaves its id stored";
            EXPECT_EQ(c.usesBegun, 0u);
            // This row has already forgotten its object, so it skips the cleanup at the end of the
            // loop.
            continue;
        }
        EXPECT_EQ(object.use.usesBegun, 1);
        EXPECT_EQ(c.usesBegun, 1u);
        EXPECT_EQ(object.use.useArguments[0], 1) << "begun with the order's flags A and B";
        EXPECT_EQ(object.use.useArguments[1], 2);
        EXPECT_EQ(object.use.useBlendTime, 0.0f);
        EXPECT_EQ(object.use.usePointFlag, 0);
        EXPECT_EQ(c.usedObject, 0u);
        EXPECT_EQ(c.usedObjectArgs[0], 0);
        EXPECT_EQ(c.usedObjectArgs[1], 0);
        EXPECT_EQ(c.usedObjectArgs[2], 0);
        EXPECT_EQ(TaskControllerBase::GetCurrentState(c.taskController) == nullptr, k.interrupt != 0)
            << "the tasks are cleared only when the order asked for it";
        c.Update();
        EXPECT_EQ(object.use.usesBegun, 1) << "the use starts once";
        InteractiveEntity::Forget(&object);
    }
    ObjectId::Reset();
}

TEST_F(UpdateTest, TheEventMemoryIsUpdatedInEveryFullUpdateOnly) {
    EventTracker tracker;
    c_.eventTracker = &tracker;
    c_.Update();
    c_.Update();
    EXPECT_EQ(tracker.updates, 2u);
    c_.updateLevel = WorldEntity::kUpdateLevelMinimal;
    c_.Update();
    EXPECT_EQ(tracker.updates, 2u);
    c_.eventTracker = nullptr;
}

TEST_F(UpdateTest, TheGraphLearnsTheParameterNameOfTheStemAndTheInstanceVariantOnce) {
    struct Stemmed : UpdateCharacter {
        const char* GetParameterNameStem() const override { return "walker"; }
    };
    const struct {
        int32_t variant;
        const char* name;
    } cases[] = {
        {1, "walker_variant1"}, {2, "walker_variant2"}, {0, "walker_variant0"}, {7, "walker_variant0"}};
    // Variants 1 and 2 have names of their own, while 0 and 7 both give walker_variant0. The graph
    // keeps the hash of the name, not its text.
    for (const auto& k : cases) {
        Stemmed c;
        c.clock = &clock_;
        c.instanceVariant = k.variant;
        // An update without an animation component must not use up the one chance to name the
        // parameter, since the component arrives later.
        c.Update();
        EXPECT_EQ(c.updateCount, 1u) << "no animation component: nothing to name";
        AnimationComponent animation{};
        Entity::SetAnimationComponent(&c, &animation);
        c.Update();
        c.Update();
        // Detached before the assertion, which returns from the test when it fails, as the
        // component is destroyed before the character.
        Entity::SetAnimationComponent(&c, nullptr);
        ASSERT_EQ(animation.graph.nameCount, 1) << k.variant;
        EXPECT_EQ(animation.graph.names[0], HashName64(k.name)) << k.variant;
        EXPECT_EQ(animation.graph.nameFlags[0], 1);
    }
}

TEST_F(UpdateTest, TheUpdateStampsThePlayerRelationsClearsAStaleLinkFlagAndPostsNoQueryUnasked) {
    struct Related : UpdateCharacter {
        bool TestPlayerRelationA(const WorldEntity*) const override { return relationA; }
        bool TestPlayerRelationB(const WorldEntity*) const override { return relationB; }
        bool relationA = false;
        bool relationB = false;
    };
    const struct { bool a, b; } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& k : cases) {
        Related c;
        c.clock = &clock_;
        c.relationA = k.a;
        c.relationB = k.b;
        // Set by hand with no link in place, so the update has a stale flag to clear.
        c.linkedClassFlag = 1;
        c.Update();
        EXPECT_EQ(c.playerTestStampA, k.a ? clock_.now : kNeverTime);
        EXPECT_EQ(c.playerTestStampB, k.b ? clock_.now : kNeverTime);
        EXPECT_EQ(c.linkedClassFlag, 0) << "no linked entity: the flag is cleared";
    }
    EXPECT_EQ(PointQueryService::PendingCount(), 0) << "the point query was not enabled";
}

TEST_F(UpdateTest, AnActiveHelperIsTouchedInEveryUpdate) {
    Character helper;
    // Starts from 0 so that the touch counted below is the update's. The handle alone does
    // nothing: the helper flag must be on as well.
    helper.touched.store(0);
    c_.attachedHelper = helper.GetHandle();
    c_.Update();
    EXPECT_EQ(helper.touched.load(), 0) << "the helper flag is off";
    c_.helperFlags |= Character::kAttachedHelperActive;
    c_.Update();
    EXPECT_EQ(helper.touched.load(), 1);
    c_.attachedHelper.Clear();
}

namespace {

// A primary record whose three state tests the case sets, about a subject the case names.
class PrimaryRecord : public KnowledgeEntryBase {
public:
    bool StateTestA() const override { return a; }
    bool StateTestB() const override { return b; }
    bool StateTestC() const override { return c; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool a = false, b = false, c = false;
    EntityHandle subject;
};

class PrimaryKnowledge : public ActorKnowledge {
public:
    // Holds the entry without owning it, so a test has to keep the entry alive for as long as the
    // knowledge is asked for it.
    explicit PrimaryKnowledge(KnowledgeEntryBase* entry) : ActorKnowledge(0), entry_(entry) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return entry_; }

private:
    KnowledgeEntryBase* entry_;
};

// A character whose veto, special state, blocking and item record the case sets.
class StampedCharacter : public UpdateCharacter {
public:
    bool IsVetoedByLink() const override { return vetoed; }
    bool IsInSpecialState() const override { return special; }
    bool IsInStateA() const override { return stateA; }
    bool IsActionBlocked() const override { return blocked; }
    // Returns the address of a member, which stays valid as long as the character does, or null
    // when the case has no item.
    const ItemRecord* GetItemRecord() const override { return hasItem ? &item : nullptr; }
    bool vetoed = false, special = false, stateA = false, blocked = false, hasItem = true;
    ItemRecord item{2.5f, nullptr, nullptr, 0};
};

}  // namespace

TEST_F(UpdateTest, EachStampPairMovesTheSideItsTestAnswers) {
    // The two rows are mirror images, so both stamps of the link pair and of the special-state
    // pair are seen moving and resting. A stamp that rests keeps kNeverTime.
    const struct { bool vetoed, special, stateA; } cases[] = {{true, false, true}, {false, true, false}};
    for (const auto& k : cases) {
        StampedCharacter c;
        c.clock = &clock_;
        c.vetoed = k.vetoed;
        c.special = k.special;
        c.stateA = k.stateA;
        c.Update();
        EXPECT_EQ(c.linkVetoStamp, k.vetoed ? clock_.now : kNeverTime);
        EXPECT_EQ(c.linkClearStamp, k.vetoed ? kNeverTime : clock_.now);
        EXPECT_EQ(c.specialStateStamp, k.special ? clock_.now : kNeverTime);
        EXPECT_EQ(c.normalStateStamp, k.special ? kNeverTime : clock_.now);
        EXPECT_EQ(c.notInStateAStamp, k.stateA ? kNeverTime : clock_.now) << "the last frame out of state A";
    }
}

// The group's alert, posted by a member in one frame, reaches its poster at the first update
// of a later frame, and only once.
TEST_F(UpdateTest, TheGroupsAlertIsDeliveredAtTheFirstUpdateOfALaterFrame) {
    ActorCoordinator coordinator{};
    c_.coordinatorIndex = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(c_.coordinatorIndex, 0);
    UpdateCharacter subject;
    PrimaryRecord record;
    record.subject = subject.GetHandle();
    int32_t deliveries = 0;
    // The callback gets its counter through the context pointer, as a lambda that captures nothing
    // can be passed as a plain function.
    const auto count = [](void* context, bool, const GroupAlertRequest*) {
        ++*static_cast<int32_t*>(context);
    };
    // Delivery is tied to the frame number, not to the time: the clock's now stays put and just
    // the frame goes from 5 to 6.
    clock_.frame = 5;
    ASSERT_TRUE(ActorCoordinator::PostAlert(&coordinator.alert, &c_, &record, count, &deliveries, false));
    c_.Update();
    EXPECT_EQ(deliveries, 0) << "not in the frame it was posted";
    clock_.frame = 6;
    c_.Update();
    EXPECT_EQ(deliveries, 1);
    c_.Update();
    EXPECT_EQ(deliveries, 1) << "delivered once";
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    // The coordinator is local, so the index is taken away together with its entry in the
    // registry.
    c_.coordinatorIndex = -1;
}

// The record is lost while it is missing or fails its third test; the item value is read while
// it is missing or either of its first two tests holds.
TEST_F(UpdateTest, ThePrimaryRecordDecidesTheLostStampAndWhenTheItemValueIsRead) {
    // A value that no item gives here, so a field still holding it was left alone by the update.
    constexpr float kUnread = -7.0f;
    const struct {
        const char* name;
        bool record, a, b, c, hasItem;
        bool lost;
        float value;
    } cases[] = {
        {"no record", false, false, false, false, true, true, 2.5f},
        {"no record and no item", false, false, false, false, false, true, 0.0f},
        {"a current record that tests nothing", true, false, false, true, true, false, kUnread},
        {"a record failing its third test", true, false, false, false, true, true, kUnread},
        {"a record whose first test holds", true, true, false, true, true, false, 2.5f},
        {"a record whose second test holds", true, false, true, true, false, false, 0.0f},
    };
    for (const auto& k : cases) {
        StampedCharacter c;
        c.clock = &clock_;
        c.hasItem = k.hasItem;
        c.recordItemValue = kUnread;
        // The record is made in every row, used or not, so that the cleanup at the end is the
        // same.
        auto* record = new PrimaryRecord;
        record->a = k.a;
        record->b = k.b;
        record->c = k.c;
        if (k.record) c.knowledge = new PrimaryKnowledge(record);
        c.Update();
        EXPECT_EQ(c.primaryRecordLostStamp == clock_.now, k.lost) << k.name;
        EXPECT_FLOAT_EQ(c.recordItemValue, k.value) << k.name;
        // The knowledge points at the record, so it goes first, and the character's pointer is
        // cleared before its destructor runs.
        delete c.knowledge;
        c.knowledge = nullptr;
        delete record;
    }
}

// The script object of the character is the character itself here: the announcement reaches its
// message handler, which keeps the announced id.
TEST_F(UpdateTest, ABlockedCharacterInANetworkedSessionAnnouncesEachNewTargetToItsScriptObject) {
    // Messages that other tests left in the global queue would be counted by Pump.
    GetGlobalMessageQueue()->Clear();
    Character subject;
    subject.scriptId = 0x5eed;
    PrimaryRecord record;
    record.subject = subject.GetHandle();
    StampedCharacter c;
    c.clock = &clock_;
    c.scriptId = 0x7001;
    c.knowledge = new PrimaryKnowledge(&record);
    const struct {
        const char* name;
        bool blocked, networked, subjectLive;
        int64_t announced;  // the id stored and delivered; 0 with nothing posted is "no change"
        int32_t posted;
    } steps[] = {
        {"not blocked: nothing", false, true, true, 0, 0},
        {"not networked: nothing", true, false, true, 0, 0},
        {"the subject is announced", true, true, true, 0x5eed, 1},
        {"the same subject again: no post", true, true, true, 0x5eed, 0},
        {"the subject gone: 0 is announced", true, true, false, 0, 1},
    };
    for (const auto& step : steps) {
        c.blocked = step.blocked;
        // The flag is global, so it is up just for the update and lowered before the checks.
        NetworkSessionFlag = step.networked ? 1 : 0;
        // An empty handle is a change too: the target goes from 0x5eed to 0, so an id of 0 is sent
        // out.
        record.subject = step.subjectLive ? subject.GetHandle() : EntityHandle{};
        c.Update();
        NetworkSessionFlag = 0;
        EXPECT_EQ(c.lastTargetScriptId, step.announced) << step.name;
        // Pump gives the number of messages it delivers: 1 when the target changed and 0
        // otherwise. The fourth step has the same target as the third and posts nothing.
        EXPECT_EQ(GetGlobalMessageQueue()->Pump(), step.posted) << step.name;
        if (step.posted != 0) {
            EXPECT_EQ(c.worldId, static_cast<uint64_t>(step.announced))
                << step.name << ": delivered to itself";
        }
    }
    delete c.knowledge;
    c.knowledge = nullptr;
}

TEST_F(UpdateTest, TheLinkedClassFlagIsRaisedOnlyByALiveLinkOfTheLinkedClass) {
    SeatAnchorEntity anchor;
    WorldEntity plain;
    c_.linkedHandle = plain.GetHandle();
    c_.Update();
    EXPECT_EQ(c_.linkedClassFlag, 0) << "a link of another class";
    c_.linkedHandle = anchor.GetHandle();
    c_.Update();
    EXPECT_EQ(c_.linkedClassFlag, 1);
    c_.linkedHandle.Clear();
    c_.Update();
    EXPECT_EQ(c_.linkedClassFlag, 0);
}

// The screen-size stamp needs the local player's status bit 0 and a character large enough in
// the view (at 5 units it is; at 2 it is too near).
TEST_F(UpdateTest, TheScreenSizeStampMovesOnlyWithTheStatusBitAndACharacterOfSizeInView) {
    *Camera::Get(0) = Camera{1, Vec4{0, 0, 0, 1}, Vec4{0, 0, 1, 0}, 0.70710678f, 100.0f};
    const struct {
        const char* name;
        bool record;
        uint32_t status;
        float depth;
        bool stamped;
    } cases[] = {
        {"the bit set, of size", true, 0x01, 5.0f, true},
        {"the bit clear", true, 0x02, 5.0f, false},
        {"too near to pass", true, 0x01, 2.0f, false},
        {"no local player record", false, 0x01, 5.0f, false},
    };
    for (const auto& k : cases) {
        LocalPlayerRecord local{};
        local.flags = k.status;
        // The row without a record passes null although its status bit is 1, which separates a
        // missing player from a clear bit.
        SetLocalPlayerRecord(k.record ? &local : nullptr);
        UpdateCharacter c;
        c.clock = &clock_;
        c.transform.position = Vec4{0.0f, 0.0f, k.depth, 1.0f};
        // The probe is moved along, since its default place at (100, 0, 100) is far from the depth
        // under test.
        c.probe = c.transform.position;
        c.Update();
        EXPECT_EQ(c.screenSizeStamp == clock_.now, k.stamped) << k.name;
    }
    // The records were local to the loop, so the global pointer must not outlast them. The camera
    // is global as well and goes back to its default.
    SetLocalPlayerRecord(nullptr);
    *Camera::Get(0) = Camera{};
}

TEST_F(UpdateTest, ThePlayerLookupStampNeedsBothThePlayerAndAnEntryForThisCharacter) {
    Character player;
    const struct {
        bool player, entry, stamped;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& k : cases) {
        SetPlayerCharacter(k.player ? &player : nullptr);
        c_.lookupEntry = k.entry ? 1 : 0;
        // Reset in each row, or the stamp of the first row would still equal the clock, which
        // doesn't move here, and pass for a new one.
        c_.playerLookupStamp = kNeverTime;
        c_.Update();
        EXPECT_EQ(c_.playerLookupStamp == clock_.now, k.stamped) << k.player << " " << k.entry;
    }
    SetPlayerCharacter(nullptr);
    c_.lookupEntry = 0;
}
