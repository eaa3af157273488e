// The script's commands: loops, iterations and timed blocks, location visits, the worker.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/measure/tests/run_fixture.h"
#include "engine/render/statistics_sources.h"

namespace {

// Scripts here go straight to DispatchCommand, with no frames in between. A delay that a command
// sets is therefore left in the run to be read, not waited out, and the run clock stands still
// unless a test moves it. Blocks left open by a script stay open in the run until the test clears
// them.
class RunCommandsTest : public RunFixture {};

TEST_F(RunCommandsTest, ALoopRunsItsBodyItsCountOfTimesAndOnceForNoneZeroOrLess) {
    struct Case {
        const char* script;
        int64_t bodies;
    };
    const Case cases[] = {{"loop 3\nreset\nloopend\n", 3},
                          {"loop 1\nreset\nloopend\n", 1},
                          {"loop 0\nreset\nloopend\n", 1},
                          {"loop -2\nreset\nloopend\n", 1},
                          {"loop\nreset\nloopend\n", 1}};  // a missing count: once, never the next line's
    for (const Case& c : cases) {
        // Each reset makes one request to the manager, so the growth in requests counts the bodies
        // run. A difference is needed because the total carries over from case to case.
        const int64_t before = GetLocationManager()->Requests();
        Execute(c.script);
        EXPECT_EQ(GetLocationManager()->Requests() - before, c.bodies) << c.script;
        EXPECT_EQ(run_->loopStart, nullptr) << c.script;
        EXPECT_EQ(run_->loopCount, 0) << c.script;
    }
}

TEST_F(RunCommandsTest, ABlockOfOneKindInsideAnotherEndsTheScriptWithOneErrorLine) {
    const char* const scripts[] = {"loop 2\nloop 3\nreset\n", "iterate 2 0\niterate 2 0\nreset\n",
                                   "timed 5\ntimed 5\nreset\n"};
    for (const char* script : scripts) {
        ScopedLogCapture capture;
        const int64_t before = GetLocationManager()->Requests();
        Execute(script);
        EXPECT_EQ(GetLocationManager()->Requests(), before) << script;  // the script ended at the inner block
        EXPECT_EQ(LinesAt(capture, 3, "block inside"), 1) << script;
        // The outer block is still open after the error. Left so, the next script would start
        // inside a block of another kind.
        run_->loopStart = run_->iterateStart = run_->timedStart = nullptr;
        run_->loopCount = 0;
    }
}

TEST_F(RunCommandsTest, AnIterationVisitsItsListInOverlappingWindows) {
    ScopedLogCapture capture;
    Execute("iterate 3 1\nvisit five\niterend\n");
    EXPECT_EQ(LinesAt(capture, 3), 0);
    // With a window of 3 and a step-back of 1, the first pass visits entries 0 to 2. The next
    // starts at 3 - 1 = 2, so "c" is visited twice, and it reaches the end of the five entries.
    const std::vector<std::string> expected = {"five/a", "five/b", "five/c", "five/c", "five/d", "five/e"};
    EXPECT_EQ(GetLocationManager()->VisitLog(), expected);
    EXPECT_EQ(run_->iterateStart, nullptr);
    EXPECT_EQ(run_->delay, kVisitDelay);
}

TEST_F(RunCommandsTest, AStepBackAsLongAsTheWindowIsCutToOneLess) {
    Execute("iterate 3 5\n");
    // A step-back of 5 is cut to 3 - 1 = 2, so a pass still moves on by one entry; with 3 or more
    // it would not advance at all.
    EXPECT_EQ(run_->iterateStepBack, 2);
    EXPECT_EQ(run_->iterateWindow, 3);
    // The first script left its iteration open, and a second "iterate" inside it would be refused
    // as a nested block.
    run_->iterateStart = nullptr;
    Execute("iterate 3\n");  // no step-back: none
    EXPECT_EQ(run_->iterateStepBack, 0);
}

TEST_F(RunCommandsTest, AListOfOneEntryIsVisitedOnce) {
    ScopedLogCapture capture;
    Execute("iterate 1 0\nvisit one\niterend\n");
    EXPECT_EQ(GetLocationManager()->VisitLog(), std::vector<std::string>{"one/only"});
    EXPECT_EQ(LinesAt(capture, 3), 0);
}

TEST_F(RunCommandsTest, AnIterationThatWouldReadOutsideItsListEndsWithAnErrorLine) {
    const char* const scripts[] = {"iterate 2 0\nvisit none\niterend\n",   // an empty list
                                   "iterate -1 0\nvisit five\niterend\n",  // a negative step-back
                                   "iterate 2 0\nvisit nowhere\nend\n"};   // no such list
    for (const char* script : scripts) {
        ScopedLogCapture capture;
        Execute(script);
        EXPECT_TRUE(GetLocationManager()->VisitLog().empty()) << script;
        EXPECT_EQ(LinesAt(capture, 3), 1) << script;
        run_->iterateStart = nullptr;
    }
    // An index at the count, as a script could leave it.
    Execute("iterate 2 0\n");
    // The list has entries 0 to 4, so 5 is the first index outside it.
    run_->iterateIndex = 5;
    ScopedLogCapture capture;
    Execute("visit five\n");
    EXPECT_EQ(LinesAt(capture, 3, "cannot be visited"), 1);
    // The failing visit closes the iteration itself; no "iterend" was run.
    EXPECT_EQ(run_->iterateStart, nullptr);
}

TEST_F(RunCommandsTest, ATimedBlockRunsAgainUntilItsLengthHasPassedOnTheRunClock) {
    const char* script = "timed 20\nreset\ntimedend\nskip\n";
    // DispatchCommand returns the text after the command it ran, so body points at "reset" and end
    // at "timedend". Keeping end lets the same "timedend" be run before and after the clock moves.
    const char* body = DispatchCommand(script);
    EXPECT_EQ(run_->timedLength, SecondsToWorldTime(20));
    const char* end = DispatchCommand(body);
    EXPECT_EQ(DispatchCommand(end), script);  // not yet: back to the begin
    // Exactly the block's length is enough for it to count as passed.
    run_->runClock += SecondsToWorldTime(20);
    EXPECT_STREQ(DispatchCommand(end), "skip\n");
    EXPECT_EQ(run_->timedStart, nullptr);

    // An elapsed block runs once.
    const int64_t before = GetLocationManager()->Requests();
    Execute("timed 0\nreset\ntimedend\n");
    EXPECT_EQ(GetLocationManager()->Requests() - before, 1);
}

TEST_F(RunCommandsTest, AVisitActivatesTheLocationsMenuItemAndRecordsProgress) {
    run_->recordProgress = 1;
    std::strcpy(run_->runName, "run-9");
    // The check below is on an increase of one, so the count is taken before the visit.
    const int64_t statistics = GetEngineStatisticsState().steps[3];
    Execute("goto3 north hall west\n");
    EXPECT_EQ(GetLocationManager()->VisitLog(), std::vector<std::string>{"north/hall/west"});
    EXPECT_EQ(GetEngineStatisticsState().steps[3], statistics + 1);
    EXPECT_EQ(ReadBaseFile("progress.txt"), "run-9 north hall west\n");
    EXPECT_EQ(run_->delay, kVisitDelay);

    ScopedLogCapture capture;
    Execute("goto north nowhere\n");
    EXPECT_EQ(LinesAt(capture, 3, "no menu item"), 1);
    // Still the one visit from before: a location without a menu item is not counted.
    EXPECT_EQ(GetLocationManager()->Visits(), 1);
    Execute("goto\n");  // names that do not scan are empty, never the last visit's
    EXPECT_STREQ(run_->nameA, "");
    EXPECT_STREQ(run_->nameC, "");
}

TEST_F(RunCommandsTest, WhileResumingAFailingLocationIsPassedOverAndTheFirstPassingOneIsVisited) {
    run_->resumeSkip = 1;
    ScopedLogCapture capture;
    Execute("goto south dock\ngoto south nowhere\n");
    // Neither location cleared the flag. The dock exists but fails its state test, which is only
    // reported; the unknown name is logged as an error.
    EXPECT_EQ(run_->resumeSkip, 1);
    EXPECT_EQ(LinesAt(capture, 1, "passing over south dock"), 1);
    EXPECT_EQ(LinesAt(capture, 3, "no location south nowhere"), 1);
    EXPECT_EQ(GetLocationManager()->Visits(), 0);
    Execute("goto north gate\n");
    // The first location that passes ends the skipping, so those after it are visited normally.
    EXPECT_EQ(run_->resumeSkip, 0);
    EXPECT_EQ(GetLocationManager()->VisitLog(), std::vector<std::string>{"north/gate"});
}

TEST_F(RunCommandsTest, ALocationResetAsksTheManagerAndLeavesFiveMinutes) {
    Execute("reset\n");
    EXPECT_EQ(GetLocationManager()->Requests(), 1);
    const int32_t* request = GetLocationManager()->LastRequest();
    // The three values are packed as decimal digits to compare them at once: 2, 1, 0 gives 200 +
    // 10 + 0 = 210.
    EXPECT_EQ(request[0] * 100 + request[1] * 10 + request[2], 210);
    EXPECT_EQ(run_->delay, kLocationResetDelay);
}

TEST_F(RunCommandsTest, ALongArgumentIsCutToItsField) {
    const std::string script = "goto " + std::string(300, 'g') + " b\nname4 " + std::string(200, 'd') + "\n";
    Execute(script.c_str());
    EXPECT_EQ(std::strlen(run_->nameA), 127u);
    // nameD comes from the second line, so the overlong argument on the first did not upset where
    // the next command begins.
    EXPECT_EQ(std::strlen(run_->nameD), 127u);
}

TEST_F(RunCommandsTest, TheSingleArgumentCommandsAndTheRunName) {
    Execute("name4 fourth\ntext dropped\nnewrun\n");
    EXPECT_STREQ(run_->nameD, "fourth");
    EXPECT_EQ(std::string(run_->runName).rfind("run-", 0), 0u);
    EXPECT_EQ(DispatchCommand("stop \nskip\n"), nullptr);
    EXPECT_EQ(DispatchCommand("exit \nskip\n"), nullptr);
}

TEST_F(RunCommandsTest, TheWorkerCommandEndsItsScriptAndItsHandleIsEmptyOnceTheWorkerIsDone) {
    WorkerCommandRegistrar* worker = GetWorkerRegistrar();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&worker->handle) % 16, 0u);
    EXPECT_EQ(DispatchCommand("worker\t\nskip\n"), nullptr);  // no text: nothing starts
    EXPECT_EQ(worker->handle.impl, nullptr);
    EXPECT_EQ(DispatchCommand("worker job-1\nskip\n"), nullptr);
    EXPECT_NE(worker->handle.impl, nullptr);
    EXPECT_STREQ(worker->text, "job-1");
    JoinRunWorker();
    EXPECT_EQ(worker->handle.impl, nullptr);
    // A finished worker's handle is released before the next starts.
    EXPECT_EQ(DispatchCommand("worker job-2\n"), nullptr);
    // Waiting without joining leaves the handle of a finished worker in place, which is the state
    // the next command has to deal with.
    while (Thread::IsRunning(&worker->handle)) {
    }
    EXPECT_EQ(DispatchCommand("worker job-3\n"), nullptr);
    EXPECT_STREQ(worker->text, "job-3");
    JoinRunWorker();
    // A worker that cannot start says so; the script ends all the same.
    SetThreadLimitForTests(0);
    ScopedLogCapture capture;
    EXPECT_EQ(DispatchCommand("worker job-4\nskip\n"), nullptr);
    // The limit is put back before the checks, so a failing one cannot leave it on for later
    // tests.
    SetThreadLimitForTests(-1);
    EXPECT_EQ(LinesAt(capture, 3, "cannot start"), 1);
    EXPECT_EQ(worker->handle.impl, nullptr);
}

}  // namespace
