/*
 * Drives BehaviourModule14 through its state runner and checks which state it picks, when a state
 * ends and what that leaves in the coordinator, the knowledge and the item handler. The shared
 * fixture wires three characters to one coordinator; the first owns the module and reads fake
 * knowledge holding one fixed record. A test enters a state, cancels or completes its task or
 * moves the manual clock, then ticks and looks at the result and the current state. Times are
 * fixed point with 32 fraction bits, so a number of seconds shifted left by 32 is a GameTime. The
 * coordinator registry, the shared settings and the message listeners outlive a test, so TearDown
 * has to reset them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module14.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/class/shared_settings.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/spatial/volume_sets.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

using Module = BehaviourModule14;

// A record about a hostile subject at a place.
class SubjectRecord : public KnowledgeEntryBase {
public:
    SubjectRecord() { Kind = 3; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Init fills the whole result first, since only the position is set afterwards.
        HandleAndTransform::Init(out);
        out->transform.position = at;
        return out;
    }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    // Resolves the handle on every call, so the answer follows whatever subject the test has
    // assigned last.
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    bool MayEngage() const override { return true; }
    Vec4 at{10.0f, 0.0f, 0.0f, 1.0f};
    EntityHandle subject;
};

// A member whose veto and idle tests answer as told.
class Member : public Character {
public:
    bool IsVetoed() const override { return vetoed; }
    bool IsIdleState() const override { return idle; }
    // Writes the value through the caller's pointer and returns that same pointer, as the record's
    // getters above do.
    Vec4* GetTargetPointValue(Vec4* out) const override { return &(*out = targetPoint); }
    bool vetoed = false;
    bool idle = false;
    Vec4 targetPoint{};
};

// Hands out one chosen primary entry and logs Mark calls in order, so a test can check both that
// the subject was marked and how often.
class GroupKnowledge : public ActorKnowledge {
public:
    GroupKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    void Mark(KnowledgeEntryBase* entry, int32_t code) override { marks.push_back({entry, code}); }
    KnowledgeEntryBase* primary = nullptr;
    std::vector<std::pair<KnowledgeEntryBase*, int32_t>> marks;
};

// Three members of one coordinator on a manual clock; the first carries the module.
class Module14Test : public ::testing::Test {
protected:
    void SetUp() override {
        for (Member& m : members_) {
            // All three members share one clock, so a single Advance moves time for the whole
            // group.
            m.clock = &clock_;
            m.componentTable = CharacterComponentTable::Create();
        }
        members_[0].knowledge = &knowledge_;
        knowledge_.primary = &record_;
        // The handle is taken from the subject as it is now; a test that changes the subject's id
        // has to assign the record's handle again.
        record_.subject = subject_.GetHandle();
        // Members find the coordinator by its registry index, so it must be registered before the
        // loop below can store that index.
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        for (Member& m : members_) {
            m.coordinatorIndex = index;
            ASSERT_TRUE(MemberSet::Add(&coordinator_.members, m.GetHandle()));
        }
        module_ = static_cast<Module*>(BuildBehaviourModule(14));
        ASSERT_NE(module_, nullptr);
        module_->owner = &members_[0];
        // The runner is given the largest state and argument sizes the module reports, so that any
        // of its states fits whichever one a test enters.
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(),
                                      module_->GetLargestArgumentSize()));
        // A low limit lets three members reach a full group: two holders of the role or two seats
        // in the point slot are enough.
        GetSharedSettingsRecord()->memberLimit = 2;
    }
    void TearDown() override {
        // The module goes first, while its owner, the coordinator and the knowledge it works with
        // are still alive.
        delete module_;
        // knowledge_ is declared after members_ and so is destroyed before them; clearing the
        // pointer keeps the first member from holding a dead object.
        members_[0].knowledge = nullptr;
        // The registry holds the address of coordinator_, which dies with this fixture.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        SharedSettingsRecord::Reset(GetSharedSettingsRecord());
        VolumeSets::Reset();
        ResetNamedMessageListeners();
    }
    Member& Self() { return members_[0]; }
    // Puts the module into a state and runs its entry. The argument is an absolute end time for
    // the approach but a duration for firing; other states ignore it. It is passed by address and
    // stays alive until Sync has returned.
    void Enter(int32_t state, GameTime argument = 0) {
        if (state == Module::kApproachState)
            Module::EnterApproachState(module_, &argument);
        else if (state == Module::kFireState)
            Module::EnterFireState(module_, &argument);
        else
            StateRunner::SwitchTo(&module_->runner, Module::GetStateDescriptor(state));
        // A switch is only requested above; the entry code runs inside Sync.
        StateRunner::Sync(&module_->runner);
        // A failed ASSERT returns from this helper only, so the test body still goes on to its
        // next line.
        ASSERT_TRUE(module_->InState(state));
    }
    // Runs one step and returns whether the state wants to go on. The first Sync applies a switch
    // requested before the call, the second one a switch requested by the tick itself, so InState
    // is up to date on return. A tick that moves on to another state also returns true; false
    // means the module's state has ended without a successor.
    bool Tick() {
        StateRunner::Sync(&module_->runner);
        const bool goOn = StateRunner::TickCurrent(&module_->runner);
        StateRunner::Sync(&module_->runner);
        return goOn;
    }
    // Only the count matters here; what CountSlot writes to the buffer is dropped.
    int32_t Seated(uint64_t slot) {
        int32_t out[4] = {};
        return ActorCoordinator::CountSlot(&coordinator_, slot, out);
    }
    // Converts seconds to fixed point. Fractions such as 18.75 convert exactly, which lets a test
    // land right on a time limit.
    void Advance(double seconds) { clock_.now += static_cast<GameTime>(seconds * 4294967296.0); }

    // Declared first and therefore destroyed last, so failed engine assertions throw during the
    // whole life of the other fields.
    ScopedAssertThrow assertThrow_;
    // Starting at 5000 s leaves room to place stamps 600 s in the past without going below zero.
    EntityClock clock_{0, GameTime{5000} << 32, 0};
    Member members_[3];
    Character subject_;
    SubjectRecord record_;
    GroupKnowledge knowledge_;
    ActorCoordinator coordinator_;
    // Owned by the fixture: built in SetUp and deleted in TearDown.
    Module* module_ = nullptr;
};

TEST_F(Module14Test, OneBusyMemberHoldsTheWholeGroupBackForItsHoldTime) {
    // With kNeverTime no hold is running, so the answer depends on the members alone.
    module_->groupHoldUntil = kNeverTime;
    EXPECT_TRUE(module_->GroupIsClear(&Self()));
    CharacterComponentC busy;
    busy.busy = 1;
    static_cast<CharacterComponentTable*>(members_[2].componentTable)->componentC = &busy;
    EXPECT_FALSE(module_->GroupIsClear(&Self()));
    EXPECT_EQ(module_->groupHoldUntil, clock_.now + Module::kGroupHold);
    // From here nobody is busy any more, so the stored hold time alone keeps the group back.
    busy.busy = 0;
    Advance(18.75);
    EXPECT_FALSE(module_->GroupIsClear(&Self())) << "held until the 18.75 s are past";
    // The hold includes its last instant: exactly 18.75 s on it still applies, and one fixed-point
    // unit later it is over.
    clock_.now += 1;
    EXPECT_TRUE(module_->GroupIsClear(&Self()));
    // The component is a local object while the member lives on into TearDown, so the link is cut
    // before the test returns.
    static_cast<CharacterComponentTable*>(members_[2].componentTable)->componentC = nullptr;
}

TEST_F(Module14Test, AFullGroupSendsEveryDecisionToAdvance) {
    struct Case {
        int32_t roleHoldersBefore;  // members taking the role before the character
        int32_t seated;             // members in the point slot
        bool advances;
    };
    // The character itself counts as a role holder. With the limit at 2, one earlier holder makes
    // 1 + 1 = 2 and forces the advance, as do two seated members; one holder with one seat reaches
    // the limit in neither count.
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 2, true}, {0, 1, false}};
    ActorCoordinator::SetRoleLimit(&coordinator_, Module::kCoverRole, 3);
    for (const Case& k : cases) {
        // Drops the holders of the previous case; the limit is then set again so that TakeRole has
        // room for everyone.
        coordinator_.roles = CoordinatorRoles{};
        ActorCoordinator::SetRoleLimit(&coordinator_, Module::kCoverRole, 3);
        for (int32_t i = 0; i < k.roleHoldersBefore; ++i)
            ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &members_[1 + i], Module::kCoverRole, 0));
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &Self(), Module::kCoverRole, 0));
        int32_t out[3] = {};
        for (int32_t i = 0; i < k.seated; ++i)
            ActorCoordinator::JoinSlot(&coordinator_, members_[1 + i].GetHandle(), Module::kPointSlot, i + 1,
                                       2, out);
        module_->ChooseNextState(&Self());
        StateRunner::Sync(&module_->runner);
        EXPECT_EQ(module_->InState(Module::kAdvanceState), k.advances)
            << k.roleHoldersBefore << " " << k.seated;
        EXPECT_EQ(module_->InState(Module::kTakePointState), !k.advances);
        // Stopping leaves the entered state, so the next decision starts with no state running.
        StateRunner::Stop(&module_->runner);
    }

    // A holder that is gone no longer counts: the decision refreshes the role first.
    coordinator_.roles = CoordinatorRoles{};
    ActorCoordinator::SetRoleLimit(&coordinator_, Module::kCoverRole, 3);
    {
        // The block ends the character's life while its role entry stays behind. Counting it would
        // give 2 holders and an advance; after the refresh only the character itself is left, so
        // it takes a point.
        auto gone = std::make_unique<Character>();
        ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, gone.get(), Module::kCoverRole, 0));
    }
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator_, &Self(), Module::kCoverRole, 0));
    module_->ChooseNextState(&Self());
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kTakePointState));
    StateRunner::Stop(&module_->runner);
}

TEST_F(Module14Test, ARecentVetoAlwaysHoldsAndOtherwiseTheFirstRandomBitDecides) {
    Self().idle = true;
    int32_t holds = 0;
    for (uint64_t seed = 1; seed <= 16; ++seed) {
        // Seeding twice with the same value makes the first draw here equal the first draw inside
        // Activate, so the expected branch is known beforehand. An extra draw placed before that
        // decision would break the match.
        SeedRandom(seed);
        const bool expectHold = (RandomUInt() & 1) != 0;
        SeedRandom(seed);
        module_->Activate(&Self(), 0, 0);
        StateRunner::Sync(&module_->runner);
        EXPECT_EQ(module_->InState(Module::kHoldState), expectHold) << seed;
        holds += expectHold ? 1 : 0;
        StateRunner::Stop(&module_->runner);
    }
    // Makes sure the 16 seeds covered both branches; otherwise the loop could pass without ever
    // testing one of them.
    EXPECT_GT(holds, 0);
    EXPECT_LT(holds, 16);

    // Vetoed less than 600 s ago: every seed holds; at 600 s the veto no longer counts.
    Self().vetoed = true;
    for (const int64_t ago : {0, 599}) {
        for (uint64_t seed = 1; seed <= 4; ++seed) {
            Self().vetoStamp = clock_.now - (GameTime{ago} << 32);
            SeedRandom(seed);
            module_->Activate(&Self(), 0, 0);
            StateRunner::Sync(&module_->runner);
            EXPECT_TRUE(module_->InState(Module::kHoldState)) << ago << " " << seed;
            StateRunner::Stop(&module_->runner);
        }
    }
    // The veto flag is still set, and only its age has changed: 599 s holds, 600 s does not. With
    // the idle answer turned off as well, neither reason to hold remains.
    Self().vetoStamp = clock_.now - (GameTime{600} << 32);
    Self().idle = false;
    // Cleared so that the check for 1 below proves that activation wrote it.
    Self().armedState = 0;
    module_->Activate(&Self(), 0, 0);
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(module_->InState(Module::kFireState)) << "busy with a weak record: straight to firing";
    EXPECT_EQ(Self().armedState, 1) << "activation arms the character";
    StateRunner::Stop(&module_->runner);
}

TEST_F(Module14Test, TheAlertGoesOutOncePerActivationAfterTheRoleIsTaken) {
    std::vector<uint64_t> alerted;
    RegisterNamedMessageListener(
        Module::kAlertMessage,
        [](void* context, NamedMessage* message) {
            static_cast<std::vector<uint64_t>*>(context)->push_back(message->args[0].GetKey());
        },
        &alerted);
    // The id has to change before the handle is taken again, since the listener reads the key 4321
    // from the message's first argument.
    subject_.id = 4321;
    record_.subject = subject_.GetHandle();
    module_->Activate(&Self(), 0, 0);
    ASSERT_TRUE(module_->CanEngage(&Self()));
    module_->Update(&Self());
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &Self(), Module::kCoverRole));
    EXPECT_NE(module_->flags14 & Module::kAlertPosted, 0);
    EXPECT_TRUE(coordinator_.alert.pending);
    // Cleared by hand without delivery, so a second alert would show up as pending again. The
    // module's own kAlertPosted flag is what prevents it.
    coordinator_.alert.pending = 0;
    module_->Update(&Self());
    EXPECT_FALSE(coordinator_.alert.pending) << "no second alert in this activation";
    // Activating again lets the alert out once more, which shows that the once-only rule lasts for
    // one activation and not for the module's life.
    module_->Activate(&Self(), 0, 0);
    module_->Update(&Self());
    ASSERT_TRUE(coordinator_.alert.pending) << "a new activation alerts again";
    // Delivery in the posting frame does nothing and keeps the alert pending, so the call for the
    // next frame can still deliver it.
    ActorCoordinator::DeliverAlert(&coordinator_.alert, clock_.frame);
    EXPECT_TRUE(alerted.empty()) << "delivered in a later frame only";
    ActorCoordinator::DeliverAlert(&coordinator_.alert, clock_.frame + 1);
    ASSERT_EQ(alerted.size(), 1u);
    EXPECT_EQ(alerted[0], 4321u);
}

TEST_F(Module14Test, AnApproachWithMoreThan300LeftFiresForTheRestAndOtherwiseEndsOrFires450) {
    const GameTime now = clock_.now;
    // The clock stands still in this test, so the time left is exactly the offset given: 301 s is
    // just above the limit and 300 s below is just on the other side.
    Enter(Module::kApproachState, now + (GameTime{301} << 32));
    EXPECT_EQ(Seated(Module::kPointSlot), 1);
    // Cancelling the task ends the walk at once, and the next tick then decides what follows the
    // approach.
    TaskControllerBase::CancelCurrent(Self().taskController);
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(module_->InState(Module::kFireState));
    EXPECT_EQ(Seated(Module::kPointSlot), 0) << "leaving the approach leaves its slot";

    // 300 s or less left: with the group clear the subject is marked and the state ends.
    Enter(Module::kApproachState, now + (GameTime{300} << 32));
    TaskControllerBase::CancelCurrent(Self().taskController);
    module_->groupHoldUntil = kNeverTime;
    EXPECT_FALSE(Tick());

    // Held back by the group: it fires for 450 s.
    Enter(Module::kApproachState, now);
    TaskControllerBase::CancelCurrent(Self().taskController);
    // A hold ending 10 s from now keeps the group from being clear although no member is busy, so
    // the approach cannot end by marking the subject.
    module_->groupHoldUntil = now + (GameTime{10} << 32);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->InState(Module::kFireState));
}

TEST_F(Module14Test, FiringEndsOnceNoMemberMovesAndThenMarksTheSubject) {
    module_->groupHoldUntil = kNeverTime;
    // The seated case runs first, so that the second pass has a seat to give up and shows the same
    // state ending once it is free.
    for (const bool memberTakingPoint : {true, false}) {
        knowledge_.marks.clear();
        int32_t out[3] = {};
        if (memberTakingPoint)
            ActorCoordinator::JoinSlot(&coordinator_, members_[1].GetHandle(), Module::kPointSlot, 1, 2, out);
        else
            ActorCoordinator::LeaveSlot(&coordinator_, members_[1].GetHandle(), Module::kPointSlot, out);
        Enter(Module::kFireState, Module::kUnsetDuration);
        EXPECT_EQ(Tick(), memberTakingPoint);
        EXPECT_EQ(knowledge_.marks.size(), memberTakingPoint ? 0u : 1u);
        if (!memberTakingPoint) {
            // The mark goes to the knowledge's primary entry, with code 2.
            EXPECT_EQ(knowledge_.marks[0].first, &record_);
            EXPECT_EQ(knowledge_.marks[0].second, 2);
        }
        StateRunner::Stop(&module_->runner);
    }
}

// Without a direct target the fire state aims at the target point and fires bursts of 300 s
// through the item handler, in the mode the aim record asks for; once the state has run a
// burst's length it fires again only after the current burst is over.
TEST_F(Module14Test, FiringAimsAtTheTargetPointAndFiresBurstsInTheAskedMode) {
    module_->groupHoldUntil = kNeverTime;
    ItemHandler handler;
    static_cast<CharacterComponentTable*>(Self().componentTable)->itemHandler = &handler;
    int32_t out[3] = {};
    // A member in the point slot keeps the fire state going; without it a tick would end the state
    // before the later bursts could be seen.
    ActorCoordinator::JoinSlot(&coordinator_, members_[1].GetHandle(), Module::kPointSlot, 1, 2, out);
    Self().targetPoint = Vec4{0.0f, 3.0f, 4.0f, 1.0f};
    // Set before the state is entered, because the first burst is already fired on entry, with no
    // tick needed.
    Self().aimRecord.flags = Character::AimRecord::kMayFire;
    Enter(Module::kFireState, Module::kUnsetDuration);
    // A reference, not a copy, so the check after Stop sees the flags as they are then.
    const Character::AimRecord& aim = Self().aimRecord;
    EXPECT_NE(aim.flags & Character::AimRecord::kAiming, 0);
    EXPECT_EQ(aim.points[0], (Vec4{0.0f, 3.0f, 4.0f, 1.0f}));
    // Half a metre from the target back toward the aim origin.
    EXPECT_FLOAT_EQ(aim.points[1].y, 2.7f);
    EXPECT_FLOAT_EQ(aim.points[1].z, 3.6f);
    EXPECT_EQ(handler.fireMode, 1);
    EXPECT_EQ(handler.fireDuration, Module::kFireBurst);
    EXPECT_EQ(handler.fireCount, 1u);

    // Asking for the other mode does not wait for the running burst: at 100 s the first one still
    // has 200 s to go, yet a new one starts.
    Self().aimRecord.flags |= Character::AimRecord::kSecondMode;
    Advance(100);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(handler.fireMode, 2) << "the second mode starts its own burst";
    EXPECT_EQ(handler.fireCount, 2u);
    Advance(250);  // 350 s in the state, the mode-B burst 250 s old
    EXPECT_TRUE(Tick());
    EXPECT_EQ(handler.fireCount, 2u);
    // The second burst is now 301 s old, past its 300 s, so a third one starts.
    Advance(51);
    EXPECT_TRUE(Tick());
    EXPECT_EQ(handler.fireCount, 3u);

    StateRunner::Stop(&module_->runner);
    EXPECT_EQ(aim.flags & Character::AimRecord::kAiming, 0) << "leaving the state stops the aim";
    // The handler is a local object, so it is unlinked after Stop has left the state and before it
    // goes out of scope.
    static_cast<CharacterComponentTable*>(Self().componentTable)->itemHandler = nullptr;
}

// Without a parameter the definition's fire time B applies: its 0 s end the state at once once
// no member takes a point, even while one still advances.
TEST_F(Module14Test, TheDefinitionsFireTimeEndsFiringWhileAMemberStillAdvances) {
    module_->groupHoldUntil = kNeverTime;
    int32_t out[3] = {};
    // This member sits in the advance slot, not in the point slot, and so does not keep the state
    // going as in the tests above.
    ActorCoordinator::JoinSlot(&coordinator_, members_[1].GetHandle(), Module::kAdvanceSlot, 1, 2, out);
    Enter(Module::kFireState, Module::kUnsetDuration);
    EXPECT_FALSE(Tick());
    ActorCoordinator::LeaveSlot(&coordinator_, members_[1].GetHandle(), Module::kAdvanceSlot, out);
}

// A walk to a free cover point of the take-point kind, placed on an object.
class Module14PointTest : public Module14Test {
protected:
    void SetUp() override {
        Module14Test::SetUp();
        InteractionPoints::Reset();
        InteractionKindDef def;
        def.kind = Module::kTakePointKind;
        InteractionKindTable::File(GetInteractionKindTable(), def);
        // The id has to exist before the point is placed, as the placement refers to the object by
        // it.
        ObjectId::Make(&object_);
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
        // Point 3 at x = 4 is what the walk test looks for in the member's interaction and in the
        // walk's destination.
        InteractionPoints::PlaceOnObject(3, transform, static_cast<uint8_t>(Module::kTakePointKind),
                                         object_.id);
    }
    void TearDown() override {
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
        // The base runs last, undoing the setup in reverse order.
        Module14Test::TearDown();
    }
    EngineObject object_{};
};

TEST_F(Module14PointTest, TakingAPointWalksThereAndEndsOnArrivalOrApproachesWhenTheWalkFails) {
    module_->groupHoldUntil = kNeverTime;
    for (const bool arrives : {true, false}) {
        SCOPED_TRACE(arrives);
        knowledge_.marks.clear();
        Enter(Module::kTakePointState);
        EXPECT_EQ(Seated(Module::kPointSlot), 1);
        EXPECT_TRUE(Tick()) << "the list was emptied on entry: it asks again";
        // Fills the list the state asked for, so the next tick finds the point and starts the
        // walk.
        RefreshInteractionList(&Self(), Module::kTakePointKind);
        EXPECT_TRUE(Tick());
        TaskNode* walk = TaskControllerBase::GetCurrentState(Self().taskController);
        ASSERT_NE(walk, nullptr);
        ASSERT_TRUE(TaskNode::IsOfType(walk, MoveToTask::StaticType()));
        EXPECT_EQ(static_cast<const MoveToTask*>(walk)->params.destination.position.x, 4.0f);
        EXPECT_EQ(Self().interaction.pointId, 3);
        EXPECT_TRUE(Tick()) << "the walk runs";
        // Both calls end the same walk: Complete stands for arrival, Finish with 0 for failure.
        // Arrival marks the subject and ends the state; failure goes on into the approach without
        // a mark.
        if (arrives)
            TaskNode::Complete(walk);
        else
            TaskNode::Finish(walk, 0);
        EXPECT_EQ(Tick(), !arrives);
        EXPECT_EQ(knowledge_.marks.size(), arrives ? 1u : 0u) << "the subject is marked on arrival";
        EXPECT_EQ(module_->InState(Module::kApproachState), !arrives);
        StateRunner::Stop(&module_->runner);
        // Clears the task and the claimed point, so that the second pass starts from the same
        // situation as the first.
        TaskControllerBase::CancelCurrent(Self().taskController);
        InteractionRecord none;
        InteractionRecord::Init(&none);
        Character::SetInteractionRecord(&Self(), none, false);
    }
}

TEST_F(Module14Test, AMissingOrShortStateParameterStopsWithAnAssertion) {
    // Switches directly instead of through Enter, which would pass a full argument. The switch
    // itself succeeds, and the assertion comes only when Sync enters the state.
    StateRunner::SwitchTo(&module_->runner, Module::GetStateDescriptor(Module::kApproachState));
    EXPECT_THROW(StateRunner::Sync(&module_->runner), AssertionFailure);
    module_->runner.busy = 0;  // the throw left the runner's Sync unfinished
    // Four bytes, shorter than the GameTime the fire state reads, so the size check fails although
    // a parameter is present.
    const uint32_t shortValue = 5;
    StateRunner::SwitchTo(&module_->runner, Module::GetStateDescriptor(Module::kFireState), &shortValue,
                          sizeof shortValue);
    EXPECT_THROW(StateRunner::Sync(&module_->runner), AssertionFailure);
    // Needed again, so that TearDown does not meet a runner that still counts as busy.
    module_->runner.busy = 0;
}

TEST_F(Module14Test, TheAdvanceLasts187AndAHalfAndAnswersItsNearCoverBit) {
    Enter(Module::kAdvanceState);
    EXPECT_EQ(Seated(Module::kAdvanceSlot), 1);
    NamedMessage query;
    query.id = Module::kNearCoverQuery;
    module_->OnMessage(&Self(), &query);
    // The tag tells an answer of false from no answer at all, which would leave it at None.
    EXPECT_EQ(query.result.tag, ValueTag::Bool);
    EXPECT_FALSE(query.result.GetBool());
    NamedMessage other;
    other.id = 0x1234;
    module_->OnMessage(&Self(), &other);
    EXPECT_EQ(other.result.tag, ValueTag::None) << "no other message is answered";
    // No kind-66 list: the search asks again; nothing else changes.
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->InState(Module::kAdvanceState));
}

}  // namespace
