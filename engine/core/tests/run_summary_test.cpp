/*
 * Drives the run summary with made-up times and compares the log lines it writes with exact texts.
 * A run goes through Begin, NoteFrame for its frames, then Write, and no real clock is involved.
 * The fixture resets the summary around each test, because its counts are shared by the process.
 */
#include "engine/core/run_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

// DescribeCounts returns this, so a test sets the subsystem's line by assigning it; empty means no
// line.
std::string g_countsLine;

std::string DescribeCounts() {
    return g_countsLine;
}

// Built once during static initialisation. Its line still appears after SetUp has called Reset, so
// a reset must keep registrations.
const RunSummary::Registration kCounts{"counts", &DescribeCounts};

std::vector<std::string> Texts(const ScopedLogCapture& capture) {
    std::vector<std::string> texts;
    for (const LogLine& line : capture.Lines()) texts.push_back(line.text);
    return texts;
}

class RunSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogQuiet(true);
        RunSummary::Reset();
    }
    void TearDown() override {
        RunSummary::Reset();
        g_countsLine.clear();
        SetLogQuiet(false);
    }
};

// The end of the run gives its frames, its time and its rate, then each subsystem's line; a
// subsystem with nothing to say writes no line.
TEST_F(RunSummaryTest, TheEndGivesFramesTimeAndRateThenEachSubsystemsLine) {
    {
        ScopedLogCapture capture;
        RunSummary::Begin(0, 100.0);
        // The last frame falls at 102.49, yet the rate uses the time given to Write: 250 frames
        // over 102.0 - 100.0 is 125.0 per second.
        for (int i = 0; i < 250; ++i) RunSummary::NoteFrame(100.0 + i * 0.01);
        g_countsLine = "3 of this, 4 of that";
        RunSummary::Write(102.0);
        EXPECT_EQ(Texts(capture),
                  (std::vector<std::string>{"run: 250 frames in 2.00 s, 125.0 frames per second",
                                            "counts: 3 of this, 4 of that"}));
    }
    ScopedLogCapture quiet;
    g_countsLine.clear();
    RunSummary::Begin(0, 5.0);
    // The end equals the start, so the rate would divide 0 by 0 without a special case.
    RunSummary::Write(5.0);
    EXPECT_EQ(Texts(quiet), (std::vector<std::string>{"run: 0 frames in 0.00 s, 0.0 frames per second"}))
        << "no frames and no time give a rate of 0, and an empty subsystem line is left out";
}

// A bounded run says how far it is once every few seconds, never every frame; an unbounded
// one only at its end.
TEST_F(RunSummaryTest, ABoundedRunSaysHowFarItIsEveryFewSeconds) {
    {
        ScopedLogCapture capture;
        RunSummary::Begin(1000, 100.0);
        // Frame 416 is at 4.992 s and frame 417 at 5.004 s, the first past five seconds; 417 /
        // 5.004 gives 83.3. Frame 834 at 10.008 s is the next, and the end at 12 s is too early
        // for a third line.
        for (int i = 1; i <= 1000; ++i) RunSummary::NoteFrame(100.0 + i * 0.012);  // 12 s in all
        EXPECT_EQ(Texts(capture), (std::vector<std::string>{
                                      "run: frame 417 of 1000 after 5.0 s, 83.3 frames per second",
                                      "run: frame 834 of 1000 after 10.0 s, 83.3 frames per second",
                                  }));
    }
    {
        ScopedLogCapture exactly;
        RunSummary::Begin(10, 0.0);
        RunSummary::NoteFrame(5.0);
        EXPECT_EQ(Texts(exactly),
                  (std::vector<std::string>{"run: frame 1 of 10 after 5.0 s, 0.2 frames per second"}))
            << "five seconds on the dot are enough";
        // Progress lines go to log channel 1.
        EXPECT_EQ(exactly.Lines()[0].channel, 1);
    }
    RunSummary::Reset();
    EXPECT_EQ(RunSummary::Frames(), 0);
    ScopedLogCapture unbounded;
    RunSummary::Begin(0, 0.0);
    // The same frame times as the bounded run above, but a limit of 0 means unbounded, so the
    // frames are counted and nothing is logged.
    for (int i = 1; i <= 1000; ++i) RunSummary::NoteFrame(i * 0.012);
    EXPECT_TRUE(Texts(unbounded).empty());
    EXPECT_EQ(RunSummary::Frames(), 1000);
}

}  // namespace
