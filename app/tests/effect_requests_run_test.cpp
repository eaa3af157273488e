// What the entity request slots did in a bounded run of the program with the default data.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/effects/effect_system.h"
#include "entities/types/bone_effects.h"
#include "entities/types/entity_request_slots.h"

namespace {

struct RequestLine {
    uint64_t updates = 0, placed = 0;
    int32_t live = -1;
};

bool ReadRequestLine(const ScopedLogCapture& capture, RequestLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read =
            std::sscanf(line.text.c_str(),
                        "effect requests: %" SCNu64 " updates, %" SCNu64 " effects placed, %d live effects",
                        &out->updates, &out->placed, &out->live);
        if (read == 3) return true;
    }
    return false;
}

class EffectRequestsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetExposureCounts();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

// The first frame phase updates the slots once in every frame, and nothing the run started
// is left live once its world is released.
TEST_F(EffectRequestsRunTest, TheSlotsAreUpdatedEveryFrameAndNoEffectOutlivesTheRun) {
    const uint64_t before = GetEntityRequestSlots()->updates;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=40"}), 0);

    RequestLine line;
    ASSERT_TRUE(ReadRequestLine(capture, &line));
    EXPECT_EQ(line.updates - before, 40u);
    // The only effects live at the end are those kept on bones inside a volume; they go with
    // their characters when the game build is released.
    const ExposureCounts bones = GetExposureCounts();
    EXPECT_EQ(line.live, static_cast<int32_t>(bones.effectsStarted - bones.effectsReleased));
    EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), line.live);
    ReleaseGameBuild();
    EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), 0);
}

}  // namespace
