// What the occupants did in a bounded run of the program with the default data: one watcher
// is given the anchor beside it as its occupant target, and two others the seat carrier
// beside them, one as its primary occupant and one on a secondary seat. The carrier's seats
// offer the entered message (byte 4), the joined message (byte 0) and the secondary seat's
// lean (byte 5).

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
                        " entered, %" SCNu64 " joined, %" SCNu64 " on carriers, %" SCNu64
                        " on anchors, %" SCNu64 " keyed events, %" SCNu64 " entries begun",
                        &out->updates, &out->seatLoadsMeasured, &out->entered, &out->joined,
                        &out->carrierUpdates, &out->anchorUpdates, &out->keyedEvents,
                        &out->entriesBegun) == 8)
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

// Every occupant updates every frame on its own target's path and, from its second frame on,
// measures the seat load every frame: no frame is skipped and none measured twice. Both of
// the carrier's occupants begin their entry once they find it; the primary one announces
// itself once, the secondary one joins once and posts its lean phase every frame.
TEST_F(OccupantRunTest, TheOccupantsOfTheAnchorAndTheCarrierRideEveryFrame) {
    constexpr uint64_t kFrames = 40;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=40"}), 0);

    OccupantCounts line{};
    ASSERT_TRUE(ReadOccupantLine(capture, &line));
    EXPECT_EQ(line.updates, 3 * kFrames);
    EXPECT_EQ(line.seatLoadsMeasured, 3 * (kFrames - 1));
    EXPECT_EQ(line.anchorUpdates, kFrames);
    EXPECT_EQ(line.carrierUpdates, 2 * kFrames);
    EXPECT_EQ(line.entered, 1u);
    EXPECT_EQ(line.joined, 1u);
    EXPECT_EQ(line.keyedEvents, kFrames);
    EXPECT_EQ(line.entriesBegun, 2u);
}

}  // namespace
