// The view trigger of the default data in a whole run. Without a player's character it is
// never watched and goes idle every frame. With the first watcher as the player, the main view
// looking at the trigger and the dwell flag raised, it enters both cones once and triggers once
// its dwell is over.

#include <gtest/gtest.h>

#include <cstdio>

#include "app/tests/world_step_run.h"
#include "engine/core/log.h"
#include "engine/players/player_state.h"
#include "engine/render/camera.h"
#include "engine/world/world.h"
#include "entities/types/view_trigger.h"

namespace {

constexpr uint64_t kTriggerId = 731;
constexpr uint64_t kFirstWatcher = 101;

struct TriggerLine {
    int32_t spawned, triggered, idle, notEligible, inRange, wideEnters, wideLeaves, narrowEnters,
        narrowLeaves, armTicks, disarmed;
};

bool ReadTriggerLine(const ScopedLogCapture& capture, TriggerLine* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(
                line.text.c_str(),
                "view triggers: %d spawned, %d triggered, %d idle ticks, %d not eligible, %d in range; "
                "wide cone %d entered, %d left; narrow cone %d entered, %d left; %d arm ticks (%d marked "
                "disarmed)",
                &out->spawned, &out->triggered, &out->idle, &out->notEligible, &out->inRange,
                &out->wideEnters, &out->wideLeaves, &out->narrowEnters, &out->narrowLeaves, &out->armTicks,
                &out->disarmed) == 11)
            return true;
    }
    return false;
}

class ViewTriggerRunTest : public WorldStepRunTest {
protected:
    void SetUp() override {
        WorldStepRunTest::SetUp();
        ResetViewTriggerCounts();
        ResetTriggeredIdList();
    }
    void TearDown() override {
        *Camera::Get(0) = Camera{};
        WorldStepRunTest::TearDown();
    }
};

// Makes the first watcher the player, looking from beside the origin toward the trigger.
void WatchTheTrigger() {
    WorldEntity* watcher = World::FindEntityById(kFirstWatcher);
    WorldEntity* trigger = World::FindEntityById(kTriggerId);
    if (watcher == nullptr || trigger == nullptr) return;
    if (GetPlayerCharacter() != watcher) {
        SetPlayerCharacter(watcher);
        FlagSet::Set(watcher, ViewTriggerEntity::kDwellFlag, true);
        TypedValue reply;
        SendNamedMessage(&reply, trigger->GetHandle(), ViewTriggerEntity::kEnableMessage, EntityHandle{});
    }
    Camera* view = Camera::Get(0);
    view->active = 1;
    view->position = Vec4{0, 1, 0, 1};
    view->forward = Vec4{0, 0, 1, 0};
    view->cosHalfAngle = 0.5f;
    view->farDistance = 100.0f;
}

TEST_F(ViewTriggerRunTest, WithoutAPlayerTheTriggerIdlesEveryFrame) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=60"}), 0);

    TriggerLine line{};
    ASSERT_TRUE(ReadTriggerLine(capture, &line));
    EXPECT_EQ(line.spawned, 1);
    EXPECT_EQ(line.idle, 60);
    EXPECT_EQ(line.notEligible, 60);
    EXPECT_EQ(line.armTicks, 60);
    EXPECT_EQ(line.disarmed, 60) << "never enabled: marked disarmed every frame";
    EXPECT_EQ(line.triggered, 0);
    EXPECT_EQ(line.wideEnters + line.narrowEnters, 0);
}

TEST_F(ViewTriggerRunTest, APlayerLookingAtItEntersBothConesAndTriggersAfterItsDwell) {
    StepEachWorldUpdate(&WatchTheTrigger);
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=200", "-framestep=0.0333"}), 0);

    TriggerLine line{};
    ASSERT_TRUE(ReadTriggerLine(capture, &line));
    EXPECT_EQ(line.wideEnters, 1);
    EXPECT_EQ(line.narrowEnters, 1);
    EXPECT_EQ(line.wideLeaves, 0);
    EXPECT_EQ(line.triggered, 1);
    EXPECT_GT(line.inRange, 0);
    EXPECT_TRUE(TriggeredIdList::Contains(GetTriggeredIdList(), kTriggerId));
}

}  // namespace
