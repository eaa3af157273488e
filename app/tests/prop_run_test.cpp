// What the props of the default data do in a bounded run of the program. The hanging segment
// hangs over the floor slab under the seat carrier, registers on its first frame, measures the
// slab below it and swings down from its spawn state. The suspended plate hangs on four ropes
// from the hooks of its two carriers, finds its bones and anchors on its first frame and comes
// to rest under them. The tethered-parts prop finds its anchor and holds its parts on it every
// frame; nothing moves them off it. The fragile prop waits for an event as a target of the
// player. None of them outlives the program.

#include <gtest/gtest.h>

#include <cstdio>

#include "app/game_main.h"
#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "entities/types/fragile_prop.h"
#include "entities/types/hanging_segment.h"
#include "entities/types/suspended_plate.h"
#include "entities/types/tethered_parts_prop.h"

namespace {

bool ReadPlateLine(const ScopedLogCapture& capture, PlateCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(
                line.text.c_str(),
                "suspended plates: %d initialised, %d failed, %d steps, %d rope corrections, %d hits, "
                "%d inert, last speed %f",
                &out->initialised, &out->failed, &out->steps, &out->tautCorrections, &out->hits, &out->inert,
                &out->lastSpeed) == 7)
            return true;
    }
    return false;
}

bool ReadSegmentLine(const ScopedLogCapture& capture, SegmentRegistry::Counts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(),
                        "hanging segments: %d registered, %d unregistered, %d ground probes, %d ground hits, "
                        "%d swing steps",
                        &out->registered, &out->unregistered, &out->groundProbes, &out->groundHits,
                        &out->swingSteps) == 5)
            return true;
    }
    return false;
}

bool ReadTetheredLine(const ScopedLogCapture& capture, TetheredCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(),
                        "tethered parts: %d props, %d anchored, %d parts tethered, %d checks, %d loosened, "
                        "%d detached",
                        &out->props, &out->anchored, &out->tethered, &out->checks, &out->loosened,
                        &out->detached) == 6)
            return true;
    }
    return false;
}

bool ReadFragileLine(const ScopedLogCapture& capture, FragileCounts* out) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(), "fragile props: %d props, %d broken, %d impact effects",
                        &out->props, &out->broken, &out->effects) == 3)
            return true;
    }
    return false;
}

class PropRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        SegmentRegistry::ResetCounts();
        ResetPlateCounts();
        ResetTetheredCounts();
        ResetFragileCounts();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(PropRunTest, TheSegmentRegistersProbesTheSlabAndSwingsEveryFrame) {
    constexpr int32_t kFrames = 40;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=40"}), 0);

    SegmentRegistry::Counts line{};
    ASSERT_TRUE(ReadSegmentLine(capture, &line));
    EXPECT_EQ(line.registered, 1);
    EXPECT_EQ(line.unregistered, 0);
    EXPECT_EQ(line.groundProbes, 1);
    EXPECT_EQ(line.groundHits, 1) << "the slab under the carrier lies below the segment";
    EXPECT_EQ(line.swingSteps, kFrames);
    EXPECT_EQ(HangingSegmentEntity::LiveCount(), 1);
    ReleaseGameBuild();
    EXPECT_EQ(HangingSegmentEntity::LiveCount(), 0) << "nothing of the segment outlives the build";
}

TEST_F(PropRunTest, ThePlateHangsFromItsCarriersAndComesToRest) {
    constexpr int32_t kFrames = 600;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=600"}), 0);

    PlateCounts line{};
    ASSERT_TRUE(ReadPlateLine(capture, &line));
    EXPECT_EQ(line.initialised, 1);
    EXPECT_EQ(line.failed, 0);
    EXPECT_EQ(line.inert, 0);
    EXPECT_EQ(line.steps, kFrames) << "it initialises on its first frame and steps on every one";
    EXPECT_GT(line.tautCorrections, 0) << "the ropes hold it against its weight";
    EXPECT_LT(line.lastSpeed, 0.01f);
    EXPECT_EQ(SuspendedPlateEntity::LiveCount(), 1);
    ReleaseGameBuild();
    EXPECT_EQ(SuspendedPlateEntity::LiveCount(), 0);
}

TEST_F(PropRunTest, TheTetheredPropHoldsItsPartsOnItsAnchorEveryFrame) {
    constexpr int32_t kFrames = 60;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=60"}), 0);

    TetheredCounts line{};
    ASSERT_TRUE(ReadTetheredLine(capture, &line));
    EXPECT_EQ(line.props, 1);
    EXPECT_EQ(line.anchored, 1);
    EXPECT_EQ(line.tethered, 3) << "every bone of its skeleton but the anchor";
    EXPECT_EQ(line.checks, kFrames);
    EXPECT_EQ(line.loosened, 0) << "nothing moves a part off its anchor";
    EXPECT_EQ(line.detached, 0);
    FragileCounts fragile{};
    ASSERT_TRUE(ReadFragileLine(capture, &fragile));
    EXPECT_EQ(fragile.props, 1);
    EXPECT_EQ(fragile.broken, 0) << "no event reaches it";
    EXPECT_EQ(TetheredPartsProp::LiveCount(), 1);
    ReleaseGameBuild();
    EXPECT_EQ(TetheredPartsProp::LiveCount(), 0);
}

}  // namespace
