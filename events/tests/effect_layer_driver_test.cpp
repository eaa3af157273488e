/*
 * Runs the driver's Update as one frame at a time and checks what it writes to the effect layers.
 * Layer 0 goes to one source at a time, an override, a fade, a global intensity or a named level,
 * and a source that stops has its layers reset; layer 1 follows the effect state separately. The
 * override and the intensity also hold a helper entity for as long as they last. Tests set the
 * inputs in global state, call Update, then read the slots and the driver's own counters, so the
 * fixture resets all of that around each test.
 */
#include "events/effect_layer_driver.h"

#include <gtest/gtest.h>

#include "engine/core/services.h"
#include "engine/render/effect_layers.h"
#include "engine/render/effect_service.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/effect_layer_helpers.h"

namespace {

// The id under which the driver looks up the service, so the fixture's own service must be
// registered here.
constexpr int32_t kEffectService = 11;

class EffectLayerDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetEffectLayers();
        EffectState::Reset();
        GlobalParameter::Reset();
        EffectLayerDriver::Reset();
        // A count above zero makes the service ready; the first test sets it to 0 to keep the
        // driver idle.
        service_.initCount = 1;
        ServiceLocator::Register(kEffectService, &service_, sizeof(service_));
    }
    void TearDown() override {
        ServiceLocator::Register(kEffectService, nullptr, 0);
        // Resetting the driver destroys the helpers it holds, so this runs while they are still in
        // the world, ahead of ResetWorldState.
        EffectLayerDriver::Reset();
        GlobalParameter::Reset();
        EffectState::Reset();
        ResetEffectLayers();
        ResetWorldState();
    }

    static const EffectLayerSlot& Slot(int32_t i) { return GetEffectLayers()->slots[i]; }
    static EffectLayerDriver::DriverState* State() { return EffectLayerDriver::GetState(); }

    EffectService service_{};
};

TEST_F(EffectLayerDriverTest, NothingIsDrivenWhileTheServiceIsNotReady) {
    service_.initCount = 0;
    // A full fade would normally claim layer 0, so an untouched layer shows that readiness stopped
    // the driver and not the lack of a source.
    State()->fadeLevel = 1.0f;
    EffectLayerDriver::Update();
    EXPECT_EQ(GetEffectLayers()->commits, 0u);
    EXPECT_EQ(Slot(0).layers[0].kind, 0u);
}

TEST_F(EffectLayerDriverTest, TheOverrideTakesLayerZeroOfBothSlotsBeforeAFadeAndPutsThemBackWhenItEnds) {
    GetEffectLayers()->overridden = true;
    // Both sources now want layer 0, so the checks below show which one the driver prefers.
    State()->fadeLevel = 1.0f;
    EffectLayerDriver::Update();
    // Without a settings record the base is the driver's own record of kind 1.
    EXPECT_EQ(Slot(0).layers[0].kind, 1u);
    EXPECT_EQ(Slot(1).layers[0], Slot(0).layers[0]);
    // The override writes three places: layer 0 of each slot and the override record of slot 1.
    EXPECT_EQ(Slot(1).override, Slot(0).layers[0]);
    EXPECT_EQ(State()->overrideActive, 1);
    EXPECT_EQ(State()->fadeSourceActive, 0) << "first match wins";
    // sourceFrames counts the frames each source held layer 0: index 0 is the override, 1 the
    // fade, 2 the intensity and 3 the level.
    EXPECT_EQ(State()->sourceFrames[0], 1u) << "one frame held by the override";
    EXPECT_EQ(State()->sourceFrames[1], 0u);
    EXPECT_EQ(GetEffectLayers()->commits, 1u);

    // The fade takes over. The stopped override resets its layers after the fade wrote its
    // own, so the fade's layer shows from the next frame.
    GetEffectLayers()->overridden = false;
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->overrideActive, 0);
    EXPECT_EQ(State()->fadeSourceActive, 1);
    EXPECT_EQ(Slot(0).layers[0].kind, 0u);
    EXPECT_EQ(Slot(1).layers[0].kind, 0u);
    EXPECT_EQ(Slot(0).override.kind, 0u);
    // No source stops in this frame, so nothing resets the layer after the fade has written it.
    EffectLayerDriver::Update();
    EXPECT_EQ(Slot(0).layers[0].kind, 1u);
    EXPECT_EQ(Slot(0).layers[0].values[1], 1.0f) << "a full fade";
    EXPECT_EQ(Slot(1).layers[0].kind, 0u);
}

TEST_F(EffectLayerDriverTest, TheOverrideKeepsOneHelperWhileItLastsAndDestroysItWhenItStops) {
    GetEffectLayers()->overridden = true;
    EffectLayerDriver::Update();
    // A copy, because the driver clears its own handle when the override stops, and this one is
    // needed afterwards to see that the entity is gone.
    const EntityHandle helper = State()->overrideHelper.handle;
    ASSERT_NE(EffectOverrideHelper::Cast(helper.Resolve()), nullptr);
    EXPECT_EQ(State()->overrideHelper.held, 1);
    EffectLayerDriver::Update();
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->overrideHelper.handle, helper) << "the same helper is kept";
    // helpersSpawned is indexed by helper: 0 for the override's, 1 for the intensity's. Three
    // frames with one spawn mean that the helper was reused.
    EXPECT_EQ(State()->helpersSpawned[0], 1u);
    EXPECT_EQ(State()->intensityHelper.held, 0);

    GetEffectLayers()->overridden = false;
    EffectLayerDriver::Update();
    EXPECT_EQ(helper.Resolve(), nullptr) << "the released helper left the world";
    EXPECT_EQ(State()->overrideHelper.held, 0);
    EXPECT_FALSE(State()->overrideHelper.handle.IsSet());
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->helpersSpawned[0], 1u);
}

TEST_F(EffectLayerDriverTest, TheIntensityHelperTakesTheIntensityEachFrameAndGoesWithTheSource) {
    // Comes back below as the second argument of the message, after the intensity itself.
    State()->intensityMessageValue = 42;
    ASSERT_TRUE(GlobalParameter::SetFloat(EffectLayerDriver::kIntensityParameter, 0.25f));
    EffectLayerDriver::Update();
    const EntityHandle handle = State()->intensityHelper.handle;
    EffectIntensityHelper* helper = EffectIntensityHelper::Cast(handle.Resolve());
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->messagesTaken, 1u) << "the helper spawned this frame takes this frame's message";
    EXPECT_EQ(helper->lastArgs[0].tag, ValueTag::Float);
    EXPECT_EQ(helper->lastArgs[0].GetFloat(), 0.25f);
    EXPECT_EQ(helper->lastArgs[1].tag, ValueTag::Int);
    EXPECT_EQ(helper->lastArgs[1].GetInt(), 42);
    EXPECT_EQ(helper->lastArgs[2].tag, ValueTag::Int);
    EXPECT_EQ(helper->lastArgs[2].GetInt(), 0x10000);
    EXPECT_TRUE(helper->lastArgs[3].IsEmpty());
    // Slot 0 blends its pair by the intensity, slot 1 its own pair by the intensity squared.
    EXPECT_EQ(Slot(0).layers[0], (EffectLayerParams{1, {1.0f, 0.25f, 0.125f}}));
    EXPECT_EQ(Slot(1).layers[0], (EffectLayerParams{1, {1.0f, 0.03125f, 0.0625f}}));

    GlobalParameter::SetFloat(EffectLayerDriver::kIntensityParameter, 0.75f);
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->intensityHelper.handle, handle);
    // The handle is unchanged, so the helper pointer taken in the first frame is still good.
    EXPECT_EQ(helper->messagesTaken, 2u);
    EXPECT_EQ(helper->lastArgs[0].GetFloat(), 0.75f);
    EXPECT_EQ(State()->intensityMessages, 2u);
    EXPECT_EQ(State()->helpersSpawned[1], 1u);
    EXPECT_EQ(State()->overrideHelper.held, 0) << "the intensity needs no override helper";

    // An override takes layer 0: the intensity source stops and its helper goes.
    GetEffectLayers()->overridden = true;
    EffectLayerDriver::Update();
    EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_EQ(State()->intensityHelper.held, 0);
    // The count stays at 2: no message is sent in a frame the intensity does not hold.
    EXPECT_EQ(State()->intensityMessages, 2u);
}

// A helper that something else destroyed is replaced on the next frame its source holds.
TEST_F(EffectLayerDriverTest, AHelperDestroyedFromOutsideIsSpawnedAgainTheNextFrame) {
    struct Case {
        const char* source;
        bool overridden;
        float intensity;
        // A pointer to member picks which of the driver's two held helpers the case looks at, and
        // spawnCount is the index of its counter in helpersSpawned.
        EffectLayerDriver::HeldHelper EffectLayerDriver::DriverState::*helper;
        int32_t spawnCount;
    };
    const Case cases[] = {
        {"override", true, 0.0f, &EffectLayerDriver::DriverState::overrideHelper, 0},
        {"intensity", false, 0.5f, &EffectLayerDriver::DriverState::intensityHelper, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Takes the helper of the case before out of the world, so that each case begins with none
        // held.
        EffectLayerDriver::Reset();
        GlobalParameter::SetFloat(EffectLayerDriver::kIntensityParameter, c.intensity);
        GetEffectLayers()->overridden = c.overridden;
        EffectLayerDriver::Update();
        const EntityHandle first = (State()->*c.helper).handle;
        ASSERT_NE(first.Resolve(), nullptr);

        // Destroyed behind the driver's back: its handle is still set but no longer resolves, and
        // the next update has to notice that and spawn another.
        Entity::Destroy(first.Resolve());
        EffectLayerDriver::Update();
        const EntityHandle second = (State()->*c.helper).handle;
        EXPECT_NE(second, first);
        EXPECT_NE(second.Resolve(), nullptr);
        EXPECT_EQ((State()->*c.helper).held, 1);
        // One spawn for the first helper and one for its replacement.
        EXPECT_EQ(State()->helpersSpawned[c.spawnCount], 2u);
    }
    EXPECT_EQ(State()->intensityMessages, 2u) << "the replacement takes the message in its first frame";
}

TEST_F(EffectLayerDriverTest, ResetTakesTheHeldHelperOutOfTheWorld) {
    for (const bool overridden : {true, false}) {
        SCOPED_TRACE(overridden ? "override" : "intensity");
        // The intensity is 0 in the override's turn, so exactly one source, and so one helper, is
        // active each time.
        GlobalParameter::SetFloat(EffectLayerDriver::kIntensityParameter, overridden ? 0.0f : 0.5f);
        GetEffectLayers()->overridden = overridden;
        EffectLayerDriver::Update();
        // Taken before the reset, since the test is about the entity leaving the world and not
        // just about the driver forgetting its handle.
        const EntityHandle helper =
            overridden ? State()->overrideHelper.handle : State()->intensityHelper.handle;
        ASSERT_NE(helper.Resolve(), nullptr);
        EffectLayerDriver::Reset();
        EXPECT_EQ(helper.Resolve(), nullptr);
    }
}

TEST_F(EffectLayerDriverTest, WhileNoHelperCanBeMadeTheDriverHoldsNoneAndSendsNothing) {
    // The registry's own descriptor and not a copy, so a change to it affects every later spawn of
    // this type.
    ClassDescriptor* descriptor = TypeRegistry::Find(EffectLayerDriver::kIntensityHelperType);
    ASSERT_NE(descriptor, nullptr);
    GlobalParameter::SetFloat(EffectLayerDriver::kIntensityParameter, 0.5f);
    EffectLayerDriver::Update();
    const EntityHandle first = State()->intensityHelper.handle;
    Entity::Destroy(first.Resolve());

    // Puts the factory back however the test ends. The descriptor outlives the test, and without
    // its factory later tests could not spawn this helper.
    struct FactoryOff {
        ClassDescriptor* descriptor;
        ClassFactory factory;
        ~FactoryOff() { descriptor->factory = factory; }
    } off{descriptor, descriptor->factory};
    descriptor->factory = nullptr;  // the engine cannot make the helper now
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->intensitySourceActive, 1) << "the source holds layer 0 without its helper";
    EXPECT_EQ(State()->intensityHelper.held, 0);
    EXPECT_FALSE(State()->intensityHelper.handle.IsSet()) << "the lost helper's handle is let go";
    // Both counts still stand at 1 from the first frame: the failed spawn is not counted, and no
    // message goes out without a helper to take it.
    EXPECT_EQ(State()->helpersSpawned[1], 1u);
    EXPECT_EQ(State()->intensityMessages, 1u);

    // Restored early to show that the driver tries again by itself on the next frame; the guard
    // later writes the same factory once more.
    descriptor->factory = off.factory;
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->intensityHelper.held, 1);
    EXPECT_EQ(State()->helpersSpawned[1], 2u);
    EXPECT_EQ(State()->intensityMessages, 2u);
}

TEST_F(EffectLayerDriverTest, TheOverrideTakesTheSettingsFiledUnderTheirName) {
    // Kind 7 cannot be mistaken for the driver's own record of kind 1, which it falls back on when
    // nothing is filed.
    EffectLayerParams filed{7, {0.25f, 0.5f, 0.75f}};
    NameRegistry::Register(EffectLayerDriver::kSettingsName, &filed);
    GetEffectLayers()->overridden = true;
    EffectLayerDriver::Update();
    EXPECT_EQ(Slot(0).layers[0], filed);
    EXPECT_EQ(Slot(1).layers[0], filed);
    EXPECT_EQ(Slot(1).override, filed);
    // The registry was given the address of a local, and the fixture does not reset the registry,
    // so the entry has to go before the test returns. The checks above are EXPECTs, which carry on
    // after a failure and so always reach this line.
    NameRegistry::Unregister(EffectLayerDriver::kSettingsName);
}

TEST_F(EffectLayerDriverTest, AFadeAloneSetsSlotZeroAndItsEndResetsIt) {
    State()->fadeLevel = 0.5f;
    Engine::SetScreenValue(0.25f);
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->lastScreenValue, 0.25f) << "the screen value is read every frame";
    // The screen value belongs to the engine and the fixture does not reset it, so the test puts
    // it back itself.
    Engine::SetScreenValue(0.0f);
    EXPECT_EQ(Slot(0).layers[0].kind, 1u);
    // Unlike the override, a fade leaves slot 1 alone.
    EXPECT_EQ(Slot(1).layers[0].kind, 0u);
    State()->fadeLevel = 0.0f;
    EffectLayerDriver::Update();
    EXPECT_EQ(Slot(0).layers[0].kind, 0u);
    EXPECT_EQ(State()->fadeSourceActive, 0);
    // The second update found the fade at 0 and so added no frame.
    EXPECT_EQ(State()->sourceFrames[1], 1u) << "one frame held by the fade";
    EXPECT_EQ(State()->sourceFrames[0] + State()->sourceFrames[2] + State()->sourceFrames[3], 0u);
}

TEST_F(EffectLayerDriverTest, TheGlobalIntensityBlendsBothSlotsUntilItFallsToZero) {
    ASSERT_TRUE(GlobalParameter::SetFloat(EffectLayerDriver::kIntensityParameter, 1.0f));
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->intensity, 1.0f);
    EXPECT_EQ(State()->intensitySourceActive, 1);
    EXPECT_EQ(Slot(0).layers[0].kind, 1u);
    EXPECT_EQ(Slot(1).layers[0].kind, 1u);
    EXPECT_NE(Slot(0).layers[0], Slot(1).layers[0]) << "each slot blends its own pair of records";
    // Copies, because Slot returns a reference to the live record, which the next update
    // overwrites.
    const EffectLayerParams full[2] = {Slot(0).layers[0], Slot(1).layers[0]};
    GlobalParameter::SetFloat(EffectLayerDriver::kIntensityParameter, 0.5f);
    EffectLayerDriver::Update();
    for (int32_t slot : {0, 1})
        EXPECT_NE(Slot(slot).layers[0], full[slot]) << "slot " << slot << " follows it";

    GlobalParameter::SetFloat(EffectLayerDriver::kIntensityParameter, 0.0f);
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->intensitySourceActive, 0);
    // The frames at 1.0 and 0.5 count; the one at 0 only ends the source.
    EXPECT_EQ(State()->sourceFrames[2], 2u);
    EXPECT_EQ(State()->sourceFrames[3], 0u);
    EXPECT_EQ(Slot(0).layers[0].kind, 0u);
    EXPECT_EQ(Slot(1).layers[0].kind, 0u);
}

TEST_F(EffectLayerDriverTest, TheNamedLevelLowersBothLayerScalarsAndTheirEndRestoresThem) {
    // The level comes with a name, and here it is the one the driver looks for.
    GetEffectLayers()->levelName = EffectLayerDriver::kLevelName;
    GetEffectLayers()->level = 3.0f;  // clamped to 1
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->levelSourceActive, 1);
    EXPECT_EQ(Slot(0).layers[0].kind, 1u);
    EXPECT_EQ(Slot(1).layers[0].kind, 1u);
    EXPECT_EQ(Slot(0).layers[1].kind, 0u) << "the level drives layer 0 only";
    EXPECT_LT(Slot(0).layerScalar, 1.0f);
    EXPECT_EQ(Slot(1).layerScalar, Slot(0).layerScalar);
    // The scalar at the highest level, 1 after clamping, kept by value to compare with the one at
    // level 0.5.
    const float atFull = Slot(0).layerScalar;

    GetEffectLayers()->level = 0.5f;
    EffectLayerDriver::Update();
    EXPECT_GT(Slot(0).layerScalar, atFull) << "a lower level lowers the scalars less";

    GetEffectLayers()->level = 0.0f;
    EffectLayerDriver::Update();
    EXPECT_EQ(State()->levelSourceActive, 0);
    EXPECT_EQ(Slot(0).layers[0].kind, 0u);
    EXPECT_EQ(Slot(1).layers[0].kind, 0u);
    // Held at 3.0 and at 0.5; the frame at 0 resets the layers and is not counted.
    EXPECT_EQ(State()->sourceFrames[3], 2u);
    EXPECT_EQ(Slot(0).layerScalar, 1.0f);
    EXPECT_EQ(Slot(1).layerScalar, 1.0f);
}

TEST_F(EffectLayerDriverTest, AnotherSourcesFlagResetsLayerZeroOnceAndIsCleared) {
    // Stands in for a layer 0 that some other code has written: kind 7 in both slots, with no
    // source of the driver's own active.
    EffectService::SetLayer(&service_, 0, 0, {7, {1, 2, 3}});
    EffectService::SetLayer(&service_, 1, 0, {7, {1, 2, 3}});
    // Tells the driver that layer 0 holds something to be reset. The update clears the flag again,
    // so the reset does not repeat in later frames.
    State()->externalSourceActive = 1;
    EffectLayerDriver::Update();
    EXPECT_EQ(Slot(0).layers[0].kind, 0u);
    EXPECT_EQ(Slot(1).layers[0].kind, 0u);
    EXPECT_EQ(State()->externalSourceActive, 0);
}

TEST_F(EffectLayerDriverTest, TheEffectStateSetsLayerOneAndTheOverrideOfSlotOneUntilItReportsNothing) {
    EffectState::Set(1, 1.0f);
    EffectLayerDriver::Update();
    EXPECT_TRUE(EffectState::IsEnabled());
    EXPECT_EQ(State()->layer1Active, 1);
    EXPECT_EQ(Slot(0).layers[1].kind, 1u);
    EXPECT_EQ(Slot(1).layers[1], Slot(0).layers[1]);
    // The override record of slot 1 gets the same parameters as layer 1, while layer 0 plays no
    // part here.
    EXPECT_EQ(Slot(1).override, Slot(0).layers[1]);
    EXPECT_EQ(State()->lastOverrideSet, 1);
    // Kept by value so that state 2 can be compared with it at the same value of 1.0.
    const EffectLayerParams byValue = Slot(0).layers[1];

    EffectState::Set(2, 1.0f);
    EffectLayerDriver::Update();
    EXPECT_NE(Slot(0).layers[1], byValue) << "state 2 takes a fixed record, whatever the value";

    // Service 0's flag turns the state off: layer 1 and the override of slot 0 go back.
    EffectService::SetOverride(&service_, 0, {5, {}});
    EffectState::AppDisableFlag() = 1;
    EffectLayerDriver::Update();
    EXPECT_FALSE(EffectState::IsEnabled());
    EXPECT_EQ(State()->layer1Active, 0);
    EXPECT_EQ(Slot(0).layers[1].kind, 0u);
    EXPECT_EQ(Slot(1).layers[1].kind, 0u);
    EXPECT_EQ(Slot(0).override.kind, 0u);
    EXPECT_EQ(State()->lastOverrideSet, 0);
    // One frame in state 1 and one in state 2; the frame that turned the state off is not counted.
    EXPECT_EQ(State()->layerOneFrames, 2u);
}

TEST_F(EffectLayerDriverTest, TheServicesFrameStepRunsTheRegisteredDriver) {
    RegisterEffectFrameCallbacks(&EffectLayerDriver::Update, &EffectLayerDriver::Companion);
    EntityClock* clock = GetEntityClock();
    const uint64_t frame = clock->frame;
    EffectService::Step(&service_);
    EffectService::Step(&service_);  // a later phase of the same frame
    clock->frame = frame + 1;
    EffectService::Step(&service_);
    // Removed before the last step, which must then run nothing, and so that no callback stays
    // registered after the test.
    RegisterEffectFrameCallbacks(nullptr, nullptr);
    clock->frame = frame + 2;
    EffectService::Step(&service_);
    // The entity clock is shared, so it goes back to the frame the test found it at.
    clock->frame = frame;
    // Of the four steps, the first two share a frame and run the driver once, the third is a new
    // frame and runs it again, and the fourth has no callback: two updates and two commits.
    EXPECT_EQ(GetEffectLayers()->commits, 2u);
    EXPECT_EQ(State()->updates, 2u);
}

}  // namespace
