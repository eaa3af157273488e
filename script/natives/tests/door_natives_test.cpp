/*
 * Checks the swing door natives at two levels: whole calls by name hash through the script
 * harness, and the adapter CallDoorNative on its own, with small lambdas that count or record
 * their calls. A call turns its first argument into an entity, converts the rest, runs the bound
 * function and writes the result slot. The tests keep apart two ways of stopping early: too few
 * arguments leave the adapter's slot untouched, an id without an entity writes 0, and neither runs
 * the function.
 */
#include "script/natives/door_natives.h"

#include <gtest/gtest.h>

#include <bit>
#include <string_view>

#include "engine/bodies/entity_parts.h"
#include "engine/core/name_hash.h"
#include "engine/script/script_harness.h"
#include "entities/types/door/door_components.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

using ScriptHarness::Bool;
using ScriptHarness::Call;
using ScriptHarness::kUnwrittenSlot;

constexpr uint64_t kDoorId = 0x0d00d1;
constexpr uint64_t kNoEntity = 0x0bad1d;

// The prefix and the operation are hashed as one string, so "SetHold" is looked up as
// "SwingDoor.SetHold".
uint64_t Native(std::string_view operation) {
    return HashName64("SwingDoor." + std::string(operation));
}

class DoorNativesTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        door_ = Spawn(SwingDoorEntity::kTypeHash, {}, Vec4{0, 0, 0, 1}, kDoorId);
        ASSERT_NE(door_, nullptr);
    }
    SwingDoorEntity* door_ = nullptr;
};

TEST_F(DoorNativesTest, EachOperationActsOnTheDoorItNames) {
    struct Case {
        const char* operation;
        std::vector<uint64_t> arguments;
        uint64_t result;
    };
    // The rows share one door and run in order, so each getter sees what earlier rows set.
    // SetSideClosed with true, false closes the side that false selects; hence IsSideClosed
    // answers 1 for false and 0 for true, and of the sides only kDoorClosedSideB ends up in the
    // flags.
    const Case cases[] = {
        {"SetHold", {kDoorId, Bool(true)}, 0},
        {"IsHeld", {kDoorId}, 1},
        {"SetSideClosed", {kDoorId, Bool(true), Bool(false)}, 0},
        {"IsSideClosed", {kDoorId, Bool(false)}, 1},
        {"IsSideClosed", {kDoorId, Bool(true)}, 0},
        {"KeepOpen", {kDoorId}, 0},
        {"SetEnabled", {kDoorId, Bool(false)}, 0},
        {"IsEnabled", {kDoorId}, 0},
        {"IsFullyOpen", {kDoorId}, 0},
        {"GetSwingSpeed", {kDoorId}, 0},
    };
    for (const Case& c : cases) {
        const ScriptCallRecord call = Call(Native(c.operation), c.arguments);
        ASSERT_TRUE(call.found) << c.operation;
        EXPECT_EQ(call.result, c.result) << c.operation;
        EXPECT_TRUE(call.reports.empty()) << c.operation;
        EXPECT_TRUE(call.ReaderClosedProperly()) << c.operation;
    }
    EXPECT_EQ(door_->stateFlags, kDoorHold | kDoorClosedSideB | kDoorKeepOpen);
    EXPECT_EQ(door_->enabled, 0);
}

TEST_F(DoorNativesTest, TooFewArgumentsReportTheCountAndLeaveTheSlot) {
    // The adapter leaves the slot as it found it...
    int32_t calls = 0;
    const BoundDoorNative<void(WorldEntity*, bool)> two{[&](WorldEntity*, bool) { ++calls; }, "two"};
    // One value for a function that needs an entity and a bool; the count passed below is 1, so
    // the lambda must not run.
    const uint64_t values[] = {kDoorId};
    uint64_t out = kUnwrittenSlot;
    EXPECT_FALSE(CallDoorNative(two, 1, values, 0, &out));
    EXPECT_EQ(out, kUnwrittenSlot);
    EXPECT_EQ(calls, 0);
    // ...and the filed natives start the slot at 0, as every native of the machine answers.
    for (const char* operation : {"SetHold", "SetSideClosed", "IsSideClosed"}) {
        const ScriptCallRecord call = Call(Native(operation), {kDoorId});
        EXPECT_EQ(call.result, 0u) << operation;
        ASSERT_EQ(call.reports.size(), 1u) << operation;
        EXPECT_TRUE(call.ReaderClosedProperly()) << operation;
    }
    EXPECT_EQ(door_->stateFlags, 0);
}

TEST(DoorNativeAdapters, AnArgumentThatIsNoEntityWritesZeroWithoutACall) {
    int32_t calls = 0;
    // The comma counts the call and then returns true, so a call made by mistake would leave 1 in
    // the slot, not 0.
    const BoundDoorNative<bool(WorldEntity*)> query{[&](WorldEntity*) { return ++calls, true; }, "query"};
    const uint64_t values[] = {kNoEntity};
    uint64_t out = kUnwrittenSlot;
    EXPECT_FALSE(CallDoorNative(query, 1, values, 0, &out));
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(calls, 0);
    const BoundDoorNative<void(WorldEntity*)> plain{[&](WorldEntity*) { ++calls; }, "plain"};
    out = kUnwrittenSlot;
    EXPECT_FALSE(CallDoorNative(plain, 1, values, 0, &out, DoorEntityConverter::Entity));
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(calls, 0);
}

TEST(DoorNativeAdapters, TheFloatAdapterAnswersTheFloatsBitsAndTheFlagsComeFromTheLowWord) {
    BodyDriveEntity entity;  // an entity with a type record
    entity.scriptId = kNoEntity + 1;
    float answer = 1.5f;
    const BoundDoorNative<float(WorldEntity*)> value{
        [&](WorldEntity* e) { return e == &entity ? answer : 0.0f; }, "value"};
    const uint64_t one[] = {entity.scriptId};
    uint64_t out = kUnwrittenSlot;
    ASSERT_TRUE(CallDoorNative(value, 1, one, 0, &out));
    // 1.5f is 0x3fc00000, zero-extended into the 64-bit slot. The later -0.25f is 0xbe800000 with
    // its top bit set, so sign extension would show as ones in the upper half.
    EXPECT_EQ(out, uint64_t{std::bit_cast<uint32_t>(1.5f)});
    answer = -0.25f;
    CallDoorNative(value, 1, one, 0, &out);
    EXPECT_EQ(out, uint64_t{std::bit_cast<uint32_t>(-0.25f)}) << "upper bits stay 0";

    bool seen[2] = {};
    const BoundDoorNative<void(WorldEntity*, bool, bool)> flags{[&](WorldEntity*, bool a, bool b) {
                                                                    seen[0] = a;
                                                                    seen[1] = b;
                                                                },
                                                                "flags"};
    // The first flag has ones only above bit 31, so its low word is 0 and it reads false; testing
    // all 64 bits would give true.
    const uint64_t three[] = {entity.scriptId, 0xffffffff00000000ull, 0x1};
    ASSERT_TRUE(CallDoorNative(flags, 3, three, 0, &out));
    EXPECT_FALSE(seen[0]) << "only the low 32 bits count";
    EXPECT_TRUE(seen[1]);
}

TEST_F(DoorNativesTest, TheFollowModeNativesSwitchADoorAndLeaveAnythingElse) {
    const ScriptCallRecord on = Call(kFollowSourceOnNative, {kDoorId, Bool(true)});
    EXPECT_EQ(on.result, 0u);
    EXPECT_EQ(door_->followSourceMode, 1);
    EXPECT_TRUE(Entity::GetFollowFlag(door_));
    const ScriptCallRecord off = Call(kFollowSourceOffNative, {kDoorId});
    EXPECT_EQ(off.result, 0u);
    EXPECT_EQ(door_->followSourceMode, 0);

    // An entity that is no door: the natives still answer 0, but its follow flag stays clear and
    // the real door is left alone.
    BodyDriveEntity prop;
    prop.scriptId = kDoorId + 1;
    EXPECT_EQ(Call(kFollowSourceOnNative, {prop.scriptId, Bool(true)}).result, 0u);
    EXPECT_FALSE(Entity::GetFollowFlag(&prop));
    EXPECT_EQ(Call(kFollowSourceOffNative, {prop.scriptId}).result, 0u);
    EXPECT_EQ(door_->followSourceMode, 0);
}

}  // namespace
