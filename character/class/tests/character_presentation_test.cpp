/*
 * Runs the steps that turn a character's state into what is shown: posture id, state byte,
 * condition stamp, facing target and the published presentation. A character subclass answers the
 * virtual questions from plain fields, so a case can combine conditions freely, and results are
 * read back from the character, its presentation record or the state Entity keeps for it. Most
 * steps pick the first condition that holds, so the cases often leave lower conditions true to
 * prove the order. The fixture supplies the clock, the component table and the slot 0 movement
 * component.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "components/character_component0.h"
#include "components/slot_components.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/data/named_ref.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "tasks/task_controller.h"
#include "world/presentation_run_counts.h"

namespace {

// Every test of the presentation steps decides through these.
class PresentingCharacter : public Character {
public:
    bool IsOutOfAction() const override { return outOfAction; }
    bool HasMovementPosture() const override { return movementPosture; }
    bool HasSecondPosture() const override { return secondPosture; }
    bool IsVehicleInSpecialState() const override { return vehicleSpecial; }
    bool CanTakeBinding() const override { return takesBinding; }
    bool IsBusy() const override { return busy; }

    // With these defaults the character is able to act and takes the moving branch of the posture
    // choice, so tests of the standing postures have to clear movementPosture.
    bool outOfAction = false;
    bool movementPosture = true;
    bool secondPosture = false;
    bool vehicleSpecial = false;
    bool takesBinding = false;
    bool busy = false;
};

class CharacterPresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run counts are shared by the process, and a test below expects exact totals, so they
        // start from zero each time.
        PresentationRunCounts::Reset();
        c_.clock = &clock_;
        c_.componentTable = CharacterComponentTable::Create();
        movement_ = CharacterComponent0::Create(&c_);
        ComponentTable::Set(c_.componentTable, 0, movement_);
    }
    void TearDown() override {
        // Both calls take the character's address, so what is kept for it is dropped while c_
        // still exists.
        Entity::ForgetState(&c_);
        Locomotion::Forget(&c_);
    }

    // Runs the selection and reads the id back from Entity, so the tests see the posture that was
    // stored.
    uint16_t Posture(bool inVehicle = false) {
        Character::SelectPostureId(&c_, inVehicle, 0, 0);
        return Entity::GetPostureId(&c_);
    }

    ScopedAssertThrow assertThrow_;
    // Declared before c_, which points to it, so the clock is destroyed after the character.
    EntityClock clock_{};
    PresentingCharacter c_;
    CharacterComponent0* movement_ = nullptr;
    Character target_;
};

// One row of inputs for the posture choice. The booleans are independent, so a row can hold
// several conditions at once and show which one wins.
struct PostureCase {
    const char* name;
    bool target;
    bool inVehicle;
    bool vehicleSpecial;
    bool movementPosture;
    bool running;
    int32_t mode;
    int32_t slotTwoMode;  // -1: no slot-2 component
    bool engineFlag;
    bool stopping;
    bool secondPosture;
    uint16_t expected;
};

// The first row has a target, a vehicle and a running move and still gives 21, so the target comes
// first. The row without a running move gives 0 although stopping and the second test hold: the
// standing postures 7, 6 and 5 are reached only when HasMovementPosture is false.
TEST_F(CharacterPresentationTest, ThePostureComesFromTheFirstRowOfTheTableThatHolds) {
    const PostureCase cases[] = {
        {"target before the vehicle", true, true, true, true, true, 0, 1, false, false, false, 21},
        {"vehicle in its special state", false, true, true, true, true, 0, 1, false, false, false, 9},
        {"vehicle otherwise", false, true, false, true, true, 0, 1, false, false, false,
         Character::kDefaultPosture},
        {"moving in mode 0, slot 2 in mode 1", false, false, false, true, true, 0, 1, false, false, false, 2},
        {"moving in mode 0, slot 2 in another", false, false, false, true, true, 0, 0, false, false, false,
         1},
        {"moving in mode 0 without slot 2", false, false, false, true, true, 0, -1, false, false, false, 1},
        {"mode 1 with the engine's flag", false, false, false, true, true, 1, -1, true, false, false, 28},
        {"mode 1 without it", false, false, false, true, true, 1, -1, false, false, false, 0},
        {"mode 3", false, false, false, true, true, 3, -1, false, false, false, 11},
        {"another mode", false, false, false, true, true, 2, -1, false, false, false, 0},
        {"no move running", false, false, false, true, false, 3, -1, false, true, true, 0},
        {"standing with a target", true, false, false, false, false, 0, -1, false, true, true, 21},
        {"standing while the movement stops", false, false, false, false, false, 0, -1, false, true, true, 7},
        {"standing, second test", false, false, false, false, false, 0, -1, false, false, true, 6},
        {"standing", false, false, false, false, false, 0, -1, false, false, false, 5},
    };
    CharacterComponent2* slotTwo = CharacterComponent2::Create();
    ComponentTable::Set(c_.componentTable, 2, slotTwo);
    EngineStateRecord* record = Entity::CreateEngineStateRecord(&c_);
    for (const PostureCase& p : cases) {
        c_.currentTargetHandle = p.target ? target_.GetHandle() : EntityHandle{};
        c_.vehicleSpecial = p.vehicleSpecial;
        c_.movementPosture = p.movementPosture;
        c_.secondPosture = p.secondPosture;
        movement_->requestStatus = p.running ? CharacterComponent0::kStatusRunning : 0;
        movement_->activeMode.mode = p.mode;
        if (p.slotTwoMode < 0) {
            ComponentTable::Set(c_.componentTable, 2, nullptr);
            // Cleared together with the slot, so that a later row which needs slot 2 creates a new
            // component and doesn't write through the old pointer.
            slotTwo = nullptr;
        } else {
            if (slotTwo == nullptr)
                ComponentTable::Set(c_.componentTable, 2, slotTwo = CharacterComponent2::Create());
            slotTwo->mode = p.slotTwoMode;
        }
        record->flag = p.engineFlag ? 1 : 0;
        Locomotion::SetMoveState(&c_, p.stopping ? Locomotion::kStopped : Locomotion::kIdle);
        EXPECT_EQ(Posture(p.inVehicle), p.expected) << p.name;
    }
    // One set per row, even where two neighbouring rows give the same id, as the two rows that
    // answer 1 do. Skipping an unchanged id would make this count too small.
    EXPECT_EQ(Entity::GetPostureSetCount(&c_), sizeof(cases) / sizeof(cases[0]));
}

struct StateByteCase {
    const char* name;
    int16_t explicitState;
    bool outOfAction;
    bool busy;
    uint8_t expected;
};

// The out-of-action row is also busy, which alone would give 1, so its 0 can only come from the
// out-of-action check. The explicit row has both conditions set and still gives 4.
TEST_F(CharacterPresentationTest, TheStateByteIsTheExplicitOneElseZeroOutOfActionElseTheComputedOne) {
    const StateByteCase cases[] = {
        {"explicit, even out of action", 4, true, true, 4},
        {"out of action", Character::kNoExplicitState, true, true, 0},
        {"busy", Character::kNoExplicitState, false, true, 1},
        {"idle", Character::kNoExplicitState, false, false, 0},
    };
    for (const StateByteCase& s : cases) {
        c_.explicitStateByte = s.explicitState;
        c_.outOfAction = s.outOfAction;
        c_.busy = s.busy;
        Character::PublishStateByte(&c_);
        EXPECT_EQ(c_.presentation.stateByte, s.expected) << s.name;
        EXPECT_EQ(c_.presentation.stateRecord, nullptr) << "no state reference is set";
    }
}

TEST_F(CharacterPresentationTest, ADefinitionWithFlag0x10FixesTheStateByte) {
    constexpr uint64_t kDefinitionName = 0x5ca7000000000061;
    CharacterDefinition definition{};
    // The bit 0x10 in byte 5 switches the fixed value on, and byte 6 holds the value itself, here
    // 6.
    definition.flagBytes[5] = 0x10;
    definition.flagBytes[6] = 6;
    NameRegistry::Register(kDefinitionName, &definition);
    NamedRef::Init(&c_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
    // Busy alone would publish 1, so the 6 below shows that the definition is asked before the
    // computed value.
    c_.busy = true;
    Character::PublishStateByte(&c_);
    EXPECT_EQ(c_.presentation.stateByte, 6);
    c_.outOfAction = true;
    Character::PublishStateByte(&c_);
    EXPECT_EQ(c_.presentation.stateByte, 0) << "out of action before the definition";
    // The definition is a local: the reference is emptied and the name removed before it goes out
    // of scope.
    NamedRef::InitEmpty(&c_.taskController->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}

TEST_F(CharacterPresentationTest, TheStepsRunTogetherWithTheCarrierAsTheVehicle) {
    struct Counting : LogicComponent {
        void Refresh() override { ++refreshes; }
        int32_t refreshes = 0;
    };
    Counting linked;
    c_.logicComponent = &linked;
    // With no carrier, no target and no movement posture, the choice falls through to the plain
    // standing posture, 5.
    c_.movementPosture = false;
    Character::PresentationSteps(&c_);
    EXPECT_EQ(Entity::GetPostureId(&c_), 5);
    EXPECT_EQ(linked.refreshes, 1) << "the condition stamp refreshes the linked component";
    // The carrier is taken as the vehicle. It is not in its special state, so the default posture
    // is chosen, ahead of the standing one that the first run gave.
    c_.carrierHandle = target_.GetHandle();
    Character::PresentationSteps(&c_);
    EXPECT_EQ(Entity::GetPostureId(&c_), Character::kDefaultPosture);
    EXPECT_EQ(c_.presentation.refreshes, 2u);
    // The linked component is a local while c_ belongs to the fixture, so the pointer must not
    // outlive this body.
    c_.logicComponent = nullptr;
}

TEST_F(CharacterPresentationTest, ThePresentationShowsACharacterThatCanActWithItsBindingValue) {
    c_.presentationBinding.stored = {1.0f, 2.0f, 3.0f, 4.0f};
    c_.takesBinding = true;
    Character::PublishPresentation(&c_);
    EXPECT_EQ(c_.presentation.mode, 2);
    EXPECT_EQ(c_.presentation.bindingValue.y, 2.0f);
    EXPECT_EQ(c_.presentation.refreshes, 1u);

    // Out of action, or held by the engine: mode 0; without the binding test, the default value.
    c_.takesBinding = false;
    c_.outOfAction = true;
    Character::PublishPresentation(&c_);
    EXPECT_EQ(c_.presentation.mode, 0);
    EXPECT_EQ(c_.presentation.bindingValue, *GetDefaultBindingValue());
    // Cleared again, so that the held engine state alone has to bring the mode to 0.
    c_.outOfAction = false;
    c_.engineState = WorldEntity::kEngineStateHeld;
    Character::PublishPresentation(&c_);
    EXPECT_EQ(c_.presentation.mode, 0);
    // The record is refreshed on each publish, hidden or not: three calls give 3, while only the
    // first, with mode 2, counts as shown.
    EXPECT_EQ(c_.presentation.refreshes, 3u);
    EXPECT_EQ(PresentationRunCounts::Read().presentations, 3u);
    EXPECT_EQ(PresentationRunCounts::Read().shown, 1u);
}

TEST_F(CharacterPresentationTest, TheConditionStampLatchesOncePerTrueRunAndClearsOnFalse) {
    // The shift puts the number in the upper half of the time value: 10 << 32 is 42949672960, and
    // each further step adds 4294967296.
    clock_.now = GameTime{10} << 32;
    ConditionComponent::SetLevel(&c_.condition, 1);
    Character::StampConditionStart(&c_);
    EXPECT_EQ(c_.conditionStamp, GameTime{10} << 32);
    EXPECT_EQ(c_.conditionLatch, 1);
    // The level is still 1 and the latch is set, so this later call must leave the stamp at 10.
    clock_.now = GameTime{11} << 32;
    Character::StampConditionStart(&c_);
    EXPECT_EQ(c_.conditionStamp, GameTime{10} << 32) << "the run started at 10";

    ConditionComponent::SetLevel(&c_.condition, 0);
    Character::StampConditionStart(&c_);
    EXPECT_EQ(c_.conditionLatch, 0);
    clock_.now = GameTime{12} << 32;
    // Level 2 counts as true just as level 1 does. The false call in between cleared the latch, so
    // this is a new run with its own stamp.
    ConditionComponent::SetLevel(&c_.condition, 2);
    Character::StampConditionStart(&c_);
    EXPECT_EQ(c_.conditionStamp, GameTime{12} << 32);
}

TEST_F(CharacterPresentationTest, TheFacingTargetIsTheArmedControllersElseTheFacePointElseAhead) {
    struct Turning : EntityController {
        bool GetFacingTarget(Transform* out) const override {
            *out = Transform{{7.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
            return true;
        }
    };
    // With neither a controller nor a face point the target lies at the character's own position.
    c_.transform.position = {1.0f, 0.0f, 1.0f, 1.0f};
    Character::UpdateFacingTarget(&c_, 0, 0);
    EXPECT_EQ(c_.facingTarget.position, c_.transform.position);

    c_.facePoint = {1.0f, 0.0f, -4.0f, 1.0f};
    c_.facePointSet = 1;
    Character::UpdateFacingTarget(&c_, 0, 0);
    EXPECT_EQ(c_.facingTarget.position, c_.facePoint);
    // From (1, 0, 1) to the face point (1, 0, -4) the direction is (0, 0, -5), which is -1 along z
    // at unit length. The w of 0 makes the input a direction, and the tolerance allows for
    // rounding in the rotation.
    EXPECT_NEAR(Transform::Rotate(&c_.facingTarget, {0.0f, 0.0f, 1.0f, 0.0f}).z, -1.0f, 1e-5f);

    Turning controller;
    c_.controller = &controller;
    Character::UpdateFacingTarget(&c_, 0, 0);
    EXPECT_EQ(c_.facingTarget.position, c_.facePoint) << "an unarmed controller turns nobody";
    // The face point is still set, so the x of 7 shows that an armed controller wins over it.
    controller.Arm(true);
    Character::UpdateFacingTarget(&c_, 0, 0);
    EXPECT_EQ(c_.facingTarget.position.x, 7.0f);
    // The controller is a local of this test, so the fixture's character must let go of it before
    // it is destroyed.
    c_.controller = nullptr;
}

}  // namespace
