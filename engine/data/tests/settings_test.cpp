/*
 * Feeds made-up command lines to EngineSettings and compares the settings record, the data path
 * and the log with what is expected. The settings are process-wide, so the fixture clears them
 * around each test and the table tests clear them again before each row. Parse plays the part of
 * main's argument list, and the tests then read the outcome through Current or DataPath. The last
 * test adds a saved record and follows which source wins through Load and Reset.
 */
#include "engine/data/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

// Both the settings and the log's quiet flag outlive a test, so they are put back on both sides; a
// switch left set would otherwise leak into the next test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineSettings::ResetForTests();
        SetLogQuiet(true);
    }
    void TearDown() override {
        EngineSettings::ResetForTests();
        SetLogQuiet(false);
    }

    // Taken by value because the parser wants writable char pointers. They point into these
    // strings and die with the call, so what is read afterwards, such as DataPath, cannot rest on
    // them.
    static void Parse(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        EngineSettings::ParseCommandLine(static_cast<int32_t>(argv.size()), argv.data());
    }
};

TEST_F(SettingsTest, FrameLimitSwitch) {
    struct Case {
        const char* argument;
        int64_t frameLimit;
    };
    // A malformed or negative limit leaves the 0 of a fresh reset. The last row has twenty digits,
    // more than an int64_t holds, and must be refused rather than wrapped.
    const Case cases[] = {
        {"-engineframes=600", 600}, {"-engineframes=1", 1},   {"-engineframes=0", 0},
        {"-engineframes=-5", 0},    {"-engineframes=12x", 0}, {"-engineframes=", 0},
        {"-engineframes", 0},       {"-engineframes= 7", 0},  {"-engineframes=99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        // A refused value keeps the last good one, so without this reset a bad row would show the
        // limit of an earlier row.
        EngineSettings::ResetForTests();
        Parse({"game", c.argument});
        EXPECT_EQ(EngineSettings::Current().frameLimit, c.frameLimit) << c.argument;
    }
}

TEST_F(SettingsTest, RpcPortSwitch) {
    struct Case {
        const char* argument;
        int32_t port;
    };
    // The null row runs without the switch. Port 0 is accepted, so -1 has to mark none; 65535 is
    // still taken and 65536 is not.
    const Case cases[] = {
        {nullptr, -1},          {"-rpcport=0", 0},   {"-rpcport=4711", 4711}, {"-rpcport=65535", 65535},
        {"-rpcport=65536", -1}, {"-rpcport=-1", -1}, {"-rpcport=x", -1},      {"-rpcport=", -1},
    };
    for (const Case& c : cases) {
        EngineSettings::ResetForTests();
        if (c.argument != nullptr) {
            Parse({"game", c.argument});
        } else {
            Parse({"game"});
        }
        EXPECT_EQ(EngineSettings::Current().rpcPort, c.port) << (c.argument != nullptr ? c.argument : "none");
    }
}

TEST_F(SettingsTest, FrameStepSwitchTakesSecondsAboveZeroUpToOne) {
    struct Case {
        const char* argument;
        float seconds;
    };
    // A refused step reads as 0. Comparisons with nan are false, so a check that only rejects too
    // small or too large would let that row through.
    const Case cases[] = {
        {"-framestep=0.0333", 0.0333f}, {"-framestep=1", 1.0f},    {"-framestep=0.5", 0.5f},
        {"-framestep=0", 0.0f},         {"-framestep=-0.1", 0.0f}, {"-framestep=1.01", 0.0f},
        {"-framestep=0.1s", 0.0f},      {"-framestep=", 0.0f},     {"-framestep=nan", 0.0f},
    };
    for (const Case& c : cases) {
        EngineSettings::ResetForTests();
        Parse({"game", c.argument});
        EXPECT_FLOAT_EQ(EngineSettings::Current().frameSeconds, c.seconds) << c.argument;
    }
}

TEST_F(SettingsTest, SessionModeSwitchTakesAWholeNumberFromZeroToSix) {
    struct Case {
        const char* argument;
        int32_t mode;  // -1: left to the start-up data
    };
    const Case cases[] = {
        {"-sessionmode=3", 3},   {"-sessionmode=0", 0}, {"-sessionmode=6", 6},   {"-sessionmode=7", -1},
        {"-sessionmode=-1", -1}, {"-sessionmode=", -1}, {"-sessionmode=3x", -1}, {"-sessionmode=2.5", -1},
    };
    for (const Case& c : cases) {
        EngineSettings::ResetForTests();
        Parse({"game", c.argument});
        EXPECT_EQ(EngineSettings::Current().sessionMode, c.mode) << c.argument;
    }
    // Without the switch the mode is -1 as well, so a refused value and an absent one read the
    // same.
    EngineSettings::ResetForTests();
    Parse({"game"});
    EXPECT_EQ(EngineSettings::Current().sessionMode, -1);
}

TEST_F(SettingsTest, MalformedValueIsReportedAndTheLastGoodOneKept) {
    ScopedLogCapture capture;
    // The second value is refused without undoing the first, so 10 stays and one line is logged.
    Parse({"game", "-engineframes=10", "-engineframes=ten"});
    EXPECT_EQ(EngineSettings::Current().frameLimit, 10);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].channel, 1);
}

TEST_F(SettingsTest, DataPathSwitch) {
    Parse({"game", "-datapath=/srv/data"});
    EXPECT_STREQ(EngineSettings::DataPath(), "/srv/data");
    Parse({"game"});
    EXPECT_STREQ(EngineSettings::DataPath(), "");  // a new command line replaces the old one
    ScopedLogCapture capture;
    // The second path is a slash plus kDataPathCapacity letters, one character more than the
    // capacity, so it is refused and /a stays.
    Parse({"game", "-datapath=/a", "-datapath=/" + std::string(EngineSettings::kDataPathCapacity, 'x')});
    EXPECT_STREQ(EngineSettings::DataPath(), "/a");
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST_F(SettingsTest, ProgramPathIsNotASwitch) {
    Parse({"-initonly"});
    EXPECT_FALSE(EngineSettings::Current().initialiseOnly);
}

TEST_F(SettingsTest, CommandLineOutlivesReset) {
    EngineSettingsRecord saved;
    saved.strictStart = true;
    saved.frameLimit = 50;
    EngineSettings::SetSavedForTests(saved);
    Parse({"game", "-noloadingscreen", "-engineframes=9", "-initonly"});
    EngineSettings::Load();
    EngineSettingsRecord loaded = EngineSettings::Current();
    EXPECT_TRUE(loaded.strictStart);  // from the saved record
    EXPECT_EQ(loaded.frameLimit, 9);  // the command line wins
    EXPECT_FALSE(loaded.loadingScreen);
    EXPECT_TRUE(loaded.initialiseOnly);

    // Reset drops strictStart, which came from the saved record, but the command line still
    // applies: the limit is 9, neither the saved 50 nor a default.
    EngineSettings::Reset();
    EngineSettingsRecord reset = EngineSettings::Current();
    EXPECT_FALSE(reset.strictStart);
    EXPECT_EQ(reset.frameLimit, 9);
    EXPECT_FALSE(reset.loadingScreen);
    EXPECT_EQ(EngineSettings::LoadCount(), 1);
    EXPECT_EQ(EngineSettings::ResetCount(), 1);
}

}  // namespace
