/*
 * Walks a carrier-following module through idle, approach, board, aboard and engage on a small
 * hand-built scene. The fixture starts with both the player's carrier reachable and the subject in
 * engage range, so a test changes a condition and sees which query or state reacts. A tick or an
 * Enter call requests a state, and a Sync then carries out the switch, so state checks come after
 * a Sync. Play mode, player character and the event counters are global, so they are set up for
 * each test and put back afterwards. The last test stands apart and covers the search for a
 * carrier up a chain of riders.
 */
#include <gtest/gtest.h>

#include "behaviour/modules/behaviour_module44.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/tests/point_module_fixture.h"
#include "character/class/character_component_table.h"
#include "components/character_component19.h"
#include "engine/actors/carrier_seating.h"
#include "engine/actors/carrier_view.h"
#include "engine/animation/animation.h"
#include "engine/core/random.h"
#include "engine/interaction/use_data.h"
#include "engine/players/play_mode.h"
#include "engine/world/entity_parent.h"
#include "engine/world/entity_state.h"
#include "tasks/controller_slots.h"
#include "tasks/task8888.h"

namespace {

using point_modules::PointModuleTest;

// A primary record whose subject the test names.
class SubjectRecord : public point_modules::Record {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    // Not owned. Null makes the record report no subject, which differs from having no primary
    // record at all; the range test covers both.
    WorldEntity* subject = nullptr;
};

// A character with its use point component, a leader it is linked to and a subject 5 m away;
// the player rides a seat carrier 10 m away that the component could take.
class CarrierModuleTest : public PointModuleTest<44, BehaviourModule44> {
public:
    void SetUp() override {
        PointModuleTest::SetUp();
        self_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        CharacterComponentTable* table = CharacterComponentTable::Create();
        ASSERT_NE(table, nullptr);
        self_.componentTable = table;
        component_ = CharacterComponent19::Create(&self_);
        ASSERT_NE(component_, nullptr);
        // The table owns the component from here on. Replacing or clearing slot 19 leaves
        // component_ dangling, so a test that does so must create and store a new one before using
        // it again.
        ComponentTable::Set(table, 19, component_);
        animation_.graph.blocked = 1;  // actions the component plays keep playing
        Entity::SetAnimationComponent(&self_, &animation_);
        self_.linkedEntity = leader_.GetHandle();

        // As the tests use them: engage range 8, carrier range 20, boarding range 12, carrier
        // following on, aboard wait 3 to 3 seconds, engage time 4 to 4 seconds. Equal ends make
        // each random draw give a known value, so the tests can check exact times.
        type_.carrierSettings = {8.0f, 20.0f, 12.0f, 1, {3.0f, 3.0f}, {4.0f, 4.0f}};
        self_.typeRef.typeRecord = &type_;

        subject_.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
        subjectRecord_.subject = &subject_;
        knowledge_.primary = &subjectRecord_;

        // Seen from the character at the origin this is sqrt(4 + 100), about 10.2 away: inside the
        // boarding range of 12 and the carrier range of 20, so moving z alone can leave either
        // one.
        carrier_.transform.position = Vec4{0.0f, 2.0f, 10.0f, 1.0f};
        Entity::SetUseData(&carrier_, &use_);
        player_.carrierHandle = carrier_.GetHandle();
        SetPlayerCharacter(&player_);
        // The subject counts as in range in this mode but not in modes 0 and 1. Reaching the
        // carrier does not depend on it, so tests that want no engagement switch to mode 0.
        SetPlayMode(BehaviourModule44::kEngagePlayMode);
        // The counters outlive a single test, so they start from zero here for the exact counts
        // checked below.
        CarrierModuleCounts::Reset();
    }
    // Members of this class are destroyed before those of its base, and the globals outlive both.
    // Pointers to the animation, type record, subject record, use data and player are therefore
    // taken back before the fixture goes away.
    void TearDown() override {
        SetPlayMode(0);
        SetPlayerCharacter(nullptr);
        Entity::ForgetState(&carrier_);
        Entity::SetAnimationComponent(&self_, nullptr);
        self_.typeRef.typeRecord = nullptr;
        knowledge_.primary = &record_;
        CarrierModuleCounts::Reset();
        PointModuleTest::TearDown();
    }
    // Carries out one requested switch. When the entered state asks for another state on entry, a
    // second call is needed to reach that one, which is why some tests call this twice in a row.
    void Sync() { StateRunner::Sync(&module_->runner); }
    GameTime Now() const { return clock_.now; }
    // The hold, engage and face controllers all go into slot 1 of bank A, so its type shows which
    // of them the module has put there.
    uint64_t SlotOneType() const { return self_.controllerSlots->bankA[1].type; }

    CharacterComponent19* component_ = nullptr;  // owned by the character's table
    AnimationComponent animation_{};
    CharacterTypeRecord type_;
    WorldEntity leader_;
    WorldEntity subject_;
    SubjectRecord subjectRecord_;
    Character player_;
    SeatCarrierEntity carrier_;
    UseData use_;
};

TEST_F(CarrierModuleTest, TheModuleRunsWithItsComponentAndALiveLinkedEntity) {
    // Starts nonzero so that the 0 checked below proves CanActivate wrote the value.
    uint64_t value = 7;
    EXPECT_TRUE(module_->CanActivate(&self_, &value));
    EXPECT_EQ(value, 0u);
    self_.linkedEntity = EntityHandle{};
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "no linked entity";
    {
        // The entity dies at the end of this block while its handle stays in linkedEntity. The
        // handle is then set but leads to nothing, which must count the same as no link.
        WorldEntity gone;
        self_.linkedEntity = gone.GetHandle();
    }
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "the linked entity is gone";
    self_.linkedEntity = leader_.GetHandle();
    ComponentTable::Set(self_.componentTable, 19, nullptr);  // frees the component
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "no slot-19 component";
    EXPECT_FALSE(module_->Update(&self_));
    // The slot was emptied above and the old pointer is dead, so a fresh component is needed
    // before the module can be activated and updated again.
    component_ = CharacterComponent19::Create(&self_);
    ASSERT_NE(component_, nullptr);
    ComponentTable::Set(self_.componentTable, 19, component_);

    Activate();
    EXPECT_TRUE(module_->Update(&self_));
    // The request is remembered in stopRequested, so the update fails until the next activation
    // clears it.
    module_->OnSwitchRequest(&self_, "", "");
    EXPECT_FALSE(module_->Update(&self_)) << "a switch request ends it";
    Activate();
    EXPECT_EQ(module_->stopRequested, 0) << "activation clears the request";
    // An arbitrary nonzero posture: it survives an update in the engage play mode, which shows
    // that the later drop to 0 comes from play mode 1.
    self_.postureMode = 4;
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_EQ(self_.postureMode, 4);
    SetPlayMode(1);
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_EQ(self_.postureMode, 0) << "play mode 1 resets the posture";
}

// Activation starts from the component's progress: engaging, approaching, aboard, else idle.
TEST_F(CarrierModuleTest, ActivationPicksTheStateOfTheComponentsProgress) {
    // Leftovers of an earlier run: a set engage time and an engage controller in slot 6.
    // Activation has to clear both, or the old state would leak into the new run.
    module_->nextEngageTime = Now();
    ControllerRequest engage;
    engage.type = BehaviourModule44::kEngageController;
    ControllerSlots::ActivateBankA(self_.controllerSlots, 6, engage, 0.0f);
    Activate();
    EXPECT_EQ(self_.controllerSlots->bankA[6].type, kDefaultControllerType) << "slot 6 is reset";
    EXPECT_EQ(State(), &BehaviourModule44::kIdle);
    // kNeverTime means that no wait is pending, so an idle state entered by activation can engage
    // at its first tick.
    EXPECT_EQ(module_->nextEngageTime, kNeverTime);
    EXPECT_EQ(CarrierModuleCounts::Activations(), 1u);
    EXPECT_EQ(SlotOneType(), BehaviourModule44::kHoldController) << "the idle state's controller";

    UseRequest request;
    UseRequest::Init(&request);
    request.target = leader_.GetHandle();
    UseData leaderUse;
    // leaderUse is a local while leader_ belongs to the fixture, so the registration must be
    // dropped before the test returns; ForgetState at the end does that.
    Entity::SetUseData(&leader_, &leaderUse);
    component_->Request(request);
    ASSERT_TRUE(component_->IsApproaching());
    Activate();
    EXPECT_EQ(State(), &BehaviourModule44::kApproach);
    // The controller state is written directly, which stands for having arrived without simulating
    // the way there.
    component_->GetController()->state = TargetFollowController::kAboard;
    Activate();
    EXPECT_EQ(State(), &BehaviourModule44::kAboard);

    ASSERT_TRUE(component_->StartEngage());
    Activate();
    EXPECT_EQ(State(), &BehaviourModule44::kEngage) << "engaging comes first";
    Entity::ForgetState(&leader_);
}

TEST_F(CarrierModuleTest, TheCarrierIsReachedOnlyWhenEnabledNearAndNotBoardedAlready) {
    EXPECT_TRUE(BehaviourModule44::CanReachCarrier(module_));
    const struct {
        // The lambdas capture nothing, so they convert to plain function pointers and get the
        // fixture as an argument. The fixture's own members are public because a test class could
        // not reach protected ones through a CarrierModuleTest pointer.
        const char* name;
        void (*change)(CarrierModuleTest* t);
        void (*undo)(CarrierModuleTest* t);
    } cases[] = {
        {"no player", [](CarrierModuleTest*) { SetPlayerCharacter(nullptr); },
         [](CarrierModuleTest* t) { SetPlayerCharacter(&t->player_); }},
        {"the player rides nothing", [](CarrierModuleTest* t) { t->player_.carrierHandle = EntityHandle{}; },
         [](CarrierModuleTest* t) { t->player_.carrierHandle = t->carrier_.GetHandle(); }},
        {"following onto carriers is off",
         [](CarrierModuleTest* t) { t->type_.carrierSettings.carrierEnabled = 0; },
         [](CarrierModuleTest* t) { t->type_.carrierSettings.carrierEnabled = 1; }},
        {"beyond the carrier range", [](CarrierModuleTest* t) { t->carrier_.transform.position.z = 21.0f; },
         [](CarrierModuleTest* t) { t->carrier_.transform.position.z = 10.0f; }},
        {"already aboard the same carrier",
         [](CarrierModuleTest* t) { t->self_.carrierHandle = t->carrier_.GetHandle(); },
         [](CarrierModuleTest* t) { t->self_.carrierHandle = EntityHandle{}; }},
        {"another character occupies it",
         [](CarrierModuleTest* t) {
             // The entry counts through occupantCount: the undo sets the count back to 0 and
             // leaves the handle in place, and the carrier is reachable again.
             t->use_.occupants[0] = t->leader_.GetHandle();
             t->use_.occupantCount = 1;
         },
         [](CarrierModuleTest* t) { t->use_.occupantCount = 0; }},
        {"the carrier is not usable", [](CarrierModuleTest* t) { Entity::ForgetState(&t->carrier_); },
         [](CarrierModuleTest* t) { Entity::SetUseData(&t->carrier_, &t->use_); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // One condition is broken at a time and then restored. The check after the undo shows that
        // the refusal came from this change and that nothing carries over into the next case.
        k.change(this);
        EXPECT_FALSE(BehaviourModule44::CanReachCarrier(module_));
        k.undo(this);
        EXPECT_TRUE(BehaviourModule44::CanReachCarrier(module_));
    }
    // Aboard a full carrier of the player's, the character is not taken as aboard: the
    // component's own answer decides.
    self_.carrierHandle = carrier_.GetHandle();
    // These fill the carrier's own seats, a separate list from the use data's occupants, which
    // stay empty here. The array needs at least kMaxOccupants handles, since the loop below copies
    // that many.
    const EntityHandle seated[] = {leader_.GetHandle(), subject_.GetHandle(), player_.GetHandle(),
                                   self_.GetHandle()};
    for (int32_t i = 0; i < SeatedEntity::kMaxOccupants; ++i) carrier_.occupants[i] = seated[i];
    carrier_.occupantCount = SeatedEntity::kMaxOccupants;
    EXPECT_TRUE(BehaviourModule44::CanReachCarrier(module_));
    carrier_.occupantCount = 0;
    self_.carrierHandle = EntityHandle{};
}

// The wait is over at its very time: nextEngageTime one unit after now blocks, while
// nextEngageTime equal to now passes. The distance case puts the subject at 8.5, just past the
// range of 8.
TEST_F(CarrierModuleTest, TheSubjectIsInRangeOnlyInPlayModeThreeAndAfterTheAboardWait) {
    EXPECT_TRUE(BehaviourModule44::IsSubjectInRange(module_));
    const struct {
        const char* name;
        void (*change)(CarrierModuleTest* t);
        void (*undo)(CarrierModuleTest* t);
    } cases[] = {
        {"plain play", [](CarrierModuleTest*) { SetPlayMode(0); },
         [](CarrierModuleTest*) { SetPlayMode(BehaviourModule44::kEngagePlayMode); }},
        {"play mode 1", [](CarrierModuleTest*) { SetPlayMode(1); },
         [](CarrierModuleTest*) { SetPlayMode(BehaviourModule44::kEngagePlayMode); }},
        {"no subject", [](CarrierModuleTest* t) { t->subjectRecord_.subject = nullptr; },
         [](CarrierModuleTest* t) { t->subjectRecord_.subject = &t->subject_; }},
        {"no primary record", [](CarrierModuleTest* t) { t->knowledge_.primary = nullptr; },
         [](CarrierModuleTest* t) { t->knowledge_.primary = &t->subjectRecord_; }},
        {"the component cannot engage",
         [](CarrierModuleTest* t) { Entity::SetAnimationComponent(&t->self_, nullptr); },
         [](CarrierModuleTest* t) { Entity::SetAnimationComponent(&t->self_, &t->animation_); }},
        {"beyond the engage range", [](CarrierModuleTest* t) { t->subject_.transform.position.x = 8.5f; },
         [](CarrierModuleTest* t) { t->subject_.transform.position.x = 5.0f; }},
        {"the aboard wait runs", [](CarrierModuleTest* t) { t->module_->nextEngageTime = t->Now() + 1; },
         [](CarrierModuleTest* t) { t->module_->nextEngageTime = t->Now(); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.change(this);
        EXPECT_FALSE(BehaviourModule44::IsSubjectInRange(module_));
        k.undo(this);
        EXPECT_TRUE(BehaviourModule44::IsSubjectInRange(module_));
    }
    // A character of the player's team engages only what lies in its aim cone (it faces +z).
    self_.worldFlags |= Character::kPlayerTeamFlag;
    // Both places on the z axis are 5 away, well within the range of 8, so the direction alone
    // decides the result.
    subject_.transform.position = Vec4{0.0f, 0.0f, -5.0f, 1.0f};
    EXPECT_FALSE(BehaviourModule44::IsSubjectInRange(module_)) << "behind it";
    subject_.transform.position = Vec4{0.0f, 0.0f, 5.0f, 1.0f};
    EXPECT_TRUE(BehaviourModule44::IsSubjectInRange(module_)) << "ahead of it";
    self_.worldFlags = 0;
    subject_.transform.position = Vec4{0.0f, 0.0f, -5.0f, 1.0f};
    EXPECT_TRUE(BehaviourModule44::IsSubjectInRange(module_)) << "others engage all around";
}

// Ranges are straight-line distances, the range itself still in.
TEST_F(CarrierModuleTest, TheEngageRangeIsAStraightDistanceAndIncludesItsEnd) {
    // Standing at height 1 shows that height counts as a difference. A subject at (7.9, 3, 0) is
    // sqrt(62.41 + 4), about 8.15 away and out of range, although it is 7.9 away on the ground; at
    // height 1 the same x is in range.
    self_.transform.position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
    const struct {
        Vec4 at;
        bool inRange;
    } cases[] = {{{8.0f, 1.0f, 0.0f, 1.0f}, true},
                 {{7.9f, 1.0f, 0.0f, 1.0f}, true},
                 {{7.9f, 3.0f, 0.0f, 1.0f}, false},
                 {{0.0f, 1.0f, 8.1f, 1.0f}, false}};
    for (const auto& k : cases) {
        subject_.transform.position = k.at;
        EXPECT_EQ(BehaviourModule44::IsSubjectInRange(module_), k.inRange) << k.at.x << " " << k.at.y;
    }
}

// With following onto carriers off the module never approaches, but it still engages.
TEST_F(CarrierModuleTest, WithoutCarrierFollowingTheIdleStateStillEngages) {
    type_.carrierSettings.carrierEnabled = 0;
    // Cleared first so that the item 1 checked below must come from entering the engage state.
    self_.requestedItem = 0;
    Activate();
    // The tick lets the idle state choose. The carrier is ruled out and the subject is 5 away, so
    // it asks for the engage state, whose entry in Sync starts the component, fills slot 1 and
    // requests the item.
    ASSERT_TRUE(Tick());
    Sync();
    EXPECT_EQ(State(), &BehaviourModule44::kEngage);
    EXPECT_EQ(CarrierModuleCounts::IdleTicks(), 1u);
    EXPECT_EQ(CarrierModuleCounts::Approaches(), 0u);
    EXPECT_EQ(CarrierModuleCounts::Engagements(), 1u);
    EXPECT_EQ(SlotOneType(), BehaviourModule44::kEngageController);
    EXPECT_EQ(self_.requestedItem, 1) << "engaging asks for item 1";
    EXPECT_TRUE(component_->IsEngaging());

    // The engage state keeps a use task running while it lasts.
    ASSERT_TRUE(Tick());
    EXPECT_NE(ModuleSteps::CurrentTaskOfType(&self_, Task8888Params::kTypeId), nullptr);
    // The engagement lasts the drawn four seconds.
    clock_.now += GameTime{5} << 32;
    ASSERT_TRUE(Tick());
    Sync();
    EXPECT_EQ(State(), &BehaviourModule44::kIdle);
    EXPECT_EQ(Current(), nullptr) << "the engage state's tasks end with it";
}

TEST_F(CarrierModuleTest, EngagingGoesBackWithoutASubjectAndOnToAReachableCarrier) {
    knowledge_.primary = nullptr;
    BehaviourModule44::EnterCarrierEngage(module_);
    // The first Sync enters the engage state, which finds no subject and asks for idle; the second
    // performs that switch. The refused entry is not counted as an engagement.
    Sync();
    Sync();
    EXPECT_EQ(State(), &BehaviourModule44::kIdle) << "nothing to engage";
    EXPECT_EQ(CarrierModuleCounts::Engagements(), 0u);

    knowledge_.primary = &subjectRecord_;
    BehaviourModule44::EnterCarrierEngage(module_);
    Sync();
    ASSERT_EQ(State(), &BehaviourModule44::kEngage);
    // The subject is still in range here, yet one tick leaves for the carrier: a reachable carrier
    // takes precedence over going on engaging.
    ASSERT_TRUE(Tick());
    Sync();
    EXPECT_EQ(State(), &BehaviourModule44::kApproach) << "the player's carrier is in reach";
}

// A negative engage time counts as none: the engagement lasts this frame only.
TEST_F(CarrierModuleTest, ANegativeEngageTimeEndsTheEngagementAtTheNextFrame) {
    // Taken as zero, the end equals the entry time. Used as it stands, it would lie two seconds in
    // the past and the first tick would already end the engagement.
    type_.carrierSettings.engageTime = {-2.0f, -2.0f};
    // Without this the first tick would move on to the approach state, because the player's
    // carrier is in reach.
    type_.carrierSettings.carrierEnabled = 0;
    BehaviourModule44::EnterCarrierEngage(module_);
    Sync();
    ASSERT_TRUE(Tick());
    Sync();
    EXPECT_EQ(State(), &BehaviourModule44::kEngage) << "not ended before its own frame";
    // The smallest step of the clock is enough: the engagement lasts while now equals its end and
    // is over once now is later.
    clock_.now += 1;
    ASSERT_TRUE(Tick());
    Sync();
    EXPECT_EQ(State(), &BehaviourModule44::kIdle);
}

TEST_F(CarrierModuleTest, BoardingNeedsTheCarrierNearAnApproachAndRoomForTheCharacter) {
    UseData leaderUse;
    Entity::SetUseData(&leader_, &leaderUse);
    UseRequest request;
    UseRequest::Init(&request);
    request.target = leader_.GetHandle();
    // The request makes the component approach, one of the conditions for boarding. Its target is
    // the leader, while the carrier to board is found through the player.
    component_->Request(request);
    EXPECT_TRUE(BehaviourModule44::CanBoardNow(module_));

    player_.carrierHandle = EntityHandle{};
    EXPECT_FALSE(BehaviourModule44::CanBoardNow(module_)) << "the player rides nothing";
    player_.carrierHandle = carrier_.GetHandle();
    use_.occupants[0] = subject_.GetHandle();
    use_.occupantCount = 1;
    EXPECT_FALSE(BehaviourModule44::CanBoardNow(module_)) << "another character sits there";
    use_.occupantCount = 0;
    component_->GetController()->state = TargetFollowController::kUsing;
    EXPECT_FALSE(BehaviourModule44::CanBoardNow(module_)) << "the component does not approach";
    Entity::ForgetState(&leader_);
}

// Idle, approach, board and aboard follow each other; aboard, engaging waits for the drawn
// three seconds.
TEST_F(CarrierModuleTest, TheCharacterFollowsOntoTheCarrierAndEngagesAfterTheWait) {
    // In plain play the subject is never in range, so no engagement can cut into the walk through
    // the states.
    SetPlayMode(0);
    Activate();
    ASSERT_TRUE(Tick());
    Sync();
    ASSERT_EQ(State(), &BehaviourModule44::kApproach);
    EXPECT_EQ(CarrierModuleCounts::Approaches(), 1u);

    // The component heads for its linked leader; within the boarding range it boards.
    UseData leaderUse;
    Entity::SetUseData(&leader_, &leaderUse);
    UseRequest request;
    UseRequest::Init(&request);
    request.target = leader_.GetHandle();
    component_->Request(request);
    // Now sqrt(4 + 196), about 14.1 away: too far to board at 12 but still within the carrier
    // range of 20, so the approach neither boards nor gives up.
    carrier_.transform.position.z = 14.0f;
    ASSERT_TRUE(Tick());
    Sync();
    EXPECT_EQ(State(), &BehaviourModule44::kApproach) << "beyond the boarding range";
    carrier_.transform.position.z = 10.0f;
    ASSERT_TRUE(Tick());
    Sync();
    ASSERT_EQ(State(), &BehaviourModule44::kBoard);
    EXPECT_EQ(CarrierModuleCounts::Boardings(), 1u);

    ASSERT_TRUE(Tick());
    Sync();
    EXPECT_EQ(State(), &BehaviourModule44::kBoard) << "until the component is aboard";
    component_->GetController()->state = TargetFollowController::kAboard;
    // Slot 1 is set back to the default so that the hold controller found afterwards must have
    // been put there by entering the aboard state.
    Character::ResetControllerSlot(&self_, 1);
    ASSERT_TRUE(Tick());
    Sync();
    ASSERT_EQ(State(), &BehaviourModule44::kAboard);
    EXPECT_EQ(SlotOneType(), BehaviourModule44::kHoldController);
    EXPECT_EQ(module_->nextEngageTime, Now() + (GameTime{3} << 32));

    SetPlayMode(BehaviourModule44::kEngagePlayMode);
    // Mode and distance allow the engagement now, so the wait drawn on entering the aboard state
    // is what holds it back. Moving the clock by exactly three seconds ends it.
    EXPECT_FALSE(BehaviourModule44::IsSubjectInRange(module_));
    clock_.now += GameTime{3} << 32;
    EXPECT_TRUE(BehaviourModule44::IsSubjectInRange(module_));
    Entity::ForgetState(&leader_);
}

// The approach gives up when the carrier goes out of reach, engaging when the subject is near.
TEST_F(CarrierModuleTest, TheApproachEndsWhenTheCarrierIsOutOfReach) {
    for (const int32_t mode : {0, BehaviourModule44::kEngagePlayMode}) {
        SCOPED_TRACE(mode);
        SetPlayMode(mode);
        module_->EnterCarrierApproach(module_);
        Sync();
        ASSERT_EQ(State(), &BehaviourModule44::kApproach);
        // The carrier is looked up again on each tick through the player, so a player who gets off
        // ends the approach. The subject is 5 away in both passes, and the play mode decides
        // between idle and engage.
        player_.carrierHandle = EntityHandle{};
        ASSERT_TRUE(Tick());
        Sync();
        EXPECT_EQ(State(), mode == 0 ? &BehaviourModule44::kIdle : &BehaviourModule44::kEngage);
        player_.carrierHandle = carrier_.GetHandle();
    }
    // Entered without a carrier to board, or with a full one, both states go back to idle at
    // once.
    const EntityHandle seated[] = {leader_.GetHandle(), subject_.GetHandle(), player_.GetHandle(),
                                   self_.GetHandle()};
    for (int32_t i = 0; i < SeatedEntity::kMaxOccupants; ++i) carrier_.occupants[i] = seated[i];
    // Zero stands for a player who rides nothing, the maximum for a player on a carrier with no
    // free seat.
    for (const int32_t occupants : {0, SeatedEntity::kMaxOccupants}) {
        carrier_.occupantCount = occupants;
        player_.carrierHandle = occupants == 0 ? EntityHandle{} : carrier_.GetHandle();
        for (const StateDescriptor* state : {&BehaviourModule44::kApproach, &BehaviourModule44::kBoard}) {
            // The first Sync enters the state, whose entry refuses and asks for idle, and the
            // second gets there. The loop above left the engage play mode on, so a refused entry
            // goes to idle even with a subject in range.
            StateRunner::SwitchTo(&module_->runner, state);
            Sync();
            Sync();
            EXPECT_EQ(State(), &BehaviourModule44::kIdle) << occupants;
        }
    }
    carrier_.occupantCount = 0;
    // Board was entered in both passes, but an entry that is refused does not count as a boarding.
    EXPECT_EQ(CarrierModuleCounts::Boardings(), 0u);
}

TEST_F(CarrierModuleTest, TheEndResetsControllerSlotOne) {
    Activate();
    ASSERT_EQ(SlotOneType(), BehaviourModule44::kHoldController);
    module_->End(&self_);
    EXPECT_EQ(SlotOneType(), kDefaultControllerType) << "the default controller again";
    self_.worldFlags |= Character::kPlayerTeamFlag;
    // The controller is chosen by the team flag at the moment of the call: with the flag set slot
    // 1 gets the face controller, while the activation above, without it, gave the hold
    // controller.
    BehaviourModule44::ActivateCarrierController(module_);
    EXPECT_EQ(SlotOneType(), BehaviourModule44::kFaceController) << "the player's team faces";
    self_.worldFlags = 0;
}

// The nearest ancestor that is a carrier: a rider's carrier, or what that carrier rides.
TEST(CarrierOf, TheNearestCarrierAncestorIsFound) {
    Character rider;
    SeatCarrierEntity carrier;
    EntityHandle found;
    BehaviourModule44::FindCarrierOf(&rider, &found);
    EXPECT_FALSE(found.IsValid());
    rider.carrierHandle = carrier.GetHandle();
    BehaviourModule44::FindCarrierOf(&rider, &found);
    EXPECT_EQ(found, carrier.GetHandle());
    // The parent of a character is whatever its carrierHandle leads to, and the search climbs
    // these links.
    EXPECT_EQ(Entity::GetParent(&rider), &carrier);
    EXPECT_EQ(Entity::GetParent(&carrier), nullptr);
    EXPECT_TRUE(Entity::IsCarrier(&carrier));
    EXPECT_TRUE(Entity::AcceptsPassengers(&carrier));
    EXPECT_FALSE(Entity::IsCarrier(&rider));

    // A rider on a rider of the carrier: the nearest carrier above it.
    Character top;
    top.carrierHandle = carrier.GetHandle();
    // The chain is rider, top, carrier. The first step reaches a character, which is not a
    // carrier, so the search has to go one step further.
    rider.carrierHandle = top.GetHandle();
    BehaviourModule44::FindCarrierOf(&rider, &found);
    EXPECT_EQ(found, carrier.GetHandle());

    // Two riders that name each other as their carrier: the walk ends without one.
    Character other;
    // A search that simply followed the links would go round this loop forever. The handle found
    // before is still in the variable, so the check also shows that a failed search clears its
    // result.
    rider.carrierHandle = other.GetHandle();
    other.carrierHandle = rider.GetHandle();
    BehaviourModule44::FindCarrierOf(&rider, &found);
    EXPECT_FALSE(found.IsValid());
}

}  // namespace
