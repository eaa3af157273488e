#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/program_output.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 120;

using RunResult = ProgramOutput;

// The program as users run it, with its output; headless and bounded unless told otherwise.
RunResult RunGame(const std::string& switches = "-engineframes=" + std::to_string(kFrames)) {
    return RunProgramCommand(std::string(GAME_BINARY) + " " + switches);
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Has(const std::string& output, const std::string& text) {
    return output.find(text) != std::string::npos;
}

// The number of server time reads the store's closing line reports, -1 without the line.
int32_t ServerTimeReads(const std::string& output) {
    const std::string marker = "server time read ";
    const size_t at = output.find(marker);
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + marker.size());
}

// Runs of the program sharing one data directory of their own, as one user's runs would.
class HeadlessRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/headless-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataHome_ = pattern;
        const char* old = getenv("XDG_DATA_HOME");
        if (old != nullptr) old_ = old;
        hadOld_ = old != nullptr;
        setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) {
            setenv("XDG_DATA_HOME", old_.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        fs::remove_all(dataHome_);
    }

    fs::path StatisticsFile() const {
        for (const auto& entry : fs::directory_iterator(dataHome_ / "game-layer")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("statistics-", 0) == 0 && entry.path().extension() == ".json") return entry.path();
        }
        return {};
    }

    static void ExpectCleanRunThatShowsItsWork(const RunResult& run) {
        EXPECT_EQ(run.exitValue, 0) << run.output;
        EXPECT_FALSE(Has(run.output, "Sanitizer") || Has(run.output, "runtime error")) << run.output;
        EXPECT_GE(ServerTimeReads(run.output), 1) << run.output;
        for (const char* output : {"A", "B", "C"}) {
            EXPECT_TRUE(Has(run.output, std::string("lighting output ") + output +
                                            ": connected, effect 0 in front after " +
                                            std::to_string(kFrames) + " frame updates"))
                << run.output;
        }
        EXPECT_FALSE(Has(run.output, "rpc endpoint")) << "a plain run opens no socket";
        // The overlay updates every frame and, with no load to cover, stays idle.
        EXPECT_TRUE(
            Has(run.output, "screen fade overlay: state 5 after " + std::to_string(kFrames) + " updates"))
            << run.output;
        // Service 0 was asked six questions a frame and once for each spawned entity's modifier,
        // and the first watcher of the data registered its owner.
        const size_t at = run.output.find("service 0: ");
        ASSERT_NE(at, std::string::npos) << run.output;
        unsigned long long asked = 0, askedFrames = 0, modifiers = 0, attachments = 0;
        int owners = -1;
        ASSERT_EQ(
            std::sscanf(run.output.c_str() + at,
                        "service 0: %llu questions asked; in %llu frames gameplay active in %*u, plain mode "
                        "in %*u, %*d players; %llu modifiers and %llu attachments made at spawn; owner "
                        "registry holds %d",
                        &asked, &askedFrames, &modifiers, &attachments, &owners),
            5)
            << run.output.substr(at, 200);
        EXPECT_EQ(askedFrames, static_cast<unsigned long long>(kFrames));
        EXPECT_GE(modifiers, 8u);
        EXPECT_EQ(asked, 6u * askedFrames + modifiers + attachments);
        EXPECT_EQ(owners, 1);
        EXPECT_TRUE(Has(run.output, "lighting device A: closed"));
        EXPECT_TRUE(Has(run.output, "lighting device B: shut down"));
        EXPECT_TRUE(Has(run.output, "lighting device C: uninitialised"));
        // The end of the run says what ran.
        EXPECT_TRUE(Has(run.output, "[main] run: " + std::to_string(kFrames) + " frames in ")) << run.output;
        EXPECT_TRUE(Has(run.output, " frames per second\n")) << run.output;
        // No watcher of the default data is after another: the pursuit table is rebuilt empty.
        const std::string frames = std::to_string(kFrames);
        EXPECT_TRUE(Has(run.output,
                        "[main] pursuits: 0 jobs launched (at most 0 in a frame), 0 results kept with "
                        "0 paths found and 0 follow points; " +
                            frames + " tables rebuilt, " + frames + " of them empty\n"))
            << run.output;
    }

    fs::path dataHome_;
    std::string old_;
    bool hadOld_ = false;
};

TEST_F(HeadlessRunTest, SecondRunReadsBackTheStatisticsTheFirstWrote) {
    const RunResult first = RunGame();
    ExpectCleanRunThatShowsItsWork(first);
    EXPECT_TRUE(Has(first.output, "none read at start"));
    const fs::path file = StatisticsFile();
    ASSERT_FALSE(file.empty());

    // A value the store holds for this user: the next run reads it and keeps it.
    std::ofstream(file)
        << R"({"statistics": {"00000000000000a1": 7}, "achievements": {"00000000000000b2": true}})";
    const RunResult second = RunGame();
    ExpectCleanRunThatShowsItsWork(second);
    EXPECT_TRUE(Has(second.output,
                    "1 statistics and 1 achievements written to " + file.string() + " (read back at start)"))
        << second.output;
    const std::string kept = ReadText(file);
    EXPECT_TRUE(Has(kept, "\"00000000000000a1\": 7")) << kept;
    EXPECT_TRUE(Has(kept, "\"00000000000000b2\": true")) << kept;
}

TEST_F(HeadlessRunTest, ADamagedStatisticsFileIsKeptAsideAndTheRunGoesOn) {
    ExpectCleanRunThatShowsItsWork(RunGame());
    const fs::path file = StatisticsFile();
    ASSERT_FALSE(file.empty());
    std::ofstream(file) << R"({"statistics": {"00000000000000a1": 7)";

    const RunResult run = RunGame();
    ExpectCleanRunThatShowsItsWork(run);
    EXPECT_TRUE(Has(run.output, file.string() + " is damaged; kept as " + file.string() + ".bad-1"))
        << run.output;
    EXPECT_EQ(ReadText(file.string() + ".bad-1"), R"({"statistics": {"00000000000000a1": 7)");
    EXPECT_TRUE(Has(ReadText(file), "\"statistics\": {}"));
}

// Each way of asking for help lists the switches, a line each, and starts nothing.
TEST_F(HeadlessRunTest, HelpListsTheSwitchesAndStartsNothing) {
    for (const char* ask : {"-help", "--help", "-h -engineframes=5"}) {
        const RunResult run = RunGame(ask);
        EXPECT_EQ(run.exitValue, 0) << ask;
        EXPECT_TRUE(Has(run.output, "usage: game [switch ...]")) << run.output;
        for (const char* line : {"  -engineframes=N ", "  -datapath=PATH ", "  -rpcport=PORT ",
                                 "  -initonly ", "  -strictstart ", "  -workers N ", "  -startentry=NAME "})
            EXPECT_TRUE(Has(run.output, line)) << ask << ": " << line;
        EXPECT_FALSE(Has(run.output, "start-up:")) << run.output;
    }
}

// An unknown switch is named in one line, and the run goes on as without it.
TEST_F(HeadlessRunTest, AnUnknownSwitchIsNamedAndTheRunGoesOn) {
    const RunResult run = RunGame("-nosuchswitch -engineframes=" + std::to_string(kFrames));
    ExpectCleanRunThatShowsItsWork(run);
    const std::string line =
        "warning: unknown switch \"-nosuchswitch\" is ignored; game -help lists the switches";
    const size_t first = run.output.find(line);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(line, first + 1), std::string::npos) << "named once";
}

}  // namespace
