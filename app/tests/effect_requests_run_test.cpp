// What the entity request slots did in a bounded run of the program with the default data.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/effects/effect_system.h"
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
    void SetUp() override { ResetProgramForTests(); }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

// The first frame phase updates the slots once in every frame, and nothing the run started
// is left live when it ends.
TEST_F(EffectRequestsRunTest, TheSlotsAreUpdatedEveryFrameAndNoEffectOutlivesTheRun) {
    const uint64_t before = GetEntityRequestSlots()->updates;
    ScopedLogCapture capture;
    std::vector<char*> argv = {const_cast<char*>("game"), const_cast<char*>("-engineframes=40"), nullptr};
    ASSERT_EQ(ProgramMain(2, argv.data()), 0);

    RequestLine line;
    ASSERT_TRUE(ReadRequestLine(capture, &line));
    EXPECT_EQ(line.updates - before, 40u);
    EXPECT_EQ(line.live, 0);
    EXPECT_EQ(EffectSystem::LiveCount(EffectSystem::Get()), 0);
}

}  // namespace
