// What the occupants did in a bounded run of the program with the default data, where one
// watcher is given the anchor beside it as its occupant target.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "entities/types/occupant_component.h"

namespace {

bool ReadOccupantLine(const ScopedLogCapture& capture, OccupantCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(),
                        "occupants: %" SCNu64 " updates, %" SCNu64 " seat loads measured, %" SCNu64
                        " entered, %" SCNu64 " joined",
                        &out->updates, &out->seatLoadsMeasured, &out->entered, &out->joined) == 4)
            return true;
    }
    return false;
}

class OccupantRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetOccupantCounts();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

// The one occupant updates every frame and, from its second frame on its anchor, measures the
// seat load every frame: no frame is skipped and none measured twice.
TEST_F(OccupantRunTest, TheWatcherOnTheAnchorMeasuresItsSeatLoadEveryFrame) {
    constexpr uint64_t kFrames = 40;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=40"}), 0);

    OccupantCounts line{};
    ASSERT_TRUE(ReadOccupantLine(capture, &line));
    EXPECT_EQ(line.updates, kFrames);
    EXPECT_EQ(line.seatLoadsMeasured, kFrames - 1);
    EXPECT_EQ(line.entered, 0u) << "an anchor's occupant posts no entered message";
}

}  // namespace
