/*
 * Calls the behaviour natives by hash through the script harness and checks what each call leaves
 * behind: the state record, the controller slot banks, the result word and the reports. The
 * fixture lends its own record to one character, so a native that finds the character by script id
 * writes into memory the test can read directly. An id that names nobody is tried beside the good
 * one in several tests, because scripts still get an answer or a report then.
 */
#include <gtest/gtest.h>

#include <memory>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/script/script_harness.h"
#include "engine/world/world.h"
#include "navigation/timed_status.h"
#include "targeting/look/look_controllers.h"
#include "tasks/controller_slots.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint64_t kDisableModule = 0xd52b50958317a921;
constexpr uint64_t kEnableModule = 0x179020d35c1331ac;
constexpr uint64_t kClearTargetObject = 0x2e7657cc12a0404f;
constexpr uint64_t kSetTargetObject = 0x4536a5baf0648a98;
constexpr uint64_t kSetControlBit = 0x3c284e6971fedb5e;
constexpr uint64_t kSetOptionBit = 0xd32b6d03974432ce;
constexpr uint64_t kGetStateValue = 0x8894b8e8f5355676;
constexpr uint64_t kTimedStatusSecondsLeft = 0x94da4a587b240df8;

class BehaviourNativesTest : public WorldFixture {
protected:
    // The base set-up comes first, since manager_ and EnterAt are inherited from it. The script id
    // is set before any call, as it is the only name by which the natives are given the character.
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        character_ = EnterAt(1.0f);
        character_->scriptId = 0x4400;
        character_->behaviourState = &state_;
        Settle();
    }
    void TearDown() override {
        // A test may have lent the character a local timed status, whose lifetime ended with the
        // test body. Both borrowed pointers are dropped before the base tear-down deals with the
        // character.
        character_->behaviourState = nullptr;
        character_->timedStatus = nullptr;
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
    uint64_t Id() const { return character_->scriptId; }

    Character* character_ = nullptr;
    BehaviourStateRecord state_;
};

TEST_F(BehaviourNativesTest, ResettingABankReturnsTheScriptsSlotOfThatBankToTheDefaultController) {
    constexpr int32_t kScriptSlot = 6;
    ControllerSlots* slots = character_->controllerSlots;
    ASSERT_NE(slots, nullptr);
    ControllerRequest request;
    request.type = SlotController3D73::kTypeHash;
    const struct {
        uint64_t hash;
        bool bankB;
    } cases[] = {{0xe0405777f2c2fd16, false}, {0xa68725afa529f1ce, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bankB ? "bank B" : "bank A");
        // Both banks are filled again for each case, which restores the bank the previous case
        // reset. With the same type in both, the checks below show that one bank changes and the
        // other keeps its controller.
        ControllerSlots::ActivateBankA(slots, kScriptSlot, request, -1.0f);
        ControllerSlots::ActivateBankB(slots, kScriptSlot, request, -1.0f, false);
        const ScriptCallRecord call = ScriptHarness::Call(c.hash, {Id()});
        EXPECT_TRUE(call.ReaderClosedProperly());
        EXPECT_EQ(slots->bankA[kScriptSlot].type, c.bankB ? request.type : kDefaultControllerType);
        EXPECT_EQ(slots->bankB[kScriptSlot].type, c.bankB ? kDefaultControllerType : request.type);
    }
    // A character without slots is left alone.
    character_->controllerSlots = nullptr;
    EXPECT_TRUE(ScriptHarness::Call(cases[0].hash, {Id()}).ReaderClosedProperly());
    character_->controllerSlots = slots;
}

// Slots 0 to 62 switch; 63 and -1 (above 62 taken unsigned) are reported and change nothing.
TEST_F(BehaviourNativesTest, ModuleSlotsUpTo62AreAcceptedAndOthersReported) {
    struct Case {
        int32_t slot;
        bool reported;
    } cases[] = {{62, false}, {0, false}, {63, true}, {-1, true}};
    for (const Case& c : cases) {
        for (uint64_t hash : {kEnableModule, kDisableModule}) {
            const uint64_t before = state_.enableMask;
            const ScriptCallRecord call = ScriptHarness::Call(hash, {Id(), ScriptHarness::Int(c.slot)});
            EXPECT_EQ(call.reports.size(), c.reported ? 1u : 0u) << c.slot;
            EXPECT_TRUE(call.ReaderClosedProperly());
            if (c.reported) {
                EXPECT_EQ(state_.enableMask, before) << c.slot;
            }
        }
    }
    // This call has two things wrong, an unknown character and slot 99, yet yields a single
    // report.
    EXPECT_EQ(ScriptHarness::Call(kEnableModule, {0x9999, ScriptHarness::Int(99)}).reports.size(),
              1u);  // no character
}

TEST_F(BehaviourNativesTest, SwitchesOfTheBehaviourStateFollowTheirFlags) {
    ScriptHarness::Call(kSetControlBit, {Id(), ScriptHarness::Bool(true)});
    // Comparing the whole word, not just bit 15, also shows that no other flag was touched.
    EXPECT_EQ(state_.flags, 0x8000u);
    ScriptHarness::Call(kSetControlBit, {Id(), ScriptHarness::Bool(false)});
    EXPECT_EQ(state_.flags, 0u);

    ScriptHarness::Call(kSetOptionBit, {Id(), ScriptHarness::Bool(false)});
    EXPECT_EQ(state_.optionFlags, 0x02);  // set while the flag is false
    ScriptHarness::Call(kSetOptionBit, {Id(), ScriptHarness::Bool(true)});
    EXPECT_EQ(state_.optionFlags, 0x00);

    // The value needs more than 32 bits: a result cut to 32 would come back as 0x34567890.
    state_.storedValue = 0x1234567890ull;
    EXPECT_EQ(ScriptHarness::Call(kGetStateValue, {Id()}).result, 0x1234567890ull);
    EXPECT_EQ(ScriptHarness::Call(kGetStateValue, {0x9999}).result, 0u);
}

TEST_F(BehaviourNativesTest, TheTargetObjectIsSetByIdAndCleared) {
    Character* other = EnterAt(5.0f);
    other->scriptId = 0x4401;
    Settle();
    // The script passes an id, but the record is expected to hold the entity itself.
    ScriptHarness::Call(kSetTargetObject, {Id(), other->scriptId, ScriptHarness::Float(2.0f)});
    EXPECT_EQ(state_.targetObject, other);
    ScriptHarness::Call(kClearTargetObject, {Id()});
    EXPECT_EQ(state_.targetObject, nullptr);
}

TEST_F(BehaviourNativesTest, TheTimedStatusTimeIsMinusOneWithoutItsModule) {
    TimedStatus status;
    TimedStatus::Init(&status);
    character_->timedStatus = &status;
    // The status has only been initialised here. The answer is the same -1 as for an id without a
    // character, so a script cannot tell the two cases apart.
    EXPECT_EQ(ScriptHarness::ResultFloat(ScriptHarness::Call(kTimedStatusSecondsLeft, {Id()}).result), -1.0f);
    EXPECT_EQ(ScriptHarness::ResultFloat(ScriptHarness::Call(kTimedStatusSecondsLeft, {0x9999}).result),
              -1.0f);
}

}  // namespace
