/*
 * Runs phase 5 and phase 7 of the frame as single jobs over a small frame world, and compares the
 * steps they record, the jobs they start and the state they leave with what is expected. Since the
 * earlier phases do not run here, a test that needs one of their counters starts an empty job on
 * it first. Switches, counters and run counts are partly global, so the fixture resets them, and
 * tests that touch other shared state put it back themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frame/frame_trace.h"
#include "app/frame/phase_5_jobs.h"
#include "app/frame/phase_7_jobs.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/tests/frame_world.h"
#include "engine/actors/frame_relations.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/jobs/jobs.h"
#include "engine/world/entity_state.h"
#include "platform/loading/screen_fade_overlay.h"
#include "world/threat_feedback.h"

namespace {

using Steps = std::vector<std::string>;

// Gives a counter a job that ends at once, so a phase has something to wait for and collect
// without any effect of its own.
void NothingJob(uint64_t) {}

class LatePhasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Run counts add up over phases, so they start from zero here to let a test expect exactly
        // 1.
        ResetPhaseFiveJobRunsForTests();
        ResetPhaseSevenJobRunsForTests();
        ResetFrameRelationsForTests();
    }

    void TearDown() override {
        // Comes first because a phase may leave work behind, such as the event flush of phase 5,
        // which should end before the state below is reset.
        DrainFrameLoopCounters();
        EngineModeFlag = 0;
        ResetFrameRelationsForTests();
    }

    // Runs one phase to its end and returns the steps recorded meanwhile. The recorder lives only
    // for this call, so two calls never mix their steps.
    static Steps Record(JobEntry phase) {
        ScopedFrameStepRecorder recorder;
        RunJobAndWait(phase, 0, kPhaseJobFlags);
        return recorder.Steps();
    }

    // Matches the whole step text, so a "(placeholder)" suffix has to be given as well.
    static bool Has(const Steps& steps, const std::string& step) {
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }

    // Declared before world_, so it is in place while the world is built and outlives it on the
    // way down.
    ScopedAssertThrow assertThrow_;
    FrameWorld world_{2};
};

TEST_F(LatePhasesTest, PhaseFiveRunsItsStepsJobsAndWaitsInOrder) {
    // Order is the point of this list. Jobs are not waited for in the order they start:
    // EventFlushJob starts first but is waited for after PreDrawEngineJob, ViewCountEngineJob and
    // others. TemplateServiceJob has a start and no wait step of its own. A new step in the phase
    // needs its line here at the same place.
    const Steps expected = {
        "start EventFlushJob",
        "5.engineRecordStep (placeholder)",
        "start DataServiceJob",
        "start OptionFlagsJob",
        "start PreDrawEngineJob",
        "start PreDebugEngineJob",
        "start ViewCountEngineJob",
        "5.engineSteps (placeholder)",
        "5.lighting",
        "5.screenFade",
        "5.threatWait",
        "start FamilyAMarkerJob",
        "5.service18PerIndex (placeholder)",
        "5.engineObjectSteps (placeholder)",
        "start RenderFlagsJob",
        "5.renderSteps (placeholder)",
        "5.renderSection (placeholder)",
        "5.frameRecord",
        "start TemplateServiceJob",
        "5.clockStep (placeholder)",
        "wait PreDrawEngineJob",
        "wait ViewCountEngineJob",
        "5.typedWorldObjects",
        "5.typedWorldObjects.engineSection (placeholder)",
        "wait FamilyAMarkerJob",
        "wait RenderFlagsJob",
        "wait OptionFlagsJob",
        "5.engineObjectSteps (placeholder)",
        "wait EventFlushJob",
        "5.service11Step (placeholder)",
        "wait DataServiceJob",
        "5.clockService (placeholder)",
        "wait PreDebugEngineJob",
        "5.engineJobs",
        "5.engineJobs.textTarget (placeholder)",
        "5.statistics",
        "5.statistics.engineDebugDraws (placeholder)",
        "5.statistics.lines",
        "5.engineJobs.end",
        "start FrameRequestEngineJob",
        "5.service18Second (placeholder)",
        "5.engineObjectSteps (placeholder)",
        "wait FrameRequestEngineJob",
        "5.service17End (placeholder)",
    };
    EXPECT_EQ(Record(&FramePhase5Job), expected);
    // The step list shows that jobs were started; these counts show that each one really ran, and
    // only once.
    const PhaseFiveJobRuns& runs = GetPhaseFiveJobRuns();
    for (const std::atomic<int32_t>* count :
         {&runs.preDrawEngineJob, &runs.preDebugEngineJob, &runs.frameRequestEngineJob,
          &runs.viewCountEngineJob, &runs.dataServiceJob, &runs.templateServiceJob, &runs.renderFlagsJob,
          &runs.optionFlagsJob, &runs.markerJob, &runs.eventFlushJob})
        EXPECT_EQ(count->load(), 1);
    // The event flush job leaves its flush for phase 7 to collect.
    EXPECT_NE(EventFlushCounter, nullptr);
}

TEST_F(LatePhasesTest, PhaseFiveSwitchesTheScreenFadeAsAsked) {
    ScreenFadeOverlay* overlay = GetScreenFadeOverlay();
    // A run with no request gives the idle state that the later checks differ from.
    RunJobAndWait(&FramePhase5Job, 0, kPhaseJobFlags);
    EXPECT_EQ(overlay->state, 5) << "idle while nobody asks";
    RequestScreenFade(true);
    RunJobAndWait(&FramePhase5Job, 0, kPhaseJobFlags);
    EXPECT_EQ(overlay->active, 1);
    // The request alone changes nothing checked here; the overlay is looked at after phase 5 has
    // run.
    RequestScreenFade(false);
    RunJobAndWait(&FramePhase5Job, 0, kPhaseJobFlags);
    EXPECT_EQ(overlay->active, 0);
    EXPECT_EQ(overlay->state, 4) << "switched off before its settings placed anything";
    // The overlay is shared, so state 4 would otherwise carry over into the next test that uses
    // it.
    ScreenFadeOverlay::Reset(overlay);
}

TEST_F(LatePhasesTest, PhaseFiveSwitches) {
    // With the option job in the entity tick, phase 5 neither starts nor waits for it.
    world_.app()->optionJobInTick = 1;
    // With the switch on, both the start and the wait must go: a wait alone would be for a job
    // that phase 5 never started.
    Steps steps = Record(&FramePhase5Job);
    EXPECT_FALSE(Has(steps, "start OptionFlagsJob"));
    EXPECT_FALSE(Has(steps, "wait OptionFlagsJob"));
    EXPECT_EQ(GetPhaseFiveJobRuns().optionFlagsJob.load(), 0);
    EXPECT_FALSE(Has(steps, "5.dangerTrigger"));

    // The engine mode runs the danger trigger after phase 4's early counter is collected.
    EngineModeFlag = 1;
    // Stands in for the work phase 4 would have left, so that phase 5 has an early counter to wait
    // for.
    StartFrameJob(&NothingJob, 0, &Phase4EarlyCounter, false);
    steps = Record(&FramePhase5Job);
    const auto early = std::find(steps.begin(), steps.end(), "wait Phase4EarlyCounter");
    // Must stop the test on failure, since the next two checks step on from this iterator.
    ASSERT_NE(early, steps.end());
    EXPECT_EQ(*(early + 1), "5.service18Second (placeholder)");
    EXPECT_EQ(*(early + 2), "5.dangerTrigger");
    // Collecting a counter also clears it, so that a later phase does not wait on it again.
    EXPECT_EQ(Phase4EarlyCounter, nullptr);
    ResetDangerTriggerForTests();
}

TEST_F(LatePhasesTest, PhaseSevenRunsItsStepsJobsAndWaitsInOrder) {
    // The engine mode case of phase 5 runs the danger trigger, so its state is cleared before the
    // exact list is compared.
    ResetDangerTriggerForTests();
    // Two orders matter most here. LateStepsEngineJob is waited for before LateWorldPassJob
    // starts, and the later jobs are all collected before "7.frameWork". LateWorldPassJob has no
    // wait step; its completion is checked through FrameWorkCounter below.
    const Steps expected = {
        "7.clockSteps",
        "7.workQueueFlush (placeholder)",
        "7.threatKick",
        "7.engineObjectStep (placeholder)",
        "7.service11Step (placeholder)",
        "7.engineSteps (placeholder)",
        "7.playerSlots",
        "7.serviceSteps (placeholder)",
        "7.listStep (placeholder)",
        "7.lateServiceSteps (placeholder)",
        "start LateStepsEngineJob",
        "7.viewLateSteps (placeholder)",
        "7.service6Step (placeholder)",
        "7.storageBudget",
        "7.lightingSync",
        "wait LateStepsEngineJob",
        "start LateWorldPassJob",
        "7.status",
        "7.heldStates",
        "7.relationSync",
        "7.frameRequest",
        "start FocusEntityJob",
        "7.viewControllers (placeholder)",
        "7.service5Step",
        "start TimeStepEngineJob",
        "7.familyAMarkers",
        "start LateWorldPositionPass",
        "start PendingActionsJob",
        "wait TimeStepEngineJob",
        "7.engineStep (placeholder)",
        "wait FocusEntityJob",
        "wait PendingActionsJob",
        "wait LateWorldPositionPass",
        "7.frameWork",
        "7.engineSteps (placeholder)",
        "7.renderSteps (placeholder)",
        "7.threatWait",
        "7.lateServiceSteps",
        "7.achievements",
        "7.lighting",
        "7.developerRequests",
        "7.end",
    };
    EXPECT_EQ(Record(&FramePhase7Job), expected);
    const PhaseSevenJobRuns& runs = GetPhaseSevenJobRuns();
    EXPECT_EQ(runs.timeStepEngineJob.load(), 1);
    EXPECT_EQ(runs.lateStepsEngineJob.load(), 1);
    EXPECT_EQ(runs.focusJob.load(), 1);
    EXPECT_EQ(runs.latePositionPass.load(), 1);
    // The late world pass has counted itself done for this frame, and the threat job ended.
    EXPECT_EQ(GetCounterValue(FrameWorkCounter), -static_cast<int64_t>(world_.clock()->frameCounter));
    // The job kicked at "7.threatKick" is waited for at "7.threatWait", after which its counter is
    // gone.
    EXPECT_EQ(ThreatFeedback::GetRecord()->jobCounter, nullptr);
    EXPECT_EQ(GetTemplateServiceRequests()->count, 1);
}

// Every counter the earlier phases leave set is waited for, released and cleared, in order.
TEST_F(LatePhasesTest, PhaseSevenCollectsEveryCounterTheEarlierPhasesLeft) {
    struct Held {
        // The address of the global counter, so the same entry serves to start a job on it and to
        // see it cleared.
        JobCounter** counter;
        const char* name;
    };
    // Listed in the order phase 7 waits for them; the search below depends on it.
    const Held held[] = {
        {&StageJoinCounter, "StageJoinCounter"},   {&EngineStageCounter, "EngineStageCounter"},
        {&PostStageCounter, "PostStageCounter"},   {&CharacterPassCounter, "CharacterPassCounter"},
        {&EventFlushCounter, "EventFlushCounter"}, {&Phase3CounterA, "Phase3CounterA"},
        {&Phase3CounterB, "Phase3CounterB"},       {&LateWorkCounter, "LateWorkCounter"}};
    for (const Held& h : held) StartFrameJob(&NothingJob, 0, h.counter, false);

    const Steps steps = Record(&FramePhase7Job);
    auto previous = steps.begin();
    for (const Held& h : held) {
        EXPECT_EQ(*h.counter, nullptr) << h.name;
        // Each search begins where the previous one matched, so a wait recorded too early is not
        // found. After a miss the position is the end, and the remaining names fail too.
        const auto at = std::find(previous, steps.end(), std::string("wait ") + h.name);
        EXPECT_NE(at, steps.end()) << h.name;
        previous = at;
    }
}

TEST_F(LatePhasesTest, PausedPhaseSevenNeitherStartsNorWaitsForTimeStepEngineJob) {
    // A step of zero seconds is how the clock shows a pause; FrameWorld starts with 1/60.
    world_.clock()->frameStepSeconds = 0.0f;
    const Steps steps = Record(&FramePhase7Job);
    // Start and wait are checked apart, as skipping only the start would leave a wait with no job
    // behind it.
    EXPECT_FALSE(Has(steps, "start TimeStepEngineJob"));
    EXPECT_FALSE(Has(steps, "wait TimeStepEngineJob"));
    EXPECT_FALSE(Has(steps, "7.playerBehaviour (placeholder)"));
    EXPECT_EQ(GetPhaseSevenJobRuns().timeStepEngineJob.load(), 0);
    EXPECT_EQ(GetTemplateServiceRequests()->lastPaused, 1);
}

// A frame counter that jumps between frames leaves no wait on the frame's engine work unmet.
TEST_F(LatePhasesTest, FrameWorkWaitFollowsAJumpingFrameCounter) {
    // Covers a normal step (5 to 6), a leap forward (6 to 1000) and a leap back (1000 to 2). The
    // counter must end at minus the current frame each time, -1000 and then -2, so it follows the
    // clock and not the number of phases run.
    for (uint64_t frame : {5u, 6u, 1000u, 2u}) {
        world_.clock()->frameCounter = frame;
        RunJobAndWait(&FramePhase7Job, 0, kPhaseJobFlags);
        EXPECT_EQ(GetCounterValue(FrameWorkCounter), -static_cast<int64_t>(frame));
    }
}

// Service 5's flag latches once seen; the slot report logs the smallest second value the
// engine filled; the debug-flag bits each make their own call.
TEST_F(LatePhasesTest, PhaseSevenLatchesReportsSlotsAndRunsDebugFlagSteps) {
    // The latch is global and phase 7 does not clear it, so the test sets it to zero both before
    // and after.
    latchedServiceFlag = 0;
    EngineStartableService service5 = {};
    ServiceLocator::Register(5, &service5, sizeof(service5));
    RunJobAndWait(&FramePhase7Job, 0, kPhaseJobFlags);
    EXPECT_EQ(latchedServiceFlag, 0);
    service5.flagByte = 1;
    RunJobAndWait(&FramePhase7Job, 0, kPhaseJobFlags);
    EXPECT_EQ(latchedServiceFlag, 1);
    service5.flagByte = 0;
    // The byte is 0 again but the latch stays at 1: phase 7 only ever raises it in these runs.
    RunJobAndWait(&FramePhase7Job, 0, kPhaseJobFlags);
    EXPECT_EQ(latchedServiceFlag, 1);
    // The service is a local object, so it is taken out of the locator before the test ends.
    ServiceLocator::Register(5, nullptr, 0);
    latchedServiceFlag = 0;

    EngineFrameInputs* inputs = GetEngineFrameInputs();
    // Only the first three records count; the fourth is there to be ignored.
    inputs->slotRecordCount = 3;
    inputs->slotRecords[0] = {0, 7, 0, 0};
    inputs->slotRecords[1] = {1, -4, 0, 0};
    inputs->slotRecords[2] = {2, 9, 0, 0};
    inputs->slotRecords[3] = {3, -100, 0, 0};  // not filled: beyond the engine's count
    // Runs phase 7 once and returns its slot report lines. The capture is local to the call, so
    // each result holds the lines of that run alone.
    auto slotLines = [] {
        ScopedLogCapture capture;
        RunJobAndWait(&FramePhase7Job, 0, kPhaseJobFlags);
        std::vector<std::string> lines;
        for (const LogLine& line : capture.Lines())
            if (line.level == 2 && line.text.find("slot report") != std::string::npos)
                lines.push_back(line.text);
        return lines;
    };
    // The records are filled but the report is off, so nothing may be logged yet.
    EXPECT_TRUE(slotLines().empty());
    inputs->slotReportOn = 1;
    const std::vector<std::string> lines = slotLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("3 slots"), std::string::npos) << lines[0];
    // Of 7, -4 and 9 the smallest is -4; reading one record too many would give -100.
    EXPECT_NE(lines[0].find("value -4"), std::string::npos) << lines[0];

    struct FlagCase {
        uint64_t word;
        std::vector<std::string> calls;
    };
    // Bit 0 makes the call with -1 and bit 1 the call with 1. With both set, both calls are made,
    // -1 first.
    const FlagCase cases[] = {{0x0, {}},
                              {0x1, {"7.debugStep -1 (placeholder)"}},
                              {0x2, {"7.debugStep 1 (placeholder)"}},
                              {0x3, {"7.debugStep -1 (placeholder)", "7.debugStep 1 (placeholder)"}}};
    for (const FlagCase& c : cases) {
        world_.clock()->debugFlagWord = c.word;
        Steps calls;
        // The phase records its usual steps as well, so only those that begin with "7.debugStep"
        // are kept for the comparison.
        for (const std::string& step : Record(&FramePhase7Job))
            if (step.rfind("7.debugStep", 0) == 0) calls.push_back(step);
        EXPECT_EQ(calls, c.calls) << c.word;
    }
    world_.clock()->debugFlagWord = 0;
}

}  // namespace
