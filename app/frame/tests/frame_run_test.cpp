#include <gtest/gtest.h>

#include "app/frame/tests/frame_world.h"
#include "engine/core/assert.h"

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

}  // namespace
