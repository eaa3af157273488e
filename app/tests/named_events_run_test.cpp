// What the named events of the default data's clips did in a bounded run of the program.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/events/event_throttle.h"
#include "engine/render/effect_service.h"

namespace {

struct NamedEventLine {
    uint64_t raised = 0, cues = 0, held = 0;
    int32_t copies = -1;
};

bool ReadNamedEventLine(const ScopedLogCapture& capture, NamedEventLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(line.text.c_str(),
                                     "named events: %" SCNu64 " raised, %" SCNu64 " cues played, %" SCNu64
                                     " held back, %d forwarded copies live",
                                     &out->raised, &out->cues, &out->held, &out->copies);
        if (read == 4) return true;
    }
    return false;
}

class NamedEventsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        EffectService::ResetProcessCueLog();
        EventThrottle::ResetTotals();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

// Each character's clip raises a foot contact, its repeat a moment later, a breath cue and a
// hand-on-arm contact each second: the throttle holds the repeat back and the others play
// under their built names.
TEST_F(NamedEventsRunTest, ClipEventsPlayTheirCuesAndTheThrottleHoldsTheRepeats) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=60"}), 0);

    NamedEventLine line;
    ASSERT_TRUE(ReadNamedEventLine(capture, &line));
    ASSERT_GT(line.raised, 0u);
    EXPECT_EQ(line.raised % 4, 0u);
    EXPECT_EQ(line.held, line.raised / 4);
    EXPECT_EQ(line.cues, line.raised - line.held);
    EXPECT_EQ(line.copies, 0);

    const CuePlayLog& log = EffectService::ProcessCueLog();
    EXPECT_EQ(log.played + log.descriptors, line.cues);
    EXPECT_EQ(2 * log.descriptors, log.played) << "one foot contact for each breath and each clasp";
    bool step = false;
    bool breath = false;
    bool clasp = false;
    for (const CuePlayLog::Entry& entry : log.recent) {
        step |= entry.name == HashName64("watch_step_default_soft") && entry.fromDescriptor == 1;
        breath |= entry.name == HashName64("breath_idle") && entry.fromDescriptor == 0;
        clasp |= entry.name == HashName64("arm_hand") && entry.fromDescriptor == 0;
    }
    EXPECT_TRUE(step);
    EXPECT_TRUE(breath);
    EXPECT_TRUE(clasp) << "the other side's part, then the acting side's";
}

}  // namespace
