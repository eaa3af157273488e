/*
 * Drives two script natives by hash against one character and checks which fields of the fixture's
 * route module they change. The calls name the character by script id, so the fixture registers
 * the entity manager and settles the world before the test body runs. The test swaps the
 * character's active module between calls and reads module_ directly afterwards.
 */
#include <gtest/gtest.h>

#include "behaviour/modules/behaviour_module42.h"
#include "character/class/character.h"
#include "engine/script/script_harness.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint64_t kSetSpeedOverride = 0xd369c8103c88977c;
constexpr uint64_t kSetExternalTarget = 0xc686057d78c5ca7a;

class RouteModuleNativesTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        character_ = EnterAt(1.0f);
        character_->scriptId = 0x4201;
        Settle();
    }
    void TearDown() override {
        // module_ is a member of this fixture, so the character drops its pointer to it before the
        // base teardown runs.
        character_->activeModule = nullptr;
        character_->activeModuleIndex = -1;
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
    // The index becomes 42 whatever the pointer is, so the null and foreign cases differ from the
    // real one in the pointer alone.
    void MakeActive(BehaviourModule* module) {
        character_->activeModule = module;
        character_->activeModuleIndex = 42;
    }

    Character* character_ = nullptr;
    BehaviourModule42 module_;
    ScriptTestValues values_;
};

// Both natives reach the module only while it is the active one: another active module, or
// none, leaves it as it was.
TEST_F(RouteModuleNativesTest, SetTheSpeedOverrideAndExternalTargetOfTheActiveRouteModuleOnly) {
    const Vec4 point{4.0f, 0.0f, 2.0f, 1.0f};
    BehaviourModule other("another module");
    for (BehaviourModule* active : {static_cast<BehaviourModule*>(nullptr), &other}) {
        MakeActive(active);
        ScriptHarness::Call(kSetSpeedOverride, {character_->scriptId, ScriptHarness::Int(5), 0x77});
        ScriptHarness::Call(kSetExternalTarget, {character_->scriptId, values_.Vector(point)});
        EXPECT_EQ(module_.overrideMode, BehaviourModule42::kDefaultOverrideMode);
        EXPECT_EQ(module_.externalFrame, BehaviourModule42::kNoExternalFrame);
    }
    MakeActive(&module_);
    // Set before the target call, because externalFrame is expected to take the frame counter's
    // value at that call, 61 here.
    clock_->frameCounter = 61;
    const ScriptCallRecord speed =
        ScriptHarness::Call(kSetSpeedOverride, {character_->scriptId, ScriptHarness::Int(5), 0x77});
    EXPECT_TRUE(speed.ReaderClosedProperly());
    EXPECT_EQ(module_.overrideMode, 5);
    EXPECT_EQ(module_.overrideController, 0x77u);
    const ScriptCallRecord target =
        ScriptHarness::Call(kSetExternalTarget, {character_->scriptId, values_.Vector(point)});
    EXPECT_TRUE(target.ReaderClosedProperly());
    EXPECT_EQ(module_.externalTarget, point);
    EXPECT_EQ(module_.externalFrame, 61);
}

}  // namespace
