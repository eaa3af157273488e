#include "platform/lighting/device_output_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "engine/menu/menu.h"
#include "platform/lighting/tests/lighting_fixture.h"

namespace {

class LightingSetTest : public LightingTest {
protected:
    void TearDown() override {
        // The registered store lives inside this fixture object, so the locator must drop the
        // pointer before the object goes away. Tests that never registered a store pass through
        // here too.
        ServiceLocator::Register(kStoreServiceId, nullptr, 0);
        StoreStandIn::Reset();
        LightingTest::TearDown();
    }

    // Service 31 built while the stand-in reports the host flag (the lighting mode flag).
    void RegisterStoreWithModeFlag() {
        StoreStandIn::SetHostFlag(true);
        store_ = StorePlatform::Construct(storeBlock_);
        ServiceLocator::Register(kStoreServiceId, store_, sizeof(StorePlatform));
    }

    void Sync() { DeviceOutputSet::SyncWithOption(set_, GetLightingSyncState()); }

    void ExpectEveryQueue(const std::vector<int32_t>& queue) {
        // The assertion on a null slot returns from this helper only. The calling test carries on
        // after the failure.
        for (DeviceOutput* output : set_->outputs) {
            ASSERT_NE(output, nullptr);
            EXPECT_EQ(Queue(output), queue) << "output " << output->kind;
        }
    }

    alignas(StorePlatform) unsigned char storeBlock_[sizeof(StorePlatform)];
    StorePlatform* store_ = nullptr;
};

TEST_F(LightingSetTest, CreatedOutputsAreStartedButShowNothingUntilActive) {
    CreateDeviceOutputs(set_);
    for (int32_t slot = 0; slot < DeviceOutputSet::kOutputCount; ++slot) {
        ASSERT_NE(set_->outputs[slot], nullptr);
        EXPECT_EQ(set_->outputs[slot]->kind, slot);
        EXPECT_EQ(set_->outputs[slot]->started.load(), 1);
        EXPECT_EQ(set_->outputs[slot]->connected.load(), 1);
    }
    EXPECT_EQ(set_->active.load(), 0);
    DeviceOutputSet::PlayAll(set_, 2);  // an achievement while inactive: nothing, then or later
    ExpectEveryQueue({});
    EXPECT_EQ(LightingStandInA::RecordsSent(), 0);

    DeviceOutputSet::Activate(set_);
    // The ring holds just the idle effect. Had the play of effect 2 been kept while the set was
    // inactive, it would show up here as a second entry.
    ExpectEveryQueue({0});
}

TEST_F(LightingSetTest, CreationFillsOnlyTheEmptySlots) {
    CreateDeviceOutputs(set_);
    // The pointers are copied before the second call, so the comparison proves that the same
    // objects stayed in place and were not rebuilt.
    DeviceOutput* const made[DeviceOutputSet::kOutputCount] = {set_->outputs[0], set_->outputs[1],
                                                               set_->outputs[2]};
    CreateDeviceOutputs(set_);
    for (int32_t slot = 0; slot < DeviceOutputSet::kOutputCount; ++slot)
        EXPECT_EQ(set_->outputs[slot], made[slot]);
}

TEST_F(LightingSetTest, UnderTheModeFlagNothingIsActivated) {
    RegisterStoreWithModeFlag();
    CreateDeviceOutputs(set_);
    Sync();
    DeviceOutputSet::Activate(set_);
    EXPECT_EQ(set_->active.load(), 0);
    EXPECT_EQ(GetLightingSyncState()->firstCallDone, 0);  // the record is not touched
}

TEST_F(LightingSetTest, OptionOnShowsIdleOnceAndOffClearsAndClosesEveryDevice) {
    CreateDeviceOutputs(set_);
    Sync();
    ExpectEveryQueue({0});
    // The ring would read {0} even if the idle effect were started again, so the number of records
    // sent to the device is what shows that the second call did nothing.
    const int32_t records = LightingStandInA::RecordsSent();
    Sync();  // a second call changes nothing
    EXPECT_EQ(LightingStandInA::RecordsSent(), records);

    // This puts a second entry in each ring, so switching the option off has to clear more than
    // the idle effect.
    DeviceOutputSet::PlayAll(set_, 4);
    app_->lightingOption = 0;
    Sync();
    EXPECT_EQ(set_->active.load(), 0);
    ExpectEveryQueue({});
    EXPECT_FALSE(LightingStandInA::IsOpen());
    EXPECT_FALSE(LightingStandInB::IsOpen());
    EXPECT_FALSE(LightingStandInC::IsOpen());

    app_->lightingOption = 1;
    Sync();
    ExpectEveryQueue({0});
    EXPECT_TRUE(LightingStandInB::IsOpen());
}

TEST_F(LightingSetTest, AFirstCallWithTheOptionOffDisconnectsTheNeverActiveSet) {
    CreateDeviceOutputs(set_);
    app_->lightingOption = 0;
    Sync();
    // The set was never active, so the disconnection cannot come from a change from active to
    // inactive. It depends on the first call being treated specially.
    for (DeviceOutput* output : set_->outputs) EXPECT_EQ(output->connected.load(), 0);
    EXPECT_EQ(GetLightingSyncState()->firstCallDone, 1);
}

TEST_F(LightingSetTest, WarningEffectPlaysOnceBelowTheThresholdAndGoesAtIt) {
    CreateActiveSet();
    DeviceOutputSet::PlayAll(set_, 3);
    DeviceOutputSet::UpdateWarningEffect(set_, kWarningThreshold - 0.1f);
    // The start time is noted before half a second passes. A restart by the second update would
    // stamp a later time, which the ring alone would not reveal.
    const GameTime started = set_->outputs[0]->effects[7]->startTime;
    Frame(0.5);
    DeviceOutputSet::UpdateWarningEffect(set_, kWarningThreshold - 0.1f);  // already shown: not restarted
    ExpectEveryQueue({7, 3, 0});
    EXPECT_EQ(set_->outputs[0]->effects[7]->startTime, started);
    // A NaN compares false with every number, so it neither starts the warning nor takes it away.
    DeviceOutputSet::UpdateWarningEffect(set_, std::nanf(""));
    ExpectEveryQueue({7, 3, 0});
    // The limit itself counts as no longer low: the effect shows strictly below it. Removing 7
    // from the front of {7, 3, 0} leaves the other entries in order.
    DeviceOutputSet::UpdateWarningEffect(set_, kWarningThreshold);
    ExpectEveryQueue({3, 0});

    DeviceOutputSet::Deactivate(set_);
    DeviceOutputSet::UpdateWarningEffect(set_, 0.0f);
    ExpectEveryQueue({});
}

// Pairs an index into the action table with the effect index expected at the front after that
// action.
struct ActionCase {
    int32_t action;
    int32_t front;
};

TEST_F(LightingSetTest, DeveloperActionsPlayTheirEffectsOnActivationOnly) {
    // The mapping is not the identity: action 0 plays effect 2 and action 3 plays effect 1. Action
    // 7 comes last and leaves effect 0 in front, which the check after the loop relies on.
    const ActionCase cases[] = {{0, 2}, {1, 4}, {2, 3}, {3, 1}, {4, 7}, {5, 5}, {6, 6}, {7, 0}};
    CreateActiveSet();
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.action);
        kLightingActions[c.action](nullptr, kMenuEventActivate);
        EXPECT_TRUE(set_->outputs[0]->IsCurrent(c.front));
        EXPECT_TRUE(set_->outputs[2]->IsCurrent(c.front));
    }
    // With a different event the action must do nothing. Had it played, effect 2 would be in front
    // instead of 0.
    kLightingActions[0](nullptr, kMenuEventActivate - 1);
    EXPECT_TRUE(set_->outputs[0]->IsCurrent(0));

    kLightingActions[8](nullptr, kMenuEventActivate);  // the reset
    ExpectEveryQueue({0});
}

TEST_F(LightingSetTest, UpdateReachesOnlyStartedOutputsWithTheFramesStep) {
    CreateActiveSet();
    set_->outputs[1]->Stop();
    Frame(1.0 / 30);
    EXPECT_EQ(set_->outputs[0]->FrameUpdates(), 1u);
    EXPECT_EQ(set_->outputs[1]->FrameUpdates(), 0u);
    EXPECT_EQ(set_->outputs[2]->FrameUpdates(), 1u);
}

// Device events come on the interface's own thread while frames update the effects: the event
// only marks the output, and the frame's update refreshes it.
TEST_F(LightingSetTest, DeviceEventsRacingFrameUpdatesRefreshOnTheFrame) {
    CreateActiveSet();
    // A sweep never ends by itself, so it is still in front however many frames the race takes.
    DeviceOutputSet::PlayAll(set_, 3);
    std::atomic<bool> done{false};
    std::thread events([&] {
        for (int32_t i = 0; i < 200; ++i) {
            LightingStandInA::RaiseDeviceEvent(kLightingEventDeviceChanged, true);
            LightingStandInA::RaiseDeviceEvent(kLightingEventDeviceChanged, false);  // ignored
        }
        done = true;
    });
    while (!done.load()) Frame(1.0 / 240);
    // The order matters here. Joining ends the raising of events, the wait lets those already
    // raised be delivered, and the extra frame uses up a mark left after the loop's last frame.
    // Only then is the close count a steady baseline.
    events.join();
    LightingStandInA::WaitForEvents();
    Frame(1.0 / 240);
    const int32_t closes = LightingStandInA::CloseCount();
    // The exact count depends on thread timing, since several events between two frames leave one
    // mark and lead to one refresh.
    EXPECT_GE(closes, 1);  // refreshed at least once: closed and opened again
    DeviceOutput* a = set_->outputs[0];
    EXPECT_EQ(a->started.load(), 1);
    EXPECT_EQ(a->connected.load(), 1);
    EXPECT_TRUE(a->IsCurrent(3));

    // Without a present device nothing is asked for.
    LightingStandInA::RaiseDeviceEvent(kLightingEventDeviceChanged, false);
    LightingStandInA::RaiseDeviceEvent(2, true);
    LightingStandInA::WaitForEvents();
    Frame(1.0 / 240);
    EXPECT_EQ(LightingStandInA::CloseCount(), closes);
}

TEST_F(LightingSetTest, DestroyClosesEveryDeviceAndEmptiesTheSlots) {
    CreateActiveSet();
    // The fixture's teardown destroys the same set again, so destruction must also cope with slots
    // that are already empty.
    DeviceOutputSet::Destroy(set_);
    for (DeviceOutput* output : set_->outputs) EXPECT_EQ(output, nullptr);
    EXPECT_FALSE(LightingStandInA::IsOpen());
    EXPECT_FALSE(LightingStandInB::IsOpen());
    EXPECT_FALSE(LightingStandInC::IsOpen());
    EXPECT_EQ(set_->active.load(), 0);
}

}  // namespace
