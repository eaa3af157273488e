#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/frame/phase_7_jobs.h"
#include "app/frame/tests/frame_world.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "options/pending_entity_updates.h"

namespace {

// A long run of whole frames with a full pool whose characters move between frames: every
// phase's jobs and the counters carried across phases must leave nothing running or leaked,
// and every character must still be in the pool at the end.
TEST(FrameRunTest, SixHundredFramesWithAFullPoolOfMovingCharacters) {
    ScopedAssertThrow assertThrow;
    FrameWorld world(128);
    ASSERT_EQ(world.characters().size(), 128u);
    for (int32_t frame = 0; frame < 600; ++frame) {
        world.MoveCharacters(frame);
        world.RunFrame();
    }
    DrainFrameLoopCounters();
    EXPECT_EQ(world.manager()->entityPool.inUse, 128u);
    EXPECT_EQ(world.clock()->frameCounter, 600u);
}

// The entity phase 7's focus job works on. Its update step, run by the late position pass
// that the pending-actions job waits for, holds that job back until the focus job has the
// entity; the focus job then waits until the entity is destroyed and reads it again.
int32_t g_liveFocusProbes = 0;
std::atomic<bool> g_focused{false};
bool g_destroyedWhileFocused = false;
bool g_wholeAfterDestroy = false;

bool WaitUntil(const auto& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    return done();
}

class FocusProbe : public WorldEntity {
public:
    FocusProbe() { ++g_liveFocusProbes; }
    ~FocusProbe() override {
        whole = 0;
        --g_liveFocusProbes;
    }
    void UpdateStep() override {
        WaitUntil([] { return g_focused.load(); });
    }
    void OnFocus() override {
        g_focused.store(true);
        const EntityHandle self = GetHandle();
        g_destroyedWhileFocused = WaitUntil([&self] { return self.Resolve() == nullptr; });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        g_wholeAfterDestroy = whole == 1;
    }
    int32_t whole = 1;
};

// The pending-actions job destroys the entity the focus job is using, in the same frame: the
// entity leaves its handles at once but stays whole until the frame's jobs have ended.
TEST(FrameRunTest, AnEntityDestroyedByOneJobStaysWholeForAnotherUntilTheFrameEnds) {
    ScopedAssertThrow assertThrow;
    g_focused = false;
    g_destroyedWhileFocused = false;
    g_wholeAfterDestroy = false;
    FrameWorld world(4);
    world.clock()->frameStepSeconds = 0.0f;  // paused: the world update keeps the queued action
    auto* probe = new FocusProbe;
    probe->engineOwned = 1;
    FocusEntityHandle = probe->GetHandle();
    ASSERT_TRUE(QueuePendingEntityUpdate(probe->GetHandle()));
    WorldEntityManager* manager = world.manager();
    manager->pendingActions[0] = {probe->GetHandle(), PendingEntityAction::kDestroy};
    manager->pendingActionCount = 1;

    world.RunFrame();

    EXPECT_TRUE(g_focused.load()) << "the focus job never had the entity";
    EXPECT_TRUE(g_destroyedWhileFocused) << "the pending-actions job never destroyed the entity";
    EXPECT_TRUE(g_wholeAfterDestroy) << "the entity was deleted under the focus job";
    EXPECT_EQ(g_liveFocusProbes, 0) << "the frame's end deletes it";
    FocusEntityHandle.Clear();
}

}  // namespace
