/*
 * Runs the late update on a character that logs the steps asked of it, and checks which steps run,
 * in what order, and what they leave in flags, stamps and handles. A test arranges state, calls
 * Run for one update and reads the log or the fields. Tests set the clock by hand, and ages are
 * the distance between it and stored stamps. Knowledge, area and validator objects live on test
 * stacks and are attached by pointer, so the fixture detaches them at the end. A last test uses a
 * plain Character and a registered frame state to check when selection is due.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/area_record.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_run_counts.h"
#include "character/core/action_record.h"
#include "character/core/look_ahead_validator.h"
#include "engine/actors/held_item.h"
#include "engine/actors/position_sink.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/core/tracking_scope.h"
#include "engine/world/entity_state.h"
#include "gameplay/handle_record.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/frame_state.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

// The whole part of a GameTime sits above its low 32 bits, so Seconds(2) is 2 * 4294967296 =
// 8589934592.
constexpr GameTime Seconds(int64_t n) {
    return GameTime{n} << 32;
}

using Log = std::vector<std::string>;

// Records each step the late update asks of the character's parts.
class LateCharacter : public Character {
public:
    // Without this flag the late update does nothing, so the constructor sets it and one test
    // clears it again.
    LateCharacter() { flags2 |= kLateUpdateFlag; }
    void UpdateAimSettle() override { log.push_back("aim"); }
    void* GetTopSlotPointer() const override { return const_cast<int*>(&topSlot); }
    void UpdateNavigationOrigin() override { log.push_back("origin"); }
    bool GetCurrentGraphState(GraphState* out) const override {
        if (!hasGraphState) return false;
        *out = graphState;
        return true;
    }
    void CompleteLanding() override {
        log.push_back("landing");
        // Records the tracking scope in force during the call, since by the time the update
        // returns that scope may have been left.
        landingScope = EngineTracking::Current();
    }
    bool TestLookAheadPoints() const override {
        log.push_back("look-ahead");
        return lookAheadPasses;
    }
    bool WantsModuleReselection() const override { return reselect; }
    bool IsActionAllowed() const override { return allowed; }
    bool IsInOverrideState() const override { return overrideState; }
    bool AnyModuleBlocking() const override { return moduleBlocks; }
    bool IsActionBlocked() const override { return actionBlocked; }
    bool ReactsToEventMessages() const override { return reactsToEvents; }
    bool IsGraphStateHeld() const override { return graphHeld; }
    void ApplyTrackedReaction(WorldEntity* target, const void*, bool missing) override {
        log.push_back("reaction");
        reactionTarget = target;
        reactionMissing = missing;
    }
    WorldEntity* GetFallbackTrackedEntity() const override { return fallback; }
    WorldEntity* GetFallbackTrackedEntityTouched() const override { return fallback; }
    void OnValidatorReady(bool ready) override { readyAnswers += ready ? 1 : 0; }
    Vec4* GetMotionVector(Vec4* out) const override {
        *out = motion;
        return out;
    }
    void* GetActionRecord() const override { return action; }
    bool IsHitPointObjectReady() const override { return true; }

    mutable Log log;
    int32_t readyAnswers = 0;
    int topSlot = 0;
    bool hasGraphState = false;
    GraphState graphState{};
    int32_t landingScope = -1;
    bool lookAheadPasses = true;
    bool reselect = false;
    // The defaults describe a character that may act, is not blocked and reacts to events itself;
    // a test then changes the conditions it is about.
    bool allowed = true;
    bool overrideState = false;
    bool moduleBlocks = false;
    bool actionBlocked = false;
    bool reactsToEvents = true;
    bool graphHeld = false;
    WorldEntity* reactionTarget = nullptr;
    bool reactionMissing = false;
    WorldEntity* fallback = nullptr;
    Vec4 motion;
    ActionRecord* action = nullptr;
};

// A module that goes on running until the selection stops it.
class RunningModule : public BehaviourModule {
public:
    // Returning true keeps the module active, so when activeModule turns null it was the selection
    // that stopped it and not the module's own end.
    bool Update(Character*) override { return true; }
};

// Writes into the character's log instead of one of its own, so that steps on different objects
// land in one sequence whose order can be compared.
class LoggingArea : public AreaRecord {
public:
    explicit LoggingArea(Log* log) : log(log) {}
    void UpdateTargetSlot(Character*) override { log->push_back("area"); }
    Log* log;
};

class LoggingValidator : public LookAheadValidator {
public:
    explicit LoggingValidator(Log* log) : log(log) {}
    void FrameStep() override { log->push_back("validator"); }
    Log* log;
};

class SubjectKnowledge : public ActorKnowledge {
public:
    SubjectKnowledge() : ActorKnowledge(ActorKnowledge::kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A valid record of a subject within reach.
class ReachingEntry : public KnowledgeEntryBase {
public:
    // Always in reach, so a subject that is turned down in these tests is turned down for another
    // reason.
    bool TestReach() const override { return true; }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    WorldEntity* subject = nullptr;
};

class LateUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        // A start well above zero keeps a stamp of now apart from an unset stamp of 0, and it puts
        // an unset end stamp more than 300 in the past, which the crossing tests need.
        clock_.now = Seconds(1000);
        c_.clock = &clock_;
        c_.behaviourState = BehaviourStateRecord::Create();
        PositionSink::Reset();
    }
    // The attached objects are locals of the test body and are already gone here, so the pointers
    // are cleared before the character itself is destroyed. The behaviour state came from Create
    // and is released here, then nulled so that it is not reached again.
    void TearDown() override {
        BehaviourStateRecord::Release(c_.behaviourState);
        c_.behaviourState = nullptr;
        c_.areaRecord = nullptr;
        c_.lookAheadValidator = nullptr;
        c_.knowledge = nullptr;
    }
    void Run(bool force = false) {
        // Clearing first makes the log show one update, so a count of 1 means once in this frame.
        c_.log.clear();
        Character::LateUpdate(&c_, force);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    LateCharacter c_;
};

TEST_F(LateUpdate, WithoutTheUpdateBitNothingRuns) {
    c_.flags2 &= static_cast<uint8_t>(~Character::kLateUpdateFlag);
    // Both settings would betray a run: the bit would be cleared, and a speed of 3 would set
    // movedStamp. Passing force does not get past the missing flag.
    c_.statusFlags[12] = Character::kClearedEachFrame;
    c_.motion = {0, 0, 3, 0};
    Run(true);
    EXPECT_TRUE(c_.log.empty());
    EXPECT_EQ(PositionSink::GetCount(), 0u);
    EXPECT_EQ(c_.movedStamp, 0);
    EXPECT_EQ(c_.statusFlags[12], Character::kClearedEachFrame);
}

TEST_F(LateUpdate, StepsRunInTheirOrder) {
    LoggingArea area(&c_.log);
    LoggingValidator validator(&c_.log);
    c_.areaRecord = &area;
    c_.lookAheadValidator = &validator;
    c_.transform.position = {4, 5, 6, 1};
    AnimPlayback* pose = &Entity::CreateAnimationComponent(&c_)->playback;
    ASSERT_NE(pose, nullptr);
    pose->weight = 0.25f;
    pose->rateFactors[0] = 2.0f;
    Run();
    const Log expected{"aim", "area", "origin", "look-ahead", "validator"};
    EXPECT_EQ(c_.log, expected);
    // The pose plays whole, at the rate its factors give.
    EXPECT_EQ(pose->weight, 1.0f);
    EXPECT_FLOAT_EQ(pose->rate, 2.0f);
    EXPECT_EQ(PositionSink::GetCount(), 1u);
    EXPECT_EQ(PositionSink::GetLast(), (Vec4{4, 5, 6, 1}));
    EXPECT_EQ(c_.behaviourState->lookAheadPassStamp, clock_.now);

    // Not allowed: the allowed-only steps drop out, the rest still run.
    c_.allowed = false;
    // Fresh values make a skipped step visible: had the pose been updated, weight would be 1 and
    // the rate 3 instead of 0.25 and 2. The position still goes out, which raises the sink's count
    // to 2.
    pose->weight = 0.25f;
    pose->rateFactors[0] = 3.0f;
    Run();
    EXPECT_EQ(c_.log, (Log{"aim"}));
    EXPECT_EQ(pose->weight, 0.25f);
    EXPECT_FLOAT_EQ(pose->rate, 2.0f);
    EXPECT_EQ(PositionSink::GetCount(), 2u);
}

TEST_F(LateUpdate, AnExpiredControllerSlotReturnsToTheDefaultOnlyWhileTheCharacterMayAct) {
    ControllerSlots* slots = c_.controllerSlots;
    ASSERT_NE(slots, nullptr);
    ControllerSlots::ActivateBankA(slots, 3, ControllerRequest{}, 1.0f);
    const GameTime end = slots->bankA[3].endTime;
    ASSERT_EQ(end, clock_.now + Seconds(1));
    // The slot was started at 1000 for 1 second and ends at 1001; the clock now stands at 1002, so
    // it has expired by one.
    clock_.now += Seconds(2);

    // Expiry alone changes nothing: the end time is handled when the character may act, so a slot
    // can stay past its end for as long as acting is not allowed.
    c_.allowed = false;
    Run();
    EXPECT_EQ(slots->bankA[3].endTime, end) << "the slots wait while the character may not act";
    c_.allowed = true;
    Run();
    EXPECT_EQ(slots->bankA[3].endTime, NeverExpires) << "the expired slot took the lasting default";
}

TEST_F(LateUpdate, TheValidatorValidatesTheAimAtThePrimarySubject) {
    LoggingValidator validator(&c_.log);
    c_.lookAheadValidator = &validator;
    WorldEntity stale;
    validator.record.handle = stale.GetHandle();
    Run();
    EXPECT_FALSE(validator.record.handle.IsSet()) << "no primary record: nothing to validate";

    WorldEntity subject;
    SubjectKnowledge knowledge;
    ReachingEntry record;
    record.subject = &subject;
    knowledge.primary = &record;
    c_.knowledge = &knowledge;
    Run();
    EXPECT_EQ(validator.record.handle.Resolve(), &subject);
    EXPECT_TRUE(HandleRecord::IsWithinReach(&validator.record));
    EXPECT_FALSE(HandleRecord::IsAvailable(&validator.record)) << "the trigger may still be started";

    // Not allowed to act, the validator keeps what it validated.
    record.subject = nullptr;
    // The record now has no subject to offer, so a handle that still resolves to the old one shows
    // that nothing was validated anew.
    c_.allowed = false;
    Run();
    EXPECT_EQ(validator.record.handle.Resolve(), &subject);
}

TEST_F(LateUpdate, APendingTrackedReactionRunsOnce) {
    WorldEntity target;
    // A reaction runs when overrideActive is 1 and reactionMode is 1. Running it clears
    // overrideActive and leaves the mode, so later steps of this test arm it again by that one
    // field.
    c_.control.aimOverride.overrideActive = 1;
    c_.control.reactionMode = 2;
    Run();
    EXPECT_EQ(c_.control.aimOverride.overrideActive, 1) << "only mode 1 runs";
    EXPECT_EQ(std::count(c_.log.begin(), c_.log.end(), "reaction"), 0);

    c_.control.reactionMode = 1;
    c_.control.reactionTarget = target.GetHandle();
    Run();
    EXPECT_EQ(c_.reactionTarget, &target);
    EXPECT_FALSE(c_.reactionMissing);
    EXPECT_EQ(c_.control.aimOverride.overrideActive, 0);
    Run();
    EXPECT_EQ(std::count(c_.log.begin(), c_.log.end(), "reaction"), 0) << "cleared in the frame it ran";

    // A target gone is reported missing; the fallback entity stands in when asked for.
    c_.control.aimOverride.overrideActive = 1;
    c_.control.reactionTarget = EntityHandle{};
    Run();
    EXPECT_EQ(c_.reactionTarget, nullptr);
    EXPECT_TRUE(c_.reactionMissing);
    c_.control.aimOverride.overrideActive = 1;
    c_.control.reactionFallback = 1;
    c_.fallback = &target;
    Run();
    EXPECT_EQ(c_.reactionTarget, &target);
    EXPECT_FALSE(c_.reactionMissing);
}

// After a pending reaction, an available validator is told it is ready unless a task runs.
TEST_F(LateUpdate, APendingReactionTellsAnAvailableValidatorItIsReadyOnlyWhileNoTaskRuns) {
    LoggingValidator validator(&c_.log);
    c_.lookAheadValidator = &validator;
    WorldEntity aimed;
    MoveToTaskParams move;
    MoveToTaskParams::Init(&move);
    const struct {
        const char* what;
        bool available;
        bool taskRuns;
        int32_t answers;
    } cases[] = {
        {"available, no task", true, false, 1},
        {"available, a task running", true, true, 0},
        {"not available", false, false, 0},
    };
    for (const auto& k : cases) {
        c_.readyAnswers = 0;
        // Run validates the record anew and empties it when there is no primary subject, as here,
        // so the handle and the availability are set again for each case.
        validator.record.handle = aimed.GetHandle();
        validator.record.targetActive = k.available ? 1 : 0;
        if (k.taskRuns) {
            ASSERT_TRUE(TaskControllerBase::Push(c_.taskController, 2, MoveToTaskParams::kTypeId, &move,
                                                 sizeof(move)));
        }
        c_.control.aimOverride.overrideActive = 1;
        c_.control.reactionMode = 1;
        Run();
        EXPECT_EQ(c_.readyAnswers, k.answers) << k.what;
        // Otherwise the task pushed for the second case could still run in the third and hide the
        // reason for its 0.
        TaskControllerBase::CancelCurrent(c_.taskController);
    }
}

TEST_F(LateUpdate, TheLandingGuardHoldsTheBehaviourStepsUntilTheLandingEnds) {
    c_.statusFlags[0] = Character::kLandingGuard;
    // The pending bit and the moved flag are set once, before the loop. The first three cases hold
    // the guard and find them unchanged; a lifting case lets them be cleared, so the holding cases
    // have to come before the lifting ones in the table.
    c_.statusFlags[8] = Character::kSelectionPending;
    c_.behaviourState->flags = BehaviourStateRecord::kMovedThisFrame;
    // There are two ways to lift the guard: the landing state 0xd782fc0df1e6ffe needs enough
    // progress (0.5 holds, 0.95 lifts, and 9 elapsed do not help), while another state needs
    // enough time (0.2 holds, 0.5 lifts, at progress 0).
    const struct {
        bool hasState;
        uint64_t key;
        float progress, elapsed;
        bool lifts;
    } cases[] = {
        {false, 0, 1.0f, 9.0f, false},                 // no graph state: it holds
        {true, 0xd782fc0df1e6ffe, 0.5f, 9.0f, false},  // the landing state, not far enough
        {true, 0x1234, 0.0f, 0.2f, false},             // another state, not long enough
        {true, 0xd782fc0df1e6ffe, 0.95f, 0.0f, true},
        {true, 0x1234, 0.0f, 0.5f, true},
    };
    for (const auto& k : cases) {
        c_.statusFlags[0] = Character::kLandingGuard;
        c_.hasGraphState = k.hasState;
        c_.graphState = {k.key, k.progress, k.elapsed};
        // Forced, so that a selection that does not run was stopped by the guard and not for want
        // of a request.
        Run(true);
        const bool lifted = (c_.statusFlags[0] & Character::kLandingGuard) == 0;
        EXPECT_EQ(lifted, k.lifts) << std::hex << k.key << " " << k.progress << " " << k.elapsed;
        const bool landed = std::count(c_.log.begin(), c_.log.end(), "landing") == 1;
        EXPECT_EQ(landed, k.lifts);
        if (!k.lifts) {
            EXPECT_EQ(c_.statusFlags[8], Character::kSelectionPending) << "selection is skipped too";
            EXPECT_EQ(c_.behaviourState->flags, BehaviourStateRecord::kMovedThisFrame);
            EXPECT_EQ(std::count(c_.log.begin(), c_.log.end(), "look-ahead"), 0);
        }
    }
    EXPECT_EQ(c_.landingScope, 5) << "completed inside the engine's scope";
    EXPECT_EQ(c_.statusFlags[8], 0) << "the frame the guard lifted, selection ran";
    EXPECT_EQ(c_.behaviourState->flags, 0u);
}

TEST_F(LateUpdate, SelectionRunsWhenForcedOrAskedForAndTakesTheStopRequest) {
    // The pending bit is set in all three cases and yet the first one does not select: in this
    // class WantsModuleReselection returns the reselect field and does not look at the bit.
    const struct {
        bool force, reselect, runs;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    c_.behaviourModules = new BehaviourModuleTable;
    BehaviourModuleTable::SetModule(c_.behaviourModules, &c_, 5, new RunningModule);
    BehaviourModule* running = BehaviourModuleTable::GetModule(c_.behaviourModules, 5);
    for (const auto& k : cases) {
        // A selection consumes both bits and drops the active module, so all of them are armed
        // again before a case.
        c_.statusFlags[8] = Character::kSelectionPending;
        c_.statusFlags[1] = Character::kModuleStopRequested;
        c_.activeModule = running;
        c_.activeModuleIndex = 5;
        c_.reselect = k.reselect;
        const uint64_t selections = CharacterRunCounts::Read().selections;
        Run(k.force);
        EXPECT_EQ(c_.statusFlags[8] == 0, k.runs) << k.force << k.reselect;
        EXPECT_EQ(c_.statusFlags[1] == 0, k.runs) << "the stop request is consumed only when selection runs";
        EXPECT_EQ(c_.activeModule == nullptr, k.runs) << "and stops the active module";
        EXPECT_EQ(CharacterRunCounts::Read().selections - selections, k.runs ? 1u : 0u);
    }
    c_.activeModule = nullptr;
}

// A blocking module or a blocked action stops the active module. In the override state the
// selection lets only the override module (slot 61) or the first module (slot 0) run on; any
// other active module is stopped, as it is when slot 0 is empty.
TEST_F(LateUpdate, ABlockedSelectionStopsTheActiveModule) {
    const struct {
        bool moduleBlocks, actionBlocked, overrideState, hasFirst;
        int32_t active;
        bool runsOn;
    } cases[] = {
        {false, false, false, true, 5, true},  {true, false, false, true, 5, false},
        {false, true, false, true, 5, false},  {false, false, true, true, 61, true},
        {false, false, true, true, 0, true},   {false, false, true, true, 5, false},
        {false, false, true, false, 61, true}, {false, false, true, false, 5, false},
    };
    for (const auto& k : cases) {
        // A new table per case lets slot 0 be left empty, since modules from an earlier case do
        // not carry over. activeModule is pointed at a module of the new table before the update
        // runs.
        delete c_.behaviourModules;
        c_.behaviourModules = new BehaviourModuleTable;
        for (const int32_t slot : {0, 5, 61}) {
            if (slot == 0 && !k.hasFirst) continue;
            BehaviourModuleTable::SetModule(c_.behaviourModules, &c_, slot, new RunningModule);
        }
        BehaviourModule* active = BehaviourModuleTable::GetModule(c_.behaviourModules, k.active);
        c_.activeModule = active;
        c_.activeModuleIndex = k.active;
        c_.moduleBlocks = k.moduleBlocks;
        c_.actionBlocked = k.actionBlocked;
        c_.overrideState = k.overrideState;
        Run(true);
        EXPECT_EQ(c_.activeModule, k.runsOn ? active : nullptr)
            << "blocking " << k.moduleBlocks << k.actionBlocked << ", override " << k.overrideState
            << ", slot 0 " << k.hasFirst << ", active " << k.active;
    }
    c_.activeModule = nullptr;
}

TEST_F(LateUpdate, TheMovedStampFollowsMovementOrSpeed) {
    c_.transform.position = {1, 0, 1, 1};
    Run();
    EXPECT_EQ(c_.movedStamp, clock_.now) << "it moved from where it was";
    EXPECT_EQ(c_.lastUpdatePosition, c_.transform.position);

    clock_.now = Seconds(1001);
    Run();
    EXPECT_EQ(c_.movedStamp, Seconds(1000)) << "standing still without speed";

    clock_.now = Seconds(1002);
    c_.motion = {0, 0, 0.5f, 0};
    Run();
    EXPECT_EQ(c_.movedStamp, Seconds(1002)) << "standing still with speed";
    c_.statusFlags[12] = 0xff;
    Run();
    EXPECT_EQ(c_.statusFlags[12], 0xff & ~Character::kClearedEachFrame);
}

// A local target that is a character stays while it has had an event within 1200 units (unless
// the character reacts to event messages itself); one that is only a point loses its kept bit
// 600 units after it was stored, unless the graph state holds it.
TEST_F(LateUpdate, ALocalTargetExpiresByItsLastEventOrItsAge) {
    struct EventfulCharacter : Character {
        GameTime GetLastEventStamp() const override { return lastEvent; }
        GameTime lastEvent = kNeverTime;
    } other;
    other.clock = &clock_;
    // Both limits are strict: an event 1200 old keeps the target and 1201 drops it, a point 600
    // old stays and 601 goes. The last row is past 600 too, but without the set flag the kept bit
    // is left alone.
    const struct {
        const char* what;
        bool entity, fresh, allowed, reacts, held;
        int64_t age;  // of the other's last event, or of the stored point
        bool cleared;
    } cases[] = {
        {"an entity without an event for over 1200", true, true, true, false, false, 1201, true},
        {"an entity with an event 1200 ago", true, true, true, false, false, 1200, false},
        {"the character reacts to events itself", true, true, true, true, false, 1300, false},
        {"the character may not act", true, true, false, false, false, 1300, false},
        {"a point stored over 600 ago", false, true, true, true, false, 601, true},
        {"a point stored 600 ago", false, true, true, true, false, 600, false},
        {"a point the graph state holds", false, true, true, true, true, 601, false},
        {"no fresh local target", false, false, true, true, false, 601, false},
    };
    for (const auto& k : cases) {
        c_.allowed = k.allowed;
        c_.reactsToEvents = k.reacts;
        c_.graphHeld = k.held;
        c_.localTargetFlags = k.fresh ? Character::kLocalTargetSet : 0;
        c_.localTargetHandle = k.entity ? other.GetHandle() : EntityHandle{};
        other.lastEvent = clock_.now - Seconds(k.age);
        // For an entity the stored stamp is now, so the point's 600 limit cannot be what drops it
        // and its last event decides. For a point the stamp itself carries the age.
        Character::SetStamp(&c_, Character::kLocalTargetStampSlot,
                            k.entity ? clock_.now : clock_.now - Seconds(k.age));
        c_.statusFlags[2] = Character::kLocalTargetKept;
        Run();
        if (k.entity) {
            EXPECT_EQ(c_.localTargetHandle.IsSet(), !k.cleared) << k.what;
            EXPECT_EQ((c_.localTargetFlags & Character::kLocalTargetSet) == 0, k.cleared) << k.what;
        } else {
            EXPECT_EQ(c_.statusFlags[2] & Character::kLocalTargetKept,
                      k.cleared ? 0 : Character::kLocalTargetKept)
                << k.what;
        }
    }
    // The local character other ends with this function while c_ lives on into TearDown, so its
    // handle is taken out.
    c_.localTargetHandle = EntityHandle{};
    c_.allowed = true;
}

// A subject that holds the item it is given.
class HoldingSubject : public LateCharacter {
public:
    void* GetHeldItem() const override { return held; }
    HeldItem* held = nullptr;
};

// A crossing needs the character's action record, the subject's tag and reach, a speed above
// one and a way across the view between the cone's angles.
TEST_F(LateUpdate, ACrossingNeedsTheActionTheTagTheSpeedAndTheCone) {
    LateCharacter tagged, untagged;
    Entity::AddTag(&tagged, 0x379c18aec5654894);
    SubjectKnowledge knowledge;
    ReachingEntry record;
    knowledge.primary = &record;
    c_.knowledge = &knowledge;
    ActionRecord action;
    // The subject stands at z 10, so motion along z is along the line of sight. A motion of (2, 0,
    // 2) has a speed of about 2.83 at 45 degrees, inside 10 to 80. A speed of exactly 1 is not
    // enough. The inner angle is excluded (0 on an inner 0 fails) and the outer one included (180
    // on an outer 180 passes).
    const struct {
        const char* what;
        bool tagged, acting;
        Vec4 motion;
        float inner, outer;
        bool crossing;
    } cases[] = {
        {"across at 45 degrees", true, true, {2, 0, 2, 0}, 10, 80, true},
        {"no action record", true, false, {2, 0, 2, 0}, 10, 80, false},
        {"no crossing tag", false, true, {2, 0, 2, 0}, 10, 80, false},
        {"too slow", true, true, {0.5f, 0, 0.5f, 0}, 10, 80, false},
        {"square across at a speed of one", true, true, {1, 0, 0, 0}, 10, 100, false},
        {"square across, faster", true, true, {2, 0, 0, 0}, 10, 100, true},
        {"straight away on an inner angle of 0", true, true, {0, 0, 2, 0}, 0, 80, false},
        {"straight at the character on an outer angle of 180", true, true, {0, 0, -2, 0}, 10, 180, true},
    };
    for (const auto& k : cases) {
        LateCharacter& subject = k.tagged ? tagged : untagged;
        subject.transform.position = {0, 0, 10, 1};
        subject.motion = k.motion;
        record.subject = &subject;
        ActionCurveEntry cone{k.inner, k.outer};
        action.curveSet = &cone;
        c_.action = k.acting ? &action : nullptr;
        // With the flags cleared no crossing is under way, and an end stamp of 0 lies 1000 before
        // now, past the 300 that must separate crossings; a case that qualifies therefore stamps.
        c_.subjectFlags = 0;
        Character::SetStamp(&c_, Character::kSubjectCrossingStampSlot, 0);
        Character::SetStamp(&c_, Character::kSubjectCrossingEndStampSlot, 0);
        Run();
        EXPECT_EQ(Character::GetStamp(&c_, Character::kSubjectCrossingStampSlot), k.crossing ? clock_.now : 0)
            << k.what;
    }
    c_.action = nullptr;
    c_.knowledge = nullptr;
    Entity::ForgetState(&tagged);
}

// The subject is ready while within reach, holding an arming item and with its hit point
// object ready; the end of readiness is stamped too.
TEST_F(LateUpdate, TheSubjectIsReadyOnlyWithAnArmingItem) {
    HoldingSubject subject;
    SubjectKnowledge knowledge;
    ReachingEntry record;
    record.subject = &subject;
    knowledge.primary = &record;
    c_.knowledge = &knowledge;
    HeldItemDefinition arming{};
    // 0x400 is the single bit that arms; 0x3ff has all ten bits below it set, so the plain item
    // shows that no lower flag will do.
    arming.flags = 0x400;
    HeldItemDefinition plain{};
    plain.flags = 0x3ff;
    HeldItem item{};
    const struct {
        const char* what;
        const HeldItemDefinition* definition;
        bool holds;
        bool ready;
    } cases[] = {
        {"an arming item", &arming, true, true},
        {"an item without the arming flag", &plain, true, false},
        {"an item without a definition", nullptr, true, false},
        {"no item", &arming, false, false},
    };
    for (const auto& k : cases) {
        item.definition = k.definition;
        subject.held = k.holds ? &item : nullptr;
        // Starting as ready makes the losing side visible: a case that is not ready stamps the
        // end. The ready case stamps now although it was ready before, so that stamp is renewed
        // while readiness lasts instead of marking its beginning.
        c_.subjectFlags = Character::kSubjectWasReady;
        Character::SetStamp(&c_, Character::kSubjectReadyStampSlot, 0);
        Character::SetStamp(&c_, Character::kSubjectReadyEndStampSlot, 0);
        Run();
        EXPECT_EQ(Character::GetStamp(&c_, Character::kSubjectReadyStampSlot), k.ready ? clock_.now : 0)
            << k.what;
        EXPECT_EQ(Character::GetStamp(&c_, Character::kSubjectReadyEndStampSlot), k.ready ? 0 : clock_.now)
            << k.what;
    }
    c_.knowledge = nullptr;
}

TEST_F(LateUpdate, ACrossingStampsOnlyWhenItBeginsWellAfterTheLastEnded) {
    LateCharacter subject;
    Entity::AddTag(&subject, 0x379c18aec5654894);
    subject.transform.position = {0, 0, 10, 1};
    SubjectKnowledge knowledge;
    ReachingEntry record;
    record.subject = &subject;
    knowledge.primary = &record;
    c_.knowledge = &knowledge;
    ActionCurveEntry cone{10.0f, 80.0f};
    ActionRecord action;
    action.curveSet = &cone;
    c_.action = &action;

    // Moving away along the line of sight is not crossing; moving across it at 45 degrees is.
    const Vec4 away{0, 0, 2, 0}, across{2, 0, 2, 0};
    // The frames run in sequence on one character, with flags and stamps carried over. At 1400 the
    // gap is 1400 - 1100 = 300, not more than 300, so that beginning is not stamped; its end at
    // 1500 still is, and the next gap counts from there: 1801 - 1500 = 301 stamps.
    const struct {
        int64_t at;
        Vec4 motion;
        int64_t crossingStamp, crossingEndStamp;
    } frames[] = {
        {1000, across, 1000, 0},     // begins: more than 300 after the (unset) last end
        {1010, across, 1000, 0},     // keeps crossing: unchanged
        {1100, away, 1000, 1100},    // ends
        {1400, across, 1000, 1100},  // begins 300 after the end: unchanged
        {1500, away, 1000, 1500},   {1801, across, 1801, 1500},  // 301 after
    };
    for (const auto& f : frames) {
        clock_.now = Seconds(f.at);
        subject.motion = f.motion;
        Run();
        EXPECT_EQ(Character::GetStamp(&c_, Character::kSubjectCrossingStampSlot), Seconds(f.crossingStamp))
            << f.at;
        EXPECT_EQ(Character::GetStamp(&c_, Character::kSubjectCrossingEndStampSlot),
                  Seconds(f.crossingEndStamp))
            << f.at;
    }
    c_.knowledge = nullptr;
    Entity::ForgetState(&subject);
}

}  // namespace

namespace {

// The character's own answer: selection once in each frame of service 1, and again at once
// while a selection is pending.
TEST(ModuleReselection, RunsOnceAFrameAndAgainWhileASelectionIsPending) {
    ScopedAssertThrow assertThrow;
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    // Built in place inside a local block, so nothing frees it and the destructor is called by
    // hand at the end of the test.
    FrameState* frames = FrameState::Construct(block);
    frames->frameCounter = 7;
    ServiceLocator::Register(kFrameStateServiceId, frames, sizeof(FrameState));
    EntityClock clock{};
    // A plain Character is needed, because LateCharacter replaces WantsModuleReselection with the
    // value of a field.
    Character c;
    c.clock = &clock;
    c.flags2 |= Character::kLateUpdateFlag;

    EXPECT_TRUE(c.WantsModuleReselection()) << "never selected yet";
    // Not forced, so the selection runs on the character's own answer, and it notes frame 7 as the
    // one it selected in.
    Character::LateUpdate(&c, false);
    EXPECT_EQ(c.moduleSelectionFrame, 7u);
    EXPECT_FALSE(c.WantsModuleReselection()) << "already selected in this frame";
    // A pending selection overrides the rule of once a frame: it is asked for again within frame
    // 7, and the update that serves it clears the bit, or the answer would stay true for the rest
    // of the frame.
    c.statusFlags[8] |= Character::kSelectionPending;
    EXPECT_TRUE(c.WantsModuleReselection());
    Character::LateUpdate(&c, false);
    EXPECT_EQ(c.statusFlags[8] & Character::kSelectionPending, 0);
    EXPECT_FALSE(c.WantsModuleReselection());
    frames->frameCounter = 8;
    EXPECT_TRUE(c.WantsModuleReselection()) << "a new frame";

    // The service is withdrawn before the frame state is destroyed, so the locator is not left
    // pointing at a dead object in a local block.
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    frames->~FrameState();
}

}  // namespace
