/*
 * Drives a character's two banks of controller slots and reads back the slots, the chosen outputs
 * and the character's focus. A small controller type is registered before the tests run; a request
 * carries its parameters into a slot, and each call it receives is tallied in a shared table under
 * the index held in its point's w. The fixture zeroes that table, gives a new character a clock
 * standing at 100 seconds and borrows the character's own slots. Activation fixes an end time from
 * that clock, so tests move the clock by hand and then call Update, which expires controllers,
 * ticks them and picks the winning output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "entities/base/class_registry.h"
#include "targeting/look/look_controllers.h"
#include "targeting/look/slot_controller_c238.h"
#include "tasks/controller_slots.h"

namespace {

// A controller whose output is the point and kind its parameters give; it counts what the
// slots asked of it.
struct FixedParams {
    // Copied byte by byte into a request and out again, so this has to stay trivially copyable and
    // small enough for the request's parameter bytes.
    Vec4 point;
    int32_t kind;
};

struct Calls {
    int32_t updates = 0;
    int32_t outputs = 0;
    int32_t exits = 0;
    int32_t replaced = 0;
    int32_t relocated = 0;
    int32_t destroyed = 0;
};
// Shared by all tests in the program run; SetUp zeroes it, or one test's counts would leak into
// the next.
Calls g_calls[8];

class FixedController : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x7a52000000000001;
    static ClassDescriptor descriptor;
    explicit FixedController(const void* params) {
        SlotController::Construct(this, kTypeHash);
        // Null parameters leave the zeroes of the member's initialiser: such a controller has kind
        // 0 and reports to g_calls[0].
        if (params != nullptr) std::memcpy(&fixed, params, sizeof(fixed));
    }
    void Update() override { ++Mine().updates; }
    void Exit() override { ++Mine().exits; }
    // The whole record is reset before three fields are filled, so nothing left in the caller's
    // buffer passes for this controller's output. Kind 0 stands for no output in the tests below,
    // kind 1 for a point.
    void GetOutput(ControllerOutput* out) override {
        ++Mine().outputs;
        *out = ControllerOutput{};
        out->point0 = fixed.point;
        out->point1 = fixed.point;
        out->kind = fixed.kind;
    }
    void ReplaceHandle(const EntityHandle&, const EntityHandle&) override { ++Mine().replaced; }
    void Relocate(ptrdiff_t, const void*, const void*) override { ++Mine().relocated; }
    // The parameters are still alive in the destructor's body, so the counter index can be read
    // here.
    ~FixedController() override { ++Mine().destroyed; }
    // The point's w names the counters it reports to.
    Calls& Mine() { return g_calls[static_cast<int32_t>(fixed.point.w) & 7]; }

    FixedParams fixed{};
};
ClassDescriptor FixedController::descriptor{};

// Too large for a slot's storage.
class HugeController : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x7a52000000000002;
    static ClassDescriptor descriptor;
    explicit HugeController(const void*) { SlotController::Construct(this, kTypeHash); }
    // This array alone takes up the full slot storage and the base class adds to it, so the object
    // is too large whatever the constant's value.
    unsigned char room[kControllerStorageSize] = {};
};
ClassDescriptor HugeController::descriptor{};

// Evaluated during static initialisation, so both types can be looked up by hash before the first
// test runs. Because of the && the second type is registered only if the first registration
// succeeded.
const bool kRegistered =
    RegisterClass<FixedController>(FixedController::kTypeHash, 0, sizeof(FixedController),
                                   CreateSlotController<FixedController>) &&
    RegisterClass<HugeController>(HugeController::kTypeHash, 0, sizeof(HugeController),
                                  CreateSlotController<HugeController>);

// Packs a request for a FixedController. The counter index travels as a float in the point's w:
// Fixed(0, 0, 5, 1, 3) yields the point (0, 0, 5, 3) with kind 1, tallied in g_calls[3].
ControllerRequest Fixed(float x, float y, float z, int32_t kind, int32_t counters) {
    ControllerRequest request;
    request.hasParams = 1;
    request.type = FixedController::kTypeHash;
    const FixedParams params{Vec4{x, y, z, static_cast<float>(counters)}, kind};
    std::memcpy(request.params, &params, sizeof(params));
    return request;
}

class ControllerSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (Calls& c : g_calls) c = {};
        character = new Character;
        clock.now = SecondsToWorldTime(100);
        // The character keeps a pointer to the fixture's clock, so a test that changes clock.now
        // changes the time the slots see.
        character->clock = &clock;
        slots = character->controllerSlots;
        ASSERT_NE(slots, nullptr);
    }
    // The character is deleted here, while the clock it points to is still alive; the fixture's
    // members are destroyed later.
    void TearDown() override { delete character; }

    EntityClock clock{};
    Character* character = nullptr;
    ControllerSlots* slots = nullptr;
    // The tests that expect AssertionFailure rely on this to turn a failed check into an
    // exception. As a member it covers the whole test body.
    ScopedAssertThrow assertThrow;
};

// A positive duration is added to the clock in ticks of 2^-32 seconds, so 1.5 s becomes 3 << 31.
// Zero and negative durations both mean that the controller never expires.
TEST_F(ControllerSlotsTest, InitAndActivationSetTheEndTimes) {
    EXPECT_EQ(slots->settingsId, 0xe543a4ed62a45681u);
    EXPECT_EQ(slots->bankA[0].type, 0u);
    EXPECT_EQ(slots->bankA[0].endTime, NeverExpires);
    const struct {
        float duration;
        GameTime end;
    } cases[] = {
        {1.5f, clock.now + (GameTime{3} << 31)},
        {0.0f, NeverExpires},
        {-2.0f, NeverExpires},
        // 0.1 s is not a whole number of clock ticks: the fraction is dropped.
        {0.1f, clock.now + static_cast<GameTime>(static_cast<double>(0.1f) * 4294967296.0)},
    };
    // All four activations go to slot 2. The first finds it empty and each later one replaces a
    // FixedController, which gives the three exits checked at the end.
    for (const auto& k : cases) {
        ControllerSlots::ActivateBankA(slots, 2, Fixed(0, 0, 0, 1, 0), k.duration);
        EXPECT_EQ(slots->bankA[2].type, FixedController::kTypeHash);
        EXPECT_EQ(slots->bankA[2].endTime, k.end) << k.duration;
    }
    // Activation always replaces: the old controller exits each time.
    EXPECT_EQ(g_calls[0].exits, 3);
}

TEST_F(ControllerSlotsTest, ASlotExpiresOnlyAfterItsEndTimeAndNeitherControllerIsUpdatedThen) {
    // Each bank gets a controller of its own, and both report to g_calls[1], so one pass over the
    // banks counts twice.
    ControllerSlots::ActivateInBothBanks(slots, 4, Fixed(0, 0, 5, 1, 1), 2.0f);
    ASSERT_TRUE(slots->bankB[4].FollowsBankA());
    clock.now += SecondsToWorldTime(2);  // exactly the end time: still alive
    ControllerSlots::Update(slots);
    EXPECT_EQ(slots->bankA[4].type, FixedController::kTypeHash);
    EXPECT_EQ(g_calls[1].updates, 2);  // both banks' copies are ticked

    // A single tick past the end time is enough, since the comparison is strict. Expiry comes
    // before ticking: the update count stays at 2 while both copies exit, and the emptied slots go
    // back to the default type with no end time.
    clock.now += 1;
    ControllerSlots::Update(slots);
    EXPECT_EQ(slots->bankA[4].type, kDefaultControllerType);
    EXPECT_EQ(slots->bankB[4].type, kDefaultControllerType);
    EXPECT_FALSE(slots->bankB[4].FollowsBankA());
    EXPECT_EQ(slots->bankA[4].endTime, NeverExpires);
    EXPECT_EQ(g_calls[1].updates, 2);
    EXPECT_EQ(g_calls[1].exits, 2);
}

// The search runs from the highest slot down and stops at the first controller that gives an
// output. Slot 6 is asked and has none, slot 5 answers, slot 2 is never reached.
TEST_F(ControllerSlotsTest, TheHighestSlotWithOutputWinsAndNoOutputKeepsTheStoredWinner) {
    ControllerSlots::ActivateBankA(slots, 2, Fixed(0, 0, 2, 1, 2), 0.0f);
    ControllerSlots::ActivateBankA(slots, 5, Fixed(0, 0, 5, 1, 5), 0.0f);
    ControllerSlots::ActivateBankA(slots, 6, Fixed(0, 0, 6, 0, 6), 0.0f);  // no output
    ControllerSlots::Update(slots);
    EXPECT_EQ(slots->bankAWinner, 5);
    EXPECT_EQ(slots->bankAOutput.point0.z, 5.0f);
    EXPECT_EQ(g_calls[2].outputs, 0) << "a lower slot is not asked once a higher one answered";
    EXPECT_EQ(g_calls[6].outputs, 1);
    EXPECT_EQ(character->controllerOutputs[1].kind, kOutputValid);

    // With slots 5 and 2 reset, only the silent slot 6 is left. The stored winner and output stay
    // as they were, so the kind in controllerOutputs is what tells a reader whether the output
    // still holds.
    ControllerSlots::ResetBankA(slots, 5);
    ControllerSlots::ResetBankA(slots, 2);
    ControllerSlots::Update(slots);
    EXPECT_EQ(slots->bankAWinner, 5);
    EXPECT_EQ(slots->bankAOutput.point0.z, 5.0f);
    EXPECT_EQ(character->controllerOutputs[1].kind, kOutputNone);
}

TEST_F(ControllerSlotsTest, BankBFollowsBankAsRecordAndReplaceHandleSkipsTheFollower) {
    // Bank B's slot is marked as following bank A. When such a slot wins, bank A's record is
    // reused instead of asking the second controller, hence one output call for two banks.
    ControllerSlots::ActivateInBothBanks(slots, 3, Fixed(1, 2, 3, 1, 3), 0.0f);
    ControllerSlots::Update(slots);
    EXPECT_EQ(slots->bankBWinner, 3);
    EXPECT_EQ(slots->bankBOutput.point0.z, 3.0f);
    EXPECT_EQ(g_calls[3].outputs, 1) << "bank B took bank A's very record";
    // Empty handles will do, because FixedController counts the call without looking at them. Just
    // bank A's copy is told; the following copy in bank B is passed over.
    ControllerSlots::ReplaceHandle(slots, EntityHandle{}, EntityHandle{});
    EXPECT_EQ(g_calls[3].replaced, 1);
}

TEST_F(ControllerSlotsTest, LookNowhereWithTheApplyFlagClearsTheFocus) {
    ControllerSlots::SetApplyFlag(slots, true);
    // A focus is set first, so that the flags checked at the end can only come from the update
    // having cleared it.
    WorldEntity::SetFocusPoint(character, Vec4{1, 1, 1, 1});
    ControllerRequest nowhere;
    nowhere.type = SlotController8871::kTypeHash;
    ControllerSlots::ActivateInBothBanks(slots, 0, nowhere, 0.0f);
    ControllerSlots::Update(slots);
    EXPECT_EQ(slots->bankAOutput.kind, kOutputLookNowhere);
    EXPECT_NE(character->focusFlags & WorldEntity::kFocusCleared, 0);
    EXPECT_EQ(character->focusFlags & WorldEntity::kFocusSet, 0);
}

TEST_F(ControllerSlotsTest, APointNearTheHeadOfATurnedOwnerIsPulledAheadOfIt) {
    // Turned a quarter about y: its forward is +x.
    const float s = std::sqrt(0.5f);
    character->transform.position = Vec4{10, 0, 0, 1};
    // A turn by angle a about y is (0, sin(a/2), 0, cos(a/2)); for a quarter turn both are the
    // square root of one half.
    character->transform.rotation = Quat{0, s, 0, s};
    ControllerSlots::SetApplyFlag(slots, true);
    // The owner stands at x 10 and faces +x, so two units ahead is x 12. Blending a fifth of the
    // way from there to 10.2 gives 12 - 0.2 * 1.8 = 11.64, which is 1.64 along z in the owner's
    // frame.
    ControllerSlots::ActivateBankA(slots, 1, Fixed(10.2f, 1.7f, 0, 1, 1), 0.0f);
    // Slot 0 is outranked by slot 1 for now and takes over once slot 1 is reset. Its point lies
    // ten units ahead, too far to be pulled.
    ControllerSlots::ActivateBankA(slots, 0, Fixed(20.0f, 1.7f, 0, 1, 0), 0.0f);
    ControllerSlots::Update(slots);
    const Vec4 p = slots->bankAOutput.point0;
    // 0.2 ahead of the head: blended a fifth of the way from two units ahead.
    EXPECT_NEAR(p.x, 11.64f, 1e-4f);
    EXPECT_NEAR(p.y, 1.7f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_NEAR(character->focusPoint.z, 1.64f, 1e-4f) << "the focus is given in the owner's frame";

    ControllerSlots::ResetBankA(slots, 1);
    ControllerSlots::Update(slots);  // far from the head: passed through unchanged
    EXPECT_NEAR(slots->bankAOutput.point0.x, 20.0f, 1e-4f);
    EXPECT_NEAR(slots->bankAOutput.point0.z, 0.0f, 1e-4f);
}

TEST_F(ControllerSlotsTest, ASlotIndexOutsideTheBanksIsAFailedCheck) {
    // The values just outside each end of the valid range 0 to kSlotCount - 1.
    for (const int32_t index : {-1, ControllerSlots::kSlotCount}) {
        EXPECT_THROW(ControllerSlots::ActivateBankA(slots, index, Fixed(0, 0, 0, 1, 1), 0.0f),
                     AssertionFailure)
            << index;
        EXPECT_THROW(ControllerSlots::ActivateBankB(slots, index, Fixed(0, 0, 0, 1, 1), 0.0f, false),
                     AssertionFailure)
            << index;
    }
    EXPECT_EQ(g_calls[1].updates + g_calls[1].outputs, 0);
}

// A move reaches the controllers of both banks; releasing the slots destroys every controller.
TEST_F(ControllerSlotsTest, BothBanksRelocateTheirControllersAndReleaseDestroysThem) {
    // Slots made by hand instead of the character's, so that the test can release them. Init has
    // to come before the first activation and Release ends their use.
    ControllerSlots* own = ControllerSlots::Create();
    ASSERT_NE(own, nullptr);
    ControllerSlots::Init(own, character->GetHandle());
    ControllerSlots::ActivateBankA(own, 1, Fixed(0, 0, 0, 1, 1), 0.0f);
    ControllerSlots::ActivateBankB(own, 2, Fixed(0, 0, 0, 1, 2), 0.0f, false);
    // An offset of zero is enough, since the counting controllers ignore the arguments; what
    // matters is that one call reaches both banks.
    ControllerSlots::Relocate(own, 0, own, own + 1);
    EXPECT_EQ(g_calls[1].relocated, 1);
    EXPECT_EQ(g_calls[2].relocated, 1);
    ControllerSlots::Release(own);
    EXPECT_EQ(g_calls[1].destroyed, 1);
    EXPECT_EQ(g_calls[2].destroyed, 1);
}

TEST_F(ControllerSlotsTest, ATypeThatCannotBeBuiltInASlotIsFatal) {
    ControllerRequest request;
    // Two ways to fail: a hash that nobody registered, and a registered type larger than a slot.
    // Either way the slot still reads type 0, so the check fires before the slot takes the new
    // type.
    for (uint64_t type : {uint64_t{0x7a520000000000ff}, HugeController::kTypeHash}) {
        request.type = type;
        EXPECT_THROW(ControllerSlots::ActivateBankA(slots, 1, request, 0.0f), AssertionFailure)
            << std::hex << type;
        EXPECT_EQ(slots->bankA[1].type, 0u);
    }
}

TEST_F(ControllerSlotsTest, EveryRequestedControllerTypeIsRegisteredAndFitsASlot) {
    const uint64_t types[] = {0xc92e387fc4a96e1d, 0x23dfcc0b7c7bb7dd, 0xa1b073aa819d8bc9, 0x8871e1d46b886b68,
                              0x610cea8978324e30, 0xc23857f52bbe183a, 0x669b18c6d2d9c95b, 0x91dad8e488ad7ddd,
                              0x2118ed24947fa80b, 0x176112caa3b9e8c,  0xf510967cc8904a63, 0x6a771318f6fe2cb8};
    for (uint64_t type : types) {
        ControllerRequest request;
        request.type = type;
        if (type == 0x669b18c6d2d9c95b) {
            EXPECT_EQ(TypeRegistry::Find(type), nullptr) << "a marker the tasks translate, never activated";
            continue;
        }
        // No parameters are passed, so each type has to be constructible without them. One that
        // was unregistered or too large would throw here and fail the test.
        ControllerSlots::ActivateBankA(slots, 7, request, 0.0f);
        EXPECT_EQ(slots->bankA[7].type, type);
    }
}

TEST_F(ControllerSlotsTest, TheDriftControllerRestsWithoutAWeaponAndHoldsNothingOnAnObject) {
    ControllerRequest drift;
    drift.type = SlotControllerC238::kTypeHash;
    character->transform.position = Vec4{1, 0, 2, 1};
    ControllerSlots::ActivateBankA(slots, 2, drift, 0.0f);
    // The cast rests on the activation just above, which built this very type in the slot.
    auto* controller = static_cast<SlotControllerC238*>(ControllerSlot::GetController(&slots->bankA[2]));
    ASSERT_NE(controller, nullptr);
    const Vec4 before = controller->output.position;
    ControllerSlots::Update(slots);
    EXPECT_EQ(controller->output.position, before);
    EXPECT_EQ(controller->runner.GetCurrent(), nullptr) << "its state is not even entered";

    WorldEntity object;
    object.transform.position = Vec4{5, 0, 5, 1};
    character->behaviourState = BehaviourStateRecord::Create();
    ASSERT_NE(character->behaviourState, nullptr);
    Character::SetBehaviourTargetObject(character, &object, 4.0f);
    // A dwell time other than zero shows that the hold span of 0 below is a result of aiming at an
    // object, not a copy of this value. The rate, by contrast, is the 4.0 handed over with the
    // object.
    character->behaviourState->dwellTime = 9.0f;
    // The runner is synchronised directly, without ControllerSlots::Update, so the state is looked
    // at right after it has been entered.
    StateRunner::Sync(&controller->runner);  // enters: the first target is chosen
    auto* state = static_cast<DriftState*>(controller->runner.GetCurrent());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->holdSpan, 0);
    EXPECT_EQ(state->rate, 4.0f);
    EXPECT_EQ(controller->target.position, object.transform.position);
}

}  // namespace
