/*
 * Checks what ScopedLogCapture keeps of lines written through the different log calls. Each line
 * is stored with its channel, level and formatted text. The fixture turns quiet mode on for each
 * test, so these tests also need capturing to work while the log is quiet.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogQuiet(true); }
    void TearDown() override { SetLogQuiet(false); }
};

TEST_F(LogTest, CaptureKeepsChannelLevelAndText) {
    ScopedLogCapture capture;
    // The level given here applies to the Printf that follows, whose line is stored with level 3.
    Log::Begin(3);
    Log::Printf("frame %d\n", 7);
    LogToChannel(12, "on %s", "twelve");
    LogToChannel(-5, "negative channels go to 0");
    ConsolePrintf("banner");
    std::vector<LogLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u);
    // Lines without a numbered channel carry negative marks: -1 for Log::Printf here and -2 for
    // ConsolePrintf below.
    EXPECT_EQ(lines[0].channel, -1);
    EXPECT_EQ(lines[0].level, 3);
    EXPECT_EQ(lines[0].text, "frame 7") << "the trailing newline is the line end, not text";
    EXPECT_EQ(lines[1].channel, 12);
    EXPECT_EQ(lines[1].text, "on twelve");
    EXPECT_EQ(lines[2].channel, 0);
    EXPECT_EQ(lines[3].channel, -2);
    EXPECT_TRUE(capture.Contains("twelve"));
    EXPECT_FALSE(capture.Contains("thirteen"));
}

TEST_F(LogTest, NestedCapturesShareLinesAndEndWithTheOuterOne) {
    ScopedLogCapture outer;
    {
        ScopedLogCapture inner;
        LogToChannel(1, "inside");
        EXPECT_TRUE(inner.Contains("inside"));
    }
    // Logged after the inner capture has ended, to show that its end does not stop the outer one.
    LogToChannel(1, "after");
    EXPECT_TRUE(outer.Contains("inside"));
    EXPECT_TRUE(outer.Contains("after"));
}

TEST_F(LogTest, LongLinesAreKeptWhole) {
    ScopedLogCapture capture;
    // Long enough to expose a fixed-size formatting buffer of a few thousand bytes.
    std::string longText(5000, 'x');
    LogToChannel(2, "%s", longText.c_str());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, longText);
}

}  // namespace
