// What the animated props and their frame work do in a bounded run of the program: the shared
// ring of short-lived entities is drained once every frame (nothing in the default data spawns
// into it).

#include <gtest/gtest.h>

#include <cstdio>

#include "app/game_main.h"
#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "entities/types/ring_spawned_entity.h"

namespace {

bool ReadRingLine(const ScopedLogCapture& capture, RingCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(),
                        "ring-spawned entities: %d spawned, %d failed, %d drains, %d removed", &out->spawned,
                        &out->failed, &out->drains, &out->removed) == 4)
            return true;
    }
    return false;
}

class AnimatedPropRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetRingCounts();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(AnimatedPropRunTest, TheSharedRingIsDrainedOnceEveryFrame) {
    constexpr int32_t kFrames = 60;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=60"}), 0);

    RingCounts ring{};
    ASSERT_TRUE(ReadRingLine(capture, &ring));
    EXPECT_EQ(ring.drains, kFrames);
    EXPECT_EQ(ring.spawned, 0);
    EXPECT_EQ(ring.removed, 0);
}

}  // namespace
