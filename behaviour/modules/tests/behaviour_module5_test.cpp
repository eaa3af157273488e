/*
 * Drives behaviour module 5 through its approach, hold, act and retreat states with a scripted
 * engager, target record, group mate and clock. Tick steps the module's state runner, while
 * Continue asks its Update whether it should go on at all; both sync the runner so that a state
 * change shows at once. Effects are read from the current state, the task on the controller, the
 * coordinator's roles, the deferred event queue and the message queue. Several of these are shared
 * by the whole process, so the fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include <utility>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module5.h"
#include "behaviour/modules/behaviour_module59.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/actors/engagement_registry.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/curve.h"
#include "engine/data/global_switch.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/interaction/item_launch.h"
#include "engine/motion/projectile.h"
#include "engine/navigation/nav_region.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "navigation/inventory.h"
#include "navigation/nav_agent.h"
#include "tasks/action_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/point_action_tasks.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule5;

// Game time has 32 fractional bits, so one second is 4294967296 ticks and adding 1 to a time moves
// it by the smallest possible step.
GameTime Seconds(int64_t s) {
    return GameTime{s} << 32;
}

// A point on the ground plane. The engager starts at the origin with z running ahead of it, so z
// serves as the distance to a target placed with x at 0.
Vec4 At(float x, float z = 0.0f) {
    return Vec4{x, 0.0f, z, 1.0f};
}

// A variant-E character whose stance, veto, items and engage test the test sets.
class Engager : public CharacterVariantE {
public:
    int32_t GetStanceKind() const override { return stance; }
    bool IsVetoed() const override { return vetoed; }
    InventoryItem* GetCurrentItem() const override { return item; }
    // Only engage test 0 can pass; another index fails whatever the test has set.
    bool PassesEngageTest(int32_t which) const override { return which == 0 && engageTest; }
    bool IsActBlocked() const override { return blocked; }
    int32_t stance = 3;
    bool vetoed = false;
    bool blocked = false;
    bool engageTest = false;
    InventoryItem* item = nullptr;
};

// The tracked (primary) record: sighted as the test says, this old, placed here.
class TrackedEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    // Without a subject the caller gets a default handle, so out is written in either case.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    bool HasPosition() const override { return true; }
    // Initialises the whole result first, as only the position is filled in from the test.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = position;
        return out;
    }
    bool IsSeen() const override { return seen; }
    bool IsSeenRecently() const override { return recently; }
    bool HasSighting() const override { return sighted; }
    // Stores the age through out and hands the same pointer back.
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    WorldEntity* subject = nullptr;
    Vec4 position = At(0.0f, 20.0f);
    bool seen = true;
    bool recently = true;
    bool sighted = true;
    // A fixed number that doesn't grow with the clock: Advance leaves it alone, so a test that
    // wants an older record must set it.
    GameTime age = 0;
};

// Ordinary character knowledge except for the primary entry, which the test sets directly instead
// of having it chosen from what is known.
class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// An engager at the origin on a manual clock, its target 20 m ahead, a free kind-4 point 5 m
// ahead to approach from, a slot-22 component and a group it shares with a mate.
class Module5Test : public ::testing::Test {
protected:
    void SetUp() override {
        for (Character* c : {static_cast<Character*>(&engager_), static_cast<Character*>(&mate_)})
            c->clock = &clock_;
        // The ranges are what activation draws from: 10 to 20 s of acting, a distance of 4 to 8 m
        // and a rest of 30 to 60 s. Closer than 2 m counts as too close to act.
        engager_.requiredEntry = &entry_;
        entry_.actRange[0] = 10.0f;
        entry_.actRange[1] = 20.0f;
        entry_.distanceRange[0] = 4.0f;
        entry_.distanceRange[1] = 8.0f;
        entry_.restRange[0] = 30.0f;
        entry_.restRange[1] = 60.0f;
        entry_.closeDistance = 2.0f;
        engager_.typeRef.typeRecord = &type_;
        knowledge_ = new PrimaryKnowledge;  // the engager owns it
        engager_.knowledge = knowledge_;
        tracked_.subject = &target_;
        target_.transform.position = tracked_.position;
        knowledge_->primary = &tracked_;
        engager_.componentTable = CharacterComponentTable::Create();
        actions_ = CharacterComponent22::Create(&engager_);
        ComponentTable::Set(engager_.componentTable, 22, actions_);
        InteractionPoints::Reset();
        InteractionKindDef kind;
        kind.kind = Module::kFreePointKind;
        InteractionKindTable::File(GetInteractionKindTable(), kind);
        // The object needs its id before the point is placed, because the placement names the
        // object by that id. The engager's interaction list is refreshed last, when there is a
        // point to find.
        ObjectId::Make(&pointObject_);
        Transform place;
        Transform::InitIdentity(&place);
        place.position = At(0.0f, 5.0f);
        InteractionPoints::PlaceOnObject(4, place, Module::kFreePointKind, pointObject_.id);
        RefreshInteractionList(&engager_, Module::kFreePointKind);
        module_ = static_cast<Module*>(BuildBehaviourModule(5));
        ASSERT_NE(module_, nullptr);
        // Owner and runner are set up by hand in place of BehaviourModule::Init. The runner gets
        // the size of the module's largest state, so there is room for whichever one it enters.
        module_->owner = &engager_;
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
        ResetDeferredQueueStoreForTests();
        // With immediate mode off, raised events wait in the deferred queue, where Raised can
        // count them.
        GetEventServiceGlobals()->immediateMode = 0;
        GetGlobalMessageQueue()->Clear();
    }
    void TearDown() override {
        // Stopping the runner leaves the current state, and leaving can touch the engager's tasks
        // and busy flags, so it comes first, while the module is still there.
        StateRunner::Stop(&module_->runner);
        delete module_;
        // The engager frees the knowledge when it is destroyed, which is after tracked_ has gone,
        // so the entry is detached here.
        knowledge_->primary = nullptr;
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&pointObject_);
        // The registry was given the address of a fixture member and must not keep it beyond this
        // test.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        ResetDeferredQueueStoreForTests();
        GetGlobalMessageQueue()->Clear();
        EngagementRegistry::Reset();
    }
    // Puts engager and mate into one group. Tests that don't call this run the module without a
    // group, where no role can be taken by another.
    void JoinGroup() {
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        for (Character* c : {static_cast<Character*>(&engager_), static_cast<Character*>(&mate_)}) {
            c->coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, c->GetHandle()));
        }
    }
    bool CanActivate() {
        uint64_t value = 0;
        return module_->CanActivate(&engager_, &value);
    }
    void Activate() {
        module_->Activate(&engager_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    // The first sync carries out a change asked for outside the runner, such as by Activate; the
    // second makes a change asked for by this tick visible. The result is taken between them and
    // belongs to the state that was ticked.
    bool Tick() {
        StateRunner::Sync(&module_->runner);
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    // Asks the module itself, not its current state, whether it should go on. This is where the
    // tests see engagement given up.
    bool Continue() {
        const bool goOn = module_->Update(&engager_);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    bool In(const StateDescriptor& state) const { return module_->IsIn(&state); }
    void Advance(int64_t seconds) { clock_.now += Seconds(seconds); }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(engager_.taskController); }
    bool CurrentIs(const TaskTypeDescriptor* type) {
        return Current() != nullptr && TaskNode::IsOfType(Current(), type);
    }
    // Counts the events of one key still waiting in the deferred queue. Each item is cast to
    // PendingRaise unchecked, so it is meant for a queue that holds nothing but raises.
    static int32_t Raised(uint64_t event) {
        int32_t count = 0;
        const DeferredQueueStore* store = GetDeferredQueueStore();
        for (int32_t i = 0; i < store->count; ++i)
            count += static_cast<PendingRaise*>(store->items[i])->eventKey == event ? 1 : 0;
        return count;
    }

    ScopedAssertThrow assertThrow_;
    // Starting at 10000 s keeps stamps such as "900 s ago" well above zero.
    EntityClock clock_{0, Seconds(10000), 0};
    VariantRequiredEntry entry_;
    CharacterTypeRecord type_;
    Engager engager_;
    Engager mate_;
    Character target_;
    PrimaryKnowledge* knowledge_ = nullptr;
    TrackedEntry tracked_;
    CharacterComponent22* actions_ = nullptr;
    ActorCoordinator coordinator_;
    EngineObject pointObject_{};
    Module* module_ = nullptr;
};

TEST_F(Module5Test, ItStartsOnATrackedTargetWithFreeHandsOutsideTheWindowAsItsCurvesAllow) {
    InventoryItem tool(1);
    // Both curves are flat, so it doesn't matter where the module reads them: one gives 5, the
    // other 0, on either side of the alert level of 1 set below.
    const CurvePoint high[] = {{0.0f, 5.0f}, {200.0f, 5.0f}};
    const CurvePoint low[] = {{0.0f, 0.0f}, {200.0f, 0.0f}};
    const Curve highCurve{high, 2};
    const Curve lowCurve{low, 2};
    struct Case {
        const char* what;
        bool tracked, sighted, window;
        int32_t itemKind;  // -1: none
        const Curve* view;
        const Curve* time;
        bool eventSourceNoted;
        bool activates;
    };
    // With curves present, one of them above the alert level is enough, and with none there is no
    // such gate. A missing sighting or a noted event source needn't stop it alone: the last row
    // starts without a sighting, while the third row, with both, is refused.
    const Case cases[] = {
        {"a sighted target, no curves", true, true, false, -1, nullptr, nullptr, false, true},
        {"nothing tracked", false, true, false, -1, nullptr, nullptr, false, false},
        {"never sighted, an event source noted", true, false, false, -1, nullptr, nullptr, true, false},
        {"within the timed window", true, true, true, -1, nullptr, nullptr, false, false},
        {"an item of kind 5", true, true, false, 5, nullptr, nullptr, false, false},
        {"an item of kind 20", true, true, false, 20, nullptr, nullptr, false, true},
        {"a view curve above the alert level", true, true, false, -1, &highCurve, nullptr, false, true},
        {"curves, an event source noted", true, true, false, -1, &highCurve, nullptr, true, false},
        {"both curves below the alert level", true, true, false, -1, &lowCurve, &lowCurve, false, false},
        {"a time curve above the alert level", true, true, false, -1, &lowCurve, &highCurve, false, true},
        {"never sighted", true, false, false, -1, nullptr, nullptr, false, true},
    };
    engager_.alertLevel = 1.0f;
    tracked_.Kind = 2;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        knowledge_->primary = k.tracked ? &tracked_ : nullptr;
        tracked_.sighted = k.sighted;
        // An end 5 s ahead puts the character inside the window; an end of 0 is long past.
        engager_.timedWindowEnd = k.window ? clock_.now + Seconds(5) : 0;
        tool.kind = k.itemKind;
        engager_.item = k.itemKind >= 0 ? &tool : nullptr;
        type_.engageViewCurve = k.view;
        type_.engageTimeCurve = k.time;
        engager_.variantFlagsB = k.eventSourceNoted ? CharacterVariantE::kEventSourceNoted : 0;
        EXPECT_EQ(CanActivate(), k.activates);
    }

    // The time curve reads a kind-2 record at the smaller of its age and the time since the
    // notice, a kind-3 one further on by the curve's second point, other kinds at 0.
    const CurvePoint rising[] = {{0.0f, 0.0f}, {10.0f, 5.0f}};
    // With age 0, kinds 2 and 5 read the curve at 0 and get 0, below the alert level of 1. Kind 3
    // is read 10 further on, at the second point, and gets 5, so it alone starts.
    const Curve risingCurve{rising, 2};
    knowledge_->primary = &tracked_;
    tracked_.sighted = true;
    engager_.timedWindowEnd = 0;
    engager_.item = nullptr;
    engager_.variantFlagsB = 0;
    // The view curve is kept below the alert level so that the time curve alone decides.
    type_.engageViewCurve = &lowCurve;
    type_.engageTimeCurve = &risingCurve;
    for (const auto& [kind, activates] : {std::pair{2, false}, std::pair{3, true}, std::pair{5, false}}) {
        tracked_.Kind = kind;
        EXPECT_EQ(CanActivate(), activates) << "kind " << kind;
    }

    // In a group whose engage role is taken, only bit 11 of the type's flag word lets it start.
    knowledge_->primary = &tracked_;
    engager_.item = nullptr;
    engager_.variantFlagsB = 0;
    type_.engageViewCurve = type_.engageTimeCurve = nullptr;
    JoinGroup();
    // The mate holds the engage role before the engager asks for it. With the type's flag word
    // still clear, that doesn't prevent the start.
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &mate_, Module::kEngageRole, 0));
    EXPECT_TRUE(CanActivate());
    // Now the taken role counts: the start that has just passed is refused until the mate drops
    // the role.
    type_.flagWord = Module::kRelaxedGroupGate;
    EXPECT_FALSE(CanActivate());
    ActorCoordinator::DropRole(&coordinator_, &mate_, Module::kEngageRole);
    EXPECT_TRUE(CanActivate()) << "the group wants it in the engage role";

    // A plain Character is turned down by CanActivate and Update. End and Activate give no result
    // to check, so for them it is enough that they return without an assert.
    Character plain;
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&plain, &value)) << "only a variant-E character";
    EXPECT_FALSE(module_->Update(&plain));
    module_->End(&plain);
    module_->Activate(&plain, 0, 0);
}

TEST_F(Module5Test, ItApproachesHoldsActsAndRestsBeforeActingAgain) {
    // Takes the three numbers the module is about to draw, then seeds again so that it draws the
    // same ones. The order matters: act time, distance, rest. A draw of 0.5 in each would give 15
    // s, 6 m and 45 s.
    SeedRandom(11);
    const float r[3] = {RandomFloat01(), RandomFloat01(), RandomFloat01()};
    SeedRandom(11);
    Activate();
    ASSERT_TRUE(In(Module::kApproachState));
    EXPECT_EQ(module_->actDuration, SecondsToClockTicks(10.0f + r[0] * 10.0f));
    EXPECT_FLOAT_EQ(module_->actRange, 4.0f + r[1] * 4.0f);
    EXPECT_FLOAT_EQ(module_->restTime, 30.0f + r[2] * 30.0f);
    EXPECT_EQ(engager_.navAgent.mode, Module::kHoldNavMode);
    EXPECT_NE(Character::BusyFlags(&engager_) & Character::kBusy, 0) << "busy while it approaches";
    EXPECT_EQ(engager_.faceRequest.kind, Character::FaceRequest::kDefault);
    EXPECT_EQ(engager_.faceRequest.until, clock_.now + SecondsToClockTicks(BehaviourModule59::kHoldSeconds));

    EXPECT_TRUE(Tick());
    ASSERT_TRUE(CurrentIs(MoveToTask::StaticType())) << "a move to the free point";
    // The destination is the free point at z = 5, not the target at 20 m, and the point is noted
    // as the engager's interaction.
    EXPECT_FLOAT_EQ(static_cast<MoveToTask*>(Current())->params.destination.position.z, 5.0f);
    EXPECT_EQ(engager_.interaction.pointId, 4);
    // Completing the move leads to the hold; a failed move, as in the navigation mode test, leads
    // to another move instead.
    TaskNode::Complete(Current());
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(In(Module::kHoldState));
    EXPECT_TRUE(CurrentIs(TaskA268::StaticType()));

    // Out of its act range the hold goes back to approaching until the act time has passed.
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kApproachState));
    Tick();
    TaskNode::Complete(Current());
    Tick();
    ASSERT_TRUE(In(Module::kHoldState));

    // Within the act range, with a clear line to a slow target: it acts.
    tracked_.position = At(0.0f, 3.0f);
    // At 3 m the target is inside even the smallest distance that can be drawn, 4 m, and still
    // outside the close distance of 2 m, so the random draw can't change the outcome.
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(In(Module::kActState));
    EXPECT_EQ(engager_.activityFlags & CharacterVariantE::kRecentlyActed, 0);
    EXPECT_EQ(engager_.faceRequest.until, clock_.now) << "the act faces without a hold";
    // The end of the act is exclusive: at exactly the drawn duration it still acts, and one clock
    // tick later it is approaching again.
    const GameTime act = module_->actDuration;
    clock_.now += act;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kActState)) << "the act lasts its drawn time";
    clock_.now += 1;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kApproachState));
    EXPECT_NE(engager_.activityFlags & CharacterVariantE::kRecentlyActed, 0);
    // The rest is counted from the end of the act, not from its beginning.
    EXPECT_EQ(module_->restStart, clock_.now);

    // Resting: no act before the drawn rest has passed since the act ended.
    const GameTime rest = SecondsToClockTicks(module_->restTime);
    // One second short of the rest it may not act, and at exactly the full rest it may, so this
    // limit is inclusive, unlike that of the act.
    clock_.now += rest - Seconds(1);
    EXPECT_FALSE(module_->ShouldAct(0));
    clock_.now += Seconds(1);
    EXPECT_TRUE(module_->ShouldAct(0));

    // Each remaining refusal changes one condition at a time, with the rest already over. The
    // target goes back to 3 m before the veto is judged, so that the distance can't be the cause.
    tracked_.position = At(0.0f, 1.0f);
    EXPECT_FALSE(module_->ShouldAct(0)) << "closer than the close distance";
    engager_.vetoed = true;
    tracked_.position = At(0.0f, 3.0f);
    EXPECT_FALSE(module_->ShouldAct(0)) << "vetoed";
    engager_.vetoed = false;
    // Confirms that it would act again before the next obstacle is added.
    EXPECT_TRUE(module_->ShouldAct(0));
    CharacterComponentC blocking;
    blocking.busy = 1;
    auto* table = static_cast<CharacterComponentTable*>(engager_.componentTable);
    table->componentC = &blocking;
    EXPECT_FALSE(module_->ShouldAct(0)) << "its blocking component is busy";
    // The component is a local, so the table must let go of it before the test ends.
    table->componentC = nullptr;
}

TEST_F(Module5Test, NavigationMode11LastsEightCompletedMoves) {
    JoinGroup();
    // The role needs room for two, since the mate takes it first and the engager has to come
    // second.
    ASSERT_TRUE(ActorCoordinator::SetRoleLimit(&coordinator_, Module::kApproachRole, 2));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &mate_, Module::kApproachRole, 0));
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &engager_, Module::kApproachRole, 0));
    Activate();
    EXPECT_EQ(engager_.navAgent.mode, Module::kApproachNavMode) << "second in the approach role";
    // In each pass one tick hands a move and the next sees it ended. The special mode is still set
    // after the eighth move and is back to the default after the ninth.
    for (int32_t move = 1; move <= 9; ++move) {
        SCOPED_TRACE(move);
        Tick();
        ASSERT_TRUE(CurrentIs(MoveToTask::StaticType()));
        // A failed move counts toward the eight as well, and it keeps the module approaching, so
        // the next pass finds a new move instead of a hold.
        TaskNode::Finish(Current(), kMoveToFailed);
        Tick();
        EXPECT_EQ(engager_.navAgent.mode,
                  move <= 8 ? Module::kApproachNavMode : Character::kDefaultNavAgentMode);
    }
}

TEST_F(Module5Test, WithItsTypesEngageByteAPassingEngageTestEndsTheApproachWithoutAMove) {
    type_.engageByte = 1;
    engager_.engageTest = true;
    Activate();
    EXPECT_TRUE(Tick());
    EXPECT_EQ(Current(), nullptr);
    // The engage test still passes here; clearing the byte alone brings the move back. It is
    // changed after activation, so the module reads it as it goes and not once at the start.
    type_.engageByte = 0;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(CurrentIs(MoveToTask::StaticType()));
}

TEST_F(Module5Test, AHoldReevaluatesFrom300SecondsAndRestartsWhenClose) {
    entry_.actRange[0] = -1.0f;  // the act time never makes it act
    tracked_.position = At(0.0f, 30.0f);
    Activate();
    Tick();
    // Completing the approach move is the way into the hold, whose own clock starts from there.
    TaskNode::Complete(Current());
    Tick();
    ASSERT_TRUE(In(Module::kHoldState));
    engager_.statusFlags[3] |= 0x08;  // the retreat flag keeps it holding
    engager_.engageTest = true;       // close enough to restart the hold
    // TimeInState tells a hold that went on from one that was entered again: it reads 299 s here
    // and 0 after one more second, so the evaluation comes at exactly 300 s.
    Advance(299);
    Tick();
    EXPECT_EQ(module_->TimeInState(), Seconds(299)) << "no evaluation before 300 s";
    Advance(1);
    Tick();
    EXPECT_TRUE(In(Module::kHoldState));
    EXPECT_EQ(module_->TimeInState(), 0) << "a fresh hold";
    // Stopping the runner leaves the hold as a change of state would, which shows what its exit
    // has to undo.
    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(Character::BusyFlags(&engager_) & Character::kBusy, 0) << "leaving the hold clears busy";
    EXPECT_EQ(Current(), nullptr) << "and cancels its task";
}

TEST_F(Module5Test, ARunningApproachMoveKeepsItsModeAndSelectedEntry1KeepsTheModeCode) {
    for (const int32_t selected : {0, 1}) {
        SCOPED_TRACE(selected);
        engager_.selectedEntry = selected;
        // 7 is planted as a value that activation would overwrite with 2; it survives only when
        // entry 1 is selected.
        engager_.modeCode = 7;
        Activate();
        EXPECT_EQ(engager_.modeCode, selected == 1 ? 7 : 2);
        EXPECT_TRUE(Tick());
        ASSERT_TRUE(CurrentIs(MoveToTask::StaticType()));
        auto* move = static_cast<MoveToTask*>(Current());
        // Changes the running move behind the module's back. The next tick must set the option to
        // 1 again on the same task, without handing a new one.
        move->SetMoveMode(3);
        EXPECT_TRUE(Tick());
        EXPECT_TRUE(In(Module::kApproachState)) << "the move still runs";
        EXPECT_EQ(Current(), move);
        EXPECT_EQ(move->params.settings.moveMode, 1) << "the running move takes the wanted option again";
        StateRunner::Stop(&module_->runner);
    }
}

TEST_F(Module5Test, ARetreatGivesTheTargetUpAfter900SecondsOnlyWhileItsActionsAreIdle) {
    Activate();
    // This status bit turns the approach into a retreat on the next tick.
    engager_.statusFlags[3] |= 0x08;
    Tick();
    ASSERT_TRUE(In(Module::kRetreatState));
    // The player is set to playing before the clock passes 900 s, so the first tick shows that
    // time alone doesn't end it. Once the player is idle, the same clock reading does.
    actions_->mainPlayer.state = AnimActionPlayer::kPlaying;
    Advance(901);
    EXPECT_TRUE(Tick()) << "its actions play";
    actions_->mainPlayer.state = 0;
    EXPECT_FALSE(Tick()) << "it gives up";
}

// Retreating on a walkable floor, with the move handed: a target of the kind it turns back for,
// seen within 300 s, sends it back to the approach; any other target, or one seen too long ago,
// keeps it retreating.
TEST_F(Module5Test, ARetreatTurnsBackToTheApproachOnlyForARecentTargetOfItsKind) {
    // Descriptor and registration are static because the registry is given the descriptor's
    // address and nothing here takes it out again. The lambda runs once per process, even if the
    // test is repeated.
    static ClassDescriptor turnBackKind{};
    static const bool registered = [] {
        TypeRegistry::Register(&turnBackKind, nullptr, Module::kRetreatKind, nullptr, 0,
                               Character::kTypeHash);
        TypeRegistry::Build();
        return true;
    }();
    ASSERT_TRUE(registered);
    // Both the walkable area and the region span 100 by 100 m around the origin, so the engager,
    // its target at 20 m and the ground for a retreat lie inside them.
    NavigationService::AddWalkableArea({-50, -1, -50, 0}, {50, 1, 50, 0});
    NavRegions::Add({{-50, -1, -50, 0}, {50, 1, 50, 0}, nullptr, NavRegions::kAllObjects});
    const TypeRecord* plainType = target_.typeRecord;
    struct Case {
        const char* what;
        bool ofTheKind;
        int64_t seenAgo;
        bool approaches;
    };
    // The limit is exclusive: at 299 s it turns back, at 300 s it goes on retreating. The last row
    // shows that a fresh sighting is no help for a target of another kind.
    const Case cases[] = {
        {"of the kind, just seen", true, 0, true},
        {"of the kind, seen 299 s ago", true, 299, true},
        {"of the kind, seen 300 s ago", true, 300, false},
        {"a plain character", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target_.typeRecord = c.ofTheKind ? TypeRegistry::RecordOf(&turnBackKind) : plainType;
        tracked_.age = Seconds(c.seenAgo);
        Activate();
        engager_.statusFlags[3] |= 0x08;
        // Three ticks are needed: one to go from approach to retreat, one to hand the move and
        // one, with the move running, to decide whether to turn back.
        Tick();
        ASSERT_TRUE(In(Module::kRetreatState));
        EXPECT_TRUE(Tick()) << "the retreat move is handed";
        ASSERT_TRUE(CurrentIs(MoveToTask::StaticType()));
        EXPECT_TRUE(Tick());
        EXPECT_EQ(In(Module::kApproachState), c.approaches);
        EXPECT_EQ(In(Module::kRetreatState), !c.approaches);
        // Stops the runner, clears the retreat bit and cancels the move, so the next case starts
        // from an ordinary approach and not from the end of this one.
        StateRunner::Stop(&module_->runner);
        engager_.statusFlags[3] &= static_cast<uint8_t>(~0x08);
        TaskControllerBase::CancelCurrent(engager_.taskController);
    }
    target_.typeRecord = plainType;
    // The floor and the region belong to process-wide services that TearDown doesn't reset.
    NavigationService::Reset();
    NavRegions::Reset();
}

TEST_F(Module5Test, TheOneTimeEventIsRaisedAtMostOncePerActivation) {
    engager_.typeRef.typeRecord = &type_;
    type_.typeCode = Module::kTalkingTypeCode;
    engager_.linkedEntity = mate_.GetHandle();
    engager_.statusFlags[0] |= 0x02;
    CharacterComponentB timer;
    timer.duration = Seconds(900);
    static_cast<CharacterComponentTable*>(engager_.componentTable)->componentB = &timer;
    // Both times are set at their limits: a record aged 899 s passes where one of 900 s fails
    // below, and an event stamp exactly 900 s old is old enough.
    tracked_.age = Seconds(899);
    engager_.eventStamp = clock_.now - Seconds(900);
    Activate();
    EXPECT_TRUE(Continue());
    // The second call finds the conditions unchanged, so the count of one shows that the module
    // remembers having raised the event.
    EXPECT_TRUE(Continue());
    EXPECT_EQ(Raised(Module::kOnceEvent), 1);

    ResetDeferredQueueStoreForTests();
    tracked_.age = Seconds(900);  // the times fail: nothing raised, and not asked again
    Activate();
    EXPECT_TRUE(Continue());
    // The times would pass again now, but the flag was set by the first check although nothing was
    // raised, so the question is closed for this activation.
    tracked_.age = Seconds(10);
    EXPECT_TRUE(Continue());
    EXPECT_EQ(Raised(Module::kOnceEvent), 0);
    EXPECT_NE(module_->moduleFlags & Module::kEventRaised, 0);
    // The timer is a local, so the table drops it before the test returns.
    static_cast<CharacterComponentTable*>(engager_.componentTable)->componentB = nullptr;
}

TEST_F(Module5Test, WithTheEventSourceNotedItGoesOnOnlyWhileHolding) {
    tracked_.sighted = false;  // a sighted target keeps it engaged in any state
    Activate();
    engager_.variantFlagsB |= CharacterVariantE::kEventSourceNoted;
    EXPECT_FALSE(Continue()) << "approaching";
    engager_.timedWindowEnd = clock_.now + Seconds(5);
    EXPECT_TRUE(Continue()) << "within its timed window";
    engager_.timedWindowEnd = 0;
    // Enters the hold directly instead of walking there. The sync is needed because Update judges
    // the state the runner is really in.
    module_->EnterHoldState();
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(Continue());
    // Blocking wins even over the hold, which has just been enough to keep the module going.
    module_->Block();
    EXPECT_FALSE(Continue()) << "blocked";
}

TEST_F(Module5Test, TheRetreatGateKeepsItEngagedOnlyWhileRetreatingUnlessTheGlobalSwitchIsOn) {
    tracked_.sighted = false;  // a sighted target keeps it engaged in any case
    entry_.retreatGate = 1;
    Activate();
    EXPECT_FALSE(Continue()) << "its target in sight, not retreating";
    engager_.statusFlags[3] |= 0x08;
    EXPECT_TRUE(Continue()) << "retreating";
    // With the retreat bit gone, the gate would refuse again, so the next answer depends on the
    // switch alone.
    engager_.statusFlags[3] = 0;
    GlobalSwitch on;
    on.on = 1;
    // The switch is registered by address and its byte is read at each check, so flipping it below
    // needs no new registration. It is a local, so it has to be unregistered before the test ends.
    NameRegistry::Register(Module::kGlobalSwitch, &on);
    EXPECT_TRUE(Continue()) << "the global switch is on";
    on.on = 0;
    EXPECT_FALSE(Continue()) << "a filed switch whose byte is clear is off";
    NameRegistry::Unregister(Module::kGlobalSwitch);
}

TEST_F(Module5Test, OnlyATalkingTypeTellsItsGroupWhenItEnds) {
    JoinGroup();
    // The mate shares the type record the engager got in SetUp, so changing the type code in the
    // loop changes both of them.
    mate_.typeRef.typeRecord = &type_;
    for (const auto& [typeCode, mateBlocked] :
         {std::pair{6, false}, std::pair{3, false}, std::pair{6, true}}) {
        SCOPED_TRACE(testing::Message() << typeCode << (mateBlocked ? ", the mate blocked" : ""));
        type_.typeCode = typeCode;
        mate_.blocked = mateBlocked;
        // Emptied in each round so that the size afterwards counts only what this End sent.
        GetGlobalMessageQueue()->Clear();
        Activate();
        // The role is taken by hand so that its absence afterwards shows End dropped it. That, the
        // end stamp and the navigation mode are checked in all three rounds, whether or not a
        // message was sent.
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &engager_, Module::kEngageRole, 0));
        module_->End(&engager_);
        EXPECT_EQ(GetGlobalMessageQueue()->Size(), typeCode == 6 && !mateBlocked ? 1u : 0u);
        EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &engager_, Module::kEngageRole));
        EXPECT_EQ(engager_.moduleEndStamp, clock_.now);
        EXPECT_EQ(engager_.navAgent.mode, Character::kDefaultNavAgentMode);
    }
    // Two of the three rounds ran with type 6, yet there is one entry: filing again adds no
    // duplicate, and End doesn't take it out.
    EXPECT_EQ(EngagementRegistry::Count(), 1) << "the talking type filed itself once";
}

TEST_F(Module5Test, ItAnswersItsMessages) {
    Activate();
    NamedMessage state;
    state.id = Module::kActionStateQuery;
    actions_->runFlags = CharacterComponent22::kMainRunning;
    module_->OnMessage(&engager_, &state);
    EXPECT_EQ(state.result.tag, ValueTag::Bool);
    EXPECT_TRUE(state.result.GetBool());

    // The entry's item and the launch definition must share the key 0x77, or there would be no
    // definition for the launch to use.
    entry_.entryItem = 0x77;
    ASSERT_TRUE(ItemLaunches::FileDefinition({0x77, 0, 0.0f}));
    // The launch count is kept for the whole process, so the checks compare with this starting
    // value and not with zero.
    const int64_t launches = Projectile::GetLaunchCount();
    NamedMessage launch;
    launch.id = Module::kLaunchMessage;
    knowledge_->primary = nullptr;
    module_->OnMessage(&engager_, &launch);
    EXPECT_EQ(Projectile::GetLaunchCount(), launches) << "no primary record, no launch";
    knowledge_->primary = &tracked_;
    engager_.transform.position = At(3.0f);
    engager_.launchOffset = Vec4{0.0f, 1.0f, 0.5f, 0.0f};
    module_->OnMessage(&engager_, &launch);
    EXPECT_FLOAT_EQ(engager_.launchPointLocal.y, 1.0f) << "the launch point, kept in its own frame";
    EXPECT_FLOAT_EQ(engager_.launchPointLocal.z, 0.5f);
    EXPECT_EQ(Projectile::GetLaunchCount(), launches + 1);
    // One notification for two launch messages: the one refused for want of a primary record
    // didn't notify the action component either.
    EXPECT_EQ(actions_->notifications, 1u);

    NamedMessage use;
    use.id = Module::kUseItemMessage;
    // Sent first without an argument, which selects the default key, then again with a key added
    // to the same message, which takes its place.
    module_->OnMessage(&engager_, &use);
    EXPECT_EQ(engager_.lastUsedItemKey, Module::kDefaultItemKey);
    use.AddArg(TypedValue::MakeKey(0x55));
    module_->OnMessage(&engager_, &use);
    EXPECT_EQ(engager_.lastUsedItemKey, 0x55u);
    // The fixture doesn't clear projectiles or launch definitions, so the test that files them
    // does it here.
    Projectile::ResetForTests();
    ItemLaunches::Reset();
}

}  // namespace
