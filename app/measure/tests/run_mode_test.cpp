// The run's per-frame step: entering on a request, waiting for the game to be ready and
// settle, one command a frame, and the end of the run.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/frame/float_ring.h"
#include "app/frame/frame_job.h"
#include "app/frame/frame_statistics.h"
#include "app/measure/run_files.h"
#include "app/measure/tests/run_fixture.h"
#include "app/memory/memory_settings.h"
#include "engine/data/file_storage.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/world/world.h"

namespace {

// A test writes the run script, sets a request in app_ and calls Frame; that one update enters the
// run, loads the script and may already run its first command. Later frames each take one step,
// unless the run is skipping to its resume point, when commands follow one another within a frame.
// Readiness flags are set by hand to hold the run back. The mode's counts tell whether a frame ran
// a command or only waited.
class RunModeTest : public RunFixture {};

TEST_F(RunModeTest, BothRequestsInOneFrameEnterOnceWithResumeSkipAndTheRunStartOverrides) {
    // Written before the request, because the run reads its script in the frame it is entered.
    WriteBaseFile(kRunScriptFileName, "skip\nskip\n");
    app_->measurementStartRequest = 1;
    app_->measurementResumeRequest = 1;
    Frame();

    EXPECT_EQ(GetRunModeCounts().runsStarted, 1);
    EXPECT_EQ(app_->measurementStartRequest, 0);
    EXPECT_EQ(app_->measurementResumeRequest, 0);
    EXPECT_EQ(app_->measurementInProgress, 0);  // resuming ran the whole script at once
    EXPECT_EQ(GetRunModeCounts().runsEnded, 1);
    EXPECT_EQ(RunStateNotifications(), 2);
    EXPECT_EQ(app_->measurementRefreshes, 2);
    // Only a visited location clears the flag, and this script visits none.
    EXPECT_EQ(run_->resumeSkip, 1);
    EXPECT_EQ(std::string(run_->runName).rfind("run-", 0), 0u);

    // The overrides, with the second of the five bytes ending at 0.
    const MemorySettings* memory = GetMemorySettings();
    EXPECT_EQ(memory->settings[3], 1);
    EXPECT_EQ(memory->settings[5], 1);
    EXPECT_EQ(memory->settings[16], 1);
    const uint8_t five[5] = {1, 0, 1, 1, 1};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(app_->runOptionFive[i], five[i]) << i;
    EXPECT_EQ(app_->runOptionPair[0] + app_->runOptionPair[1], 0);
    const uint8_t singles[3] = {0, 1, 0};
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(app_->runOptionSingles[i], singles[i]) << i;
    EXPECT_EQ(app_->runOptionWord, 1);
    const RunEngineOptions* engine = GetRunEngineOptions();
    EXPECT_EQ(
        engine->optionObjectByte + engine->dataServiceByte + engine->globalBytes[0] + engine->globalBytes[1],
        4);
}

TEST_F(RunModeTest, ARequestWhileTheRunIsOnIsClearedWithoutASecondEntry) {
    // Four commands keep the script going past the second frame, so the new requests meet a run
    // that is still on.
    WriteBaseFile(kRunScriptFileName, "skip\nskip\nskip\nskip\n");
    app_->measurementStartRequest = 1;
    Frame();
    ASSERT_EQ(app_->measurementActive, 1);
    app_->measurementStartRequest = 1;
    app_->measurementResumeRequest = 1;
    Frame();
    EXPECT_EQ(GetRunModeCounts().runsStarted, 1);
    // The late resume request is dropped, not applied to the run in progress.
    EXPECT_EQ(run_->resumeSkip, 0);
    EXPECT_EQ(app_->measurementStartRequest + app_->measurementResumeRequest, 0);
}

TEST_F(RunModeTest, OneCommandAFrameAndTheScriptBelowGoesOnTheFrameAfterTheOneAboveEnds) {
    WriteBaseFile(kRunScriptFileName, "skip\nskip\n");
    app_->measurementStartRequest = 1;
    Frame();
    EXPECT_EQ(GetRunModeCounts().commands, 1);
    // A script above it that ends at once.
    char* above = static_cast<char*>(run_->Allocate(5));
    // Five bytes: the four of the command line and the terminator.
    std::memcpy(above, "end\n", 5);
    ASSERT_TRUE(run_->PushScript(above, 5));
    Frame();  // "end"
    EXPECT_EQ(GetRunModeCounts().commands, 2);
    // Ending a script and releasing it are separate steps, so both scripts are still on the stack
    // after "end" has run.
    EXPECT_EQ(run_->depth, 2u);
    Frame();  // the script above is released; nothing else this frame
    EXPECT_EQ(run_->depth, 1u);
    EXPECT_EQ(GetRunModeCounts().commands, 2);
    Frame();
    EXPECT_EQ(GetRunModeCounts().commands, 3);
    Frame();  // the bottom script ends: so does the run
    EXPECT_EQ(app_->measurementActive, 0);
    // The text of the run script was released along with the one pushed above it.
    EXPECT_EQ(run_->LiveBlocks(), 0);
}

TEST_F(RunModeTest, AScriptEndsWhereItsSizeEndsWhateverTheBufferHoldsBeyond) {
    WriteBaseFile(kRunScriptFileName, "skip\nskip\nskip\n");
    app_->measurementStartRequest = 1;
    Frame();
    char* above = static_cast<char*>(run_->Allocate(12));
    // Twelve bytes are copied, but the push below gives a size of 5, which ends right after the
    // first line. Reading on to the terminator would reach "bogus" and log an unknown command.
    std::memcpy(above, "skip\nbogus\n", 12);
    ASSERT_TRUE(run_->PushScript(above, 5));  // "skip\n" only
    run_->resumeSkip = 1;                     // so every command would run in this frame
    ScopedLogCapture capture;
    Frame();
    EXPECT_EQ(run_->depth, 1u);
    EXPECT_EQ(LinesAt(capture, 1, "unknown command"), 0);
}

TEST_F(RunModeTest, ANotReadyFrameHoldsCommandsForThirtyReadyFramesThenSixHundredSeconds) {
    WriteBaseFile(kRunScriptFileName, "skip\nskip\n");
    GetRunReadiness()->renderStateNotReady = 1;
    app_->measurementStartRequest = 1;
    Frame();
    // A frame that is not ready moves the end of settling to a fixed number of frames ahead of
    // itself.
    EXPECT_EQ(run_->settleUntil, static_cast<int64_t>(clock_->frameCounter) + kRunSettleFrames);
    GetRunReadiness()->renderStateNotReady = 0;
    // A sample put in while settling, to see it dropped.
    AppendStatisticsSample(GetFrameSeriesA(), 0.5f);
    // One frame short of the end: if the last frame that was not ready had counter 101, settling
    // ends at 131 and this loop stops at 130. Until then the delay is held at its full length.
    for (int64_t i = 0; i < kRunSettleFrames - 1; ++i) Frame();
    EXPECT_EQ(run_->delay, kRunSettleDelay);
    EXPECT_EQ(GetFrameSeriesA()->count, 0);  // what was measured while settling is dropped
    EXPECT_EQ(GetRunModeCounts().commands, 0);
    // Settled: the delay counts down by the frame step (60 frames of 10 s), then a command.
    Frame();
    EXPECT_EQ(run_->delay, kRunSettleDelay - SecondsToWorldTime(10));
    // 600 s at 10 s a frame takes 60 frames: the one above and these 59.
    for (int32_t i = 0; i < 59; ++i) Frame();
    EXPECT_EQ(run_->delay, 0);
    // The frame that brings the delay to 0 does not run a command as well; the next one does.
    EXPECT_EQ(GetRunModeCounts().commands, 0);
    Frame();
    EXPECT_EQ(GetRunModeCounts().commands, 1);
}

TEST_F(RunModeTest, ReadinessReasonsComeInTheirOrder) {
    // Flags are added from the weakest reason to the strongest and none is cleared, so each new
    // text shows that it wins over those already set.
    RunReadiness* ready = GetRunReadiness();
    EXPECT_EQ(RunNotReadyReason(), nullptr);
    ready->blocking = 1;
    // An empty text still means not ready, just without a reason to name; only null means ready.
    EXPECT_STREQ(RunNotReadyReason(), "");
    ready->startupDataBusy = 1;
    EXPECT_STREQ(RunNotReadyReason(), "the start-up data is busy");
    ready->dataPending = 2;
    EXPECT_STREQ(RunNotReadyReason(), "data is still loading");
    ready->engineBusy = 1;
    EXPECT_STREQ(RunNotReadyReason(), "the engine is busy");
    ready->optionObjectNotReady = 1;
    EXPECT_STREQ(RunNotReadyReason(), "the options are not ready");
    ready->renderStateNotReady = 1;
    EXPECT_STREQ(RunNotReadyReason(), "the render state is not ready");
}

// Without a player, and with one off the walkable ground, the visit waits; once the ground under
// the player is there it goes on.
TEST_F(RunModeTest, AVisitToALocationThatNeedsThePlayerWaitsUntilItStandsOnTheGround) {
    LoadLocations(R"({"locations": {"lists": [{"name": "l", "groups": [
        {"name": "g", "locations": [{"name": "ride", "flags": 4}]}]}]}})");
    // The visit makes "ride" the current location, and the player is asked for on its account.
    Execute("goto g ride\n");
    ASSERT_NE(GetLocationManager()->Current(), nullptr);
    EXPECT_STREQ(RunNotReadyReason(), "the player's character is not in place");
    WorldEntity player;
    player.transform.position = Vec4{5, 0, 5, 1};
    SetPlayerCharacter(&player);
    EXPECT_STREQ(RunNotReadyReason(), "the player's character is not in place");
    // The area spans 0 to 10 in x and z and -1 to 1 in y, so it holds the player at (5, 0, 5).
    NavMesh::AddArea({0, -1, 0, 0}, {10, 1, 10, 0});
    EXPECT_EQ(RunNotReadyReason(), nullptr);
    // The player is a local object and the ground is shared, so both are taken back before the
    // test returns.
    SetPlayerCharacter(nullptr);
    NavMesh::Reset();
}

TEST_F(RunModeTest, TwentyHoursWithoutACommandStillWaitsAndOneUnitMoreGoesOnWithTheReason) {
    WriteBaseFile(kRunScriptFileName, "skip\n");
    app_->measurementStartRequest = 1;
    GetRunReadiness()->dataPending = 1;
    // A step of zero enters the run without using up any of the waiting time.
    Frame(0);
    ScopedLogCapture capture;
    Frame(kRunReadyTimeout);  // exactly 72,000 s since the last command
    // A wait of exactly the limit is still a wait: settling is pushed on and no error is logged.
    const int64_t held = run_->settleUntil;
    EXPECT_EQ(held, static_cast<int64_t>(clock_->frameCounter) + kRunSettleFrames);
    EXPECT_EQ(LinesAt(capture, 3), 0);
    // One raw unit of the 32.32 time, 1/4294967296 s, is enough to pass the limit.
    Frame(1);
    EXPECT_EQ(run_->settleUntil, held);  // not pushed again: the wait is over
    EXPECT_EQ(GetRunModeCounts().timeouts, 1);
    EXPECT_EQ(LinesAt(capture, 3, "waited too long"), 1);
    // Still not ready: once the settling frames have passed, no delay holds the command back.
    for (int64_t i = 0; i < kRunSettleFrames && GetRunModeCounts().commands == 0; ++i) Frame(1);
    EXPECT_EQ(GetRunModeCounts().commands, 1);
}

TEST_F(RunModeTest, ABlockingEngineWaitsWithoutAReasonAndTimesOutWithTheDefaultOne) {
    Execute("goto north gate\n");
    WriteBaseFile(kRunScriptFileName, "skip\n");
    app_->measurementStartRequest = 1;
    GetRunReadiness()->blocking = 1;
    ScopedLogCapture capture;
    // This single frame both enters the run and exceeds the limit.
    Frame(kRunReadyTimeout + 1);
    // The empty reason is replaced by "not ready", so the line does not end in nothing.
    EXPECT_EQ(LinesAt(capture, 3, "waited too long: not ready"), 1);
}

TEST_F(RunModeTest, BlocksOpenInAScriptThatEndsAreForgottenAndThoseBelowKept) {
    WriteBaseFile(kRunScriptFileName, "loop 3\nreset\nloopend\nend\n");
    app_->measurementStartRequest = 1;
    Frame();  // the loop begins in the bottom script
    char* above = static_cast<char*>(run_->Allocate(32));
    // The text takes 25 of the 32 bytes; "end" stops the script before the unused rest could
    // matter.
    std::strcpy(above, "iterate 2 0\ntimed 9\nend\n");
    ASSERT_TRUE(run_->PushScript(above, 32));
    // Four frames: "iterate", "timed", "end", and one that releases the script and drops the
    // blocks it had opened.
    for (int32_t i = 0; i < 4; ++i) Frame();  // both blocks open, then the script ends
    EXPECT_EQ(run_->depth, 1u);
    EXPECT_EQ(run_->iterateStart, nullptr);
    EXPECT_EQ(run_->timedStart, nullptr);
    // At 10 s a frame each reset holds the run for 30 frames, so three take about 90. The bound of
    // 200 leaves room and stops the test from hanging if the run does not end.
    for (int32_t i = 0; i < 200 && app_->measurementActive; ++i) Frame();  // each reset waits 300 s
    // Three requests mean that the loop kept its start and count while the script above came and
    // went.
    EXPECT_EQ(GetLocationManager()->Requests(), 3);  // the bottom script's loop ran whole
}

TEST_F(RunModeTest, TheTimeoutNamesTheCurrentLocation) {
    Execute("goto north gate\n");
    WriteBaseFile(kRunScriptFileName, "skip\n");
    app_->measurementStartRequest = 1;
    GetRunReadiness()->engineBusy = 1;
    ScopedLogCapture capture;
    Frame(kRunReadyTimeout + 1);
    EXPECT_EQ(LinesAt(capture, 3, "waited too long: the engine is busy"), 1);
    // The location comes from the visit made before the run was started.
    EXPECT_EQ(LinesAt(capture, 3, "at north gate"), 1);
}

TEST_F(RunModeTest, TheProgressFileIsEmptiedAtTheEndOnlyWhenProgressWasRecorded) {
    for (const bool recorded : {false, true}) {
        WriteBaseFile("progress.txt", "run-7 north gate\n");
        WriteBaseFile("progress-second.txt", "kept\n");
        WriteBaseFile(kRunScriptFileName, "skip\n");
        app_->measurementStartRequest = 1;
        Frame();
        // The flags are set between two frames: the first enters the run and runs its only
        // command, the second ends the run and acts on them.
        run_->recordProgress = recorded ? 1 : 0;
        run_->secondFileFlag = recorded ? 1 : 0;
        Frame();
        ASSERT_EQ(app_->measurementActive, 0);
        EXPECT_EQ(ReadBaseFile("progress.txt").empty(), recorded);
        EXPECT_EQ(ReadBaseFile("progress-second.txt").empty(), recorded);
        // The end of the run also clears both flags, so a later run does not inherit them.
        EXPECT_EQ(run_->recordProgress + run_->secondFileFlag, 0);
    }
}

TEST_F(RunModeTest, WithoutARunScriptTheRunSaysSoAndEnds) {
    ScopedLogCapture capture;
    app_->measurementStartRequest = 1;
    Frame();
    EXPECT_EQ(app_->measurementActive, 0);
    EXPECT_EQ(app_->measurementInProgress, 0);
    // A run without a script is still entered and ended in the normal way, within the one frame.
    EXPECT_EQ(GetRunModeCounts().runsEnded, 1);
    EXPECT_EQ(LinesAt(capture, 3, "no run script"), 1);
}

TEST_F(RunModeTest, TheRunStartsFromTheProgressFileAndIgnoresOneLargerThanItsLine) {
    WriteBaseFile("progress.txt", "run-42 north hall east\n");
    WriteBaseFile("status.txt", "run-43 halfway\n");
    WriteBaseFile(kRunScriptFileName, "skip\nskip\n");
    app_->measurementStartRequest = 1;
    Frame();
    EXPECT_STREQ(run_->resumeA, "north");
    EXPECT_STREQ(run_->resumeB, "hall");
    EXPECT_STREQ(run_->resumeC, "east");
    EXPECT_STREQ(run_->statusText, "halfway");
    // Both files carry a run name, and the one from the status file is kept.
    EXPECT_STREQ(run_->runName, "run-43");

    ScopedLogCapture capture;
    WriteBaseFile("progress.txt", "run-44 " + std::string(2000, 'x') + " b\n");
    ReadProgressFile(run_);
    // "north" from the earlier read is gone too: an ignored file leaves no old resume point
    // behind.
    EXPECT_STREQ(run_->resumeA, "");
    EXPECT_EQ(LinesAt(capture, 3, "ignored"), 1);
}

TEST_F(RunModeTest, RunFilesLeaveNothingOpenOrHeldAndAMissingOneClearsWhatWasRead) {
    WriteBaseFile("status.txt", "run-8 status\n");
    WriteBaseFile("progress.txt", "run-8 north gate\n");
    ReadProgressFile(run_);
    ReadStatusFile(run_);
    EXPECT_STREQ(run_->resumeB, "gate");
    EXPECT_STREQ(run_->statusText, "status");
    EXPECT_EQ(run_->Files()->OpenCount(), 0);
    // The buffers used for reading were given back to the run.
    EXPECT_EQ(run_->LiveBlocks(), 0);
    std::filesystem::remove(BasePath() + "/status.txt");
    std::filesystem::remove(BasePath() + "/progress.txt");
    // Reading again after the files are gone must empty the fields, or the run would resume from a
    // point that is no longer recorded.
    ReadProgressFile(run_);
    ReadStatusFile(run_);
    EXPECT_STREQ(run_->resumeA, "");
    EXPECT_STREQ(run_->statusText, "");
}

TEST_F(RunModeTest, AProgressLineTooLongForItsBufferIsNotWritten) {
    ScopedLogCapture capture;
    const std::string longName(1100, 'x');
    WriteProgressFile(run_, longName.c_str(), "b", nullptr);
    // Nothing is written instead of a shortened line, which would read back as a different name.
    EXPECT_EQ(ReadBaseFile("progress.txt"), "");
    EXPECT_EQ(LinesAt(capture, 3, "too long"), 1);
    WriteStatusFile(run_, "halfway");
    EXPECT_EQ(ReadBaseFile("status.txt"), std::string(run_->runName) + " halfway\n");
}

TEST_F(RunModeTest, ProgressNamesAreReadWithWidthsAndAPlaceholderRunNameIsNotTaken) {
    std::strcpy(run_->runName, "kept");
    // The result is the number of fields read: the run name and two names here, with the missing
    // third one left empty.
    EXPECT_EQ(ParseProgressLine(run_, "a north gate"), 3);  // two names; a one-character name is no run name
    EXPECT_STREQ(run_->resumeB, "gate");
    EXPECT_STREQ(run_->resumeC, "");
    EXPECT_STREQ(run_->runName, "kept");
    ParseProgressLine(run_, "ab north gate");
    EXPECT_STREQ(run_->runName, "ab");
    const std::string longName(300, 'n');
    // The first 127 characters fill resumeA and the other 173 are read on as if they were a new
    // name, so a line of three words yields four fields.
    EXPECT_EQ(ParseProgressLine(run_, ("0 " + longName + " b").c_str()),
              4);  // the cut spills into the next field
    EXPECT_EQ(std::strlen(run_->resumeA), 127u);
    EXPECT_STRNE(run_->runName, "0");
    EXPECT_EQ(ParseProgressLine(run_, "r a"), 2);  // too few fields: nothing taken
    // Still the 127 characters of the line before: a line that is refused changes no field.
    EXPECT_EQ(std::strlen(run_->resumeA), 127u);
}

TEST_F(RunModeTest, TheOutputPathTakesServiceZerosFolderOrTheDefault) {
    char path[256];
    std::strcpy(app_->textA, "label");
    clock_->frameCounter = 7;
    // The result is the length without the terminator: 28 characters up to and including "7/",
    // plus 6 for "x.json". The 7 is the frame counter set above.
    EXPECT_EQ(run_->FormatRunOutputPath(path, sizeof(path), "x.json"), 34);
    EXPECT_STREQ(path, "runs/output/label/measure/7/x.json");
    // While this field is empty, "output" takes its place in the path.
    std::strcpy(app_->runOutputFolder, "mine");
    run_->FormatRunOutputPath(path, sizeof(path), "x.json");
    EXPECT_STREQ(path, "runs/mine/label/measure/7/x.json");
}

}  // namespace
