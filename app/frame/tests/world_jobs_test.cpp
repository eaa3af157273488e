/*
 * Runs the jobs of a frame's phases against a small world and checks what was stepped, in which
 * order and phase, and when each global job counter is made, waited for and cleared. Most tests
 * call a job function directly on the test thread and then read the global records it changed;
 * others run a whole frame through FrameJob. An ordinary entity tick leaves EntityFollowUpCounter
 * behind, which phase 4, the test or the teardown has to wait for. The simulation, frame and
 * service records are shared by the whole process, so the fixtures reset them, and a test takes
 * back pointers to its own locals before it returns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/frame/frame_job.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/world_jobs.h"
#include "camera/camera_level_stepper.h"
#include "camera/camera_slot.h"
#include "engine/core/log.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/memory_shortage.h"
#include "engine/render/debug_draw.h"
#include "engine/render/effect_service.h"
#include "engine/render/frame.h"
#include "engine/render/frame_objects.h"
#include "engine/render/view.h"
#include "engine/spatial/simulation.h"
#include "engine/startup/build_objects.h"
#include "engine/tick/state_runner.h"
#include "engine/tick/tick_scheduler.h"
#include "entities/appstate/app_state.h"
#include "families/event_family.h"
#include "gameplay/trails/owner_table.h"
#include "navigation/area_records.h"
#include "options/player_slots.h"
#include "world/tests/world_fixture.h"
#include "world/tracker/character_tracker.h"

namespace {

// Records each tick: its own name, the phase word at the time and whether the world lock was held shared.
struct TickLog {
    std::vector<int32_t> order;
    std::vector<int32_t> phaseWords;
    // Starts true and can only be cleared, so a single tick without the lock is enough to show. It
    // also stays true when nothing ticks, so it means something only together with the order.
    bool lockHeld = true;
};

// An entity that writes its tick into a shared log. Both pointers must be set before its first
// tick, since FrameUpdate uses them unchecked, and the log has no lock of its own, so this counts
// on entities being ticked one after another.
class TickingCharacter : public Character {
public:
    void FrameUpdate() override {
        log->order.push_back(number);
        log->phaseWords.push_back(GetFrameState()->phaseWord);
        // The depth is kept per thread, so it has to be asked here, on the thread that runs the
        // tick.
        if (lock->SharedDepthOfThisThread() == 0) log->lockHeld = false;
    }
    TickLog* log = nullptr;
    const SharedMutex* lock = nullptr;
    int32_t number = 0;
};

class WorldJobsTest : public WorldFixture {
protected:
    // The base fixture comes first because clock_ and manager_ are used right after it. The job
    // system must be running before a test starts a job, and the manager and app state are
    // registered so that the jobs can find them as services.
    void SetUp() override {
        WorldFixture::SetUp();
        // Whole frames hand each frame over to the render side, which counts from frame 0.
        clock_->frameCounter = 0;
        JobSystem::Start();
        ResetFramesForTests();
        ResetFrameLoop();
        ResetSimulationForTests();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        // Built in place inside appBlock_, which is why the teardown calls the destructor by hand.
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
    }

    void TearDown() override {
        // Comes first so that no job is still running when the services are withdrawn and the app
        // state is destroyed below.
        DrainFrameLoopCounters();
        SetSpecialViewMode(false);
        HeapRegistry::Register(&kStageHeapId, nullptr);
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        app_->~AppState();
        ResetFramesForTests();
        ResetFrameLoop();
        ResetSimulationForTests();
        WorldFixture::TearDown();
    }

    // The new character is only entered; it stays pending, and is not ticked, until the next world
    // update. Its number also serves as its position.
    TickingCharacter* EnterTicking(int32_t number) {
        auto* c = EnterAt<TickingCharacter>(static_cast<float>(number));
        c->log = &log_;
        c->lock = &manager_->worldLock;
        c->number = number;
        return c;
    }

    // Runs the frame whose number the clock shows and waits for it. The counter moves on only
    // afterwards, so the next call takes the next frame's record.
    void RunFrame() {
        FrameRecord* record = GetFrameRecord(GetFrameNumber());
        RunJobAndWait(&FrameJob, reinterpret_cast<uint64_t>(record), kFrameJobRunFlags);
        clock_->frameCounter++;
    }

    TickLog log_;
    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    AppState* app_ = nullptr;
};

// Characters 1 to 3 are taken in by the update and the fourth is entered after it, so the log must
// read 1, 2, 3 with no repeats.
TEST_F(WorldJobsTest, TickReachesEveryLiveEntityOnceInPoolOrderUnderTheSharedLock) {
    EnterTicking(1);
    TickingCharacter* second = EnterTicking(2);
    EnterTicking(3);
    WorldEntityManager::Update(manager_);  // entered records stop being pending here
    EnterTicking(4);                       // still pending: not ticked this frame

    TickAllEntitiesJob(0);
    EXPECT_EQ(log_.order, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(log_.lockHeld);
    EXPECT_EQ(second->touched.load(), 1);
    EXPECT_NE(EntityFollowUpCounter, nullptr);
    // The walk took the lock on this thread, so a depth of 0 shows that it was given back before
    // the job returned.
    EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);
}

TEST_F(WorldJobsTest, SpecialViewModeTicksNothingAndStartsNoFollowUp) {
    EnterTicking(1);
    WorldEntityManager::Update(manager_);
    SetSpecialViewMode(true);
    FrameRecord record = {};
    // A value other than zero, so that the 0 expected below proves the byte was written.
    record.viewBytes[0] = 9;
    SetCurrentFrameRecord(&record);
    TickAllEntitiesJob(0);
    EXPECT_TRUE(log_.order.empty());
    EXPECT_EQ(EntityFollowUpCounter, nullptr);
    EXPECT_EQ(record.viewBytes[0], 0);  // the steps after the walk still run
    // The record is a local of this test, so the global pointer to it is cleared before it goes
    // out of scope.
    SetCurrentFrameRecord(nullptr);
}

// The tick runs once a frame: inline in phase 3, or as a job of phase 2 when the switch says so.
TEST_F(WorldJobsTest, TickRunsOnceAFrameInThePhaseTheSwitchChooses) {
    // Left pending on purpose: the first frame is already expected to tick it, so the frame's own
    // world update has to take it in before the tick.
    EnterTicking(1);
    for (uint8_t inPhase2 : {0, 1}) {
        log_ = {};
        app_->tickEntitiesInPhase2 = inPhase2;
        RunFrame();
        // Comparing with a list of one element checks the phase and the count together; a second
        // tick in the same frame would make the log longer.
        EXPECT_EQ(log_.phaseWords, (std::vector<int32_t>{inPhase2 ? 2 : 3}));
    }
}

// Where the character pass and the follow-up counters are held after each phase, for the
// switch settings that move work between phases 2 and 3.
TEST_F(WorldJobsTest, CountersAreWaitedAndClearedInTheirPhases) {
    struct Case {
        uint8_t tickInPhase2;
        uint8_t passInPhase2;
        bool passAfterPhase2;
        bool passAfterPhase3;
    };
    // With both switches off the pass appears only in phase 3. Started in phase 2, it stays held
    // through phase 3. With just the tick moved to phase 2, its counter is null after both phases.
    const Case cases[] = {{0, 0, false, true}, {1, 0, false, false}, {1, 1, true, true}, {0, 1, true, true}};
    clock_->frameStepSeconds = 1.0f / 30.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tickInPhase2) << int(c.passInPhase2));
        app_->tickEntitiesInPhase2 = c.tickInPhase2;
        app_->characterPassInPhase2 = c.passInPhase2;

        FramePhase1Job(0);
        EXPECT_NE(WorldUpdateCounter, nullptr);
        FramePhase2Job(0);
        // Phase 1 leaves the world update running and phase 2 waits for it, so the later work of
        // the frame sees an updated world.
        EXPECT_EQ(WorldUpdateCounter, nullptr);
        EXPECT_EQ(StageThreeCounter, nullptr);
        EXPECT_EQ(StageFiveCounter, nullptr);
        // Null even when the tick ran as a job of phase 2, because the phase waits for it before
        // returning. That makes the follow-up counter, which the tick itself sets, dependable two
        // checks further down.
        EXPECT_EQ(EntityTickCounter, nullptr);
        EXPECT_NE(PostStageCounter, nullptr);
        EXPECT_NE(StageJoinCounter, nullptr);
        EXPECT_EQ(CharacterPassCounter != nullptr, c.passAfterPhase2);
        EXPECT_EQ(EntityFollowUpCounter != nullptr, c.tickInPhase2 != 0);
        FramePhase3Job(0);
        EXPECT_EQ(CharacterPassCounter != nullptr, c.passAfterPhase3);
        // Whichever phase ran the tick, its follow-up is still open here and is waited for in
        // phase 4.
        EXPECT_NE(EntityFollowUpCounter, nullptr);
        FramePhase4Job(0);
        EXPECT_EQ(EntityFollowUpCounter, nullptr);
        EXPECT_NE(LateWorkCounter, nullptr);
        FramePhase5Job(0);
        // The four counters are checked only after phases 5 and 7 have both run, so these checks
        // do not tell which of the two clears which.
        FramePhase7Job(0);
        EXPECT_EQ(PostStageCounter, nullptr);
        EXPECT_EQ(StageJoinCounter, nullptr);
        EXPECT_EQ(CharacterPassCounter, nullptr);
        EXPECT_EQ(LateWorkCounter, nullptr);
    }
}

// Every view takes its table entry (view 0 the first, the others the second); view 0's high
// state byte and the engine's query byte go to the frame record; the steps after the walk run
// in the special view mode too, where only the player steps and the walk are left out.
TEST_F(WorldJobsTest, TickStepsEveryViewAndHandsViewZeroToTheFrameRecord) {
    ResetBuildObjectsForTests();
    EngineTickState* tick = GetEngineTickState();
    tick->tickGate = 1;
    // The high byte of this entry, 0x1234 >> 8 = 0x12, is what should reach the frame record. The
    // second entry has a different high byte, so taking the wrong view would show.
    tick->viewTable[0] = 0x1234;
    tick->viewTable[1] = 0xab00;
    tick->secondViewByte = 7;
    tick->stepByte = 9;
    tick->record[47] = 5;
    tick->viewOptions.firstTest = 1;
    ViewPlayerRecord player = {};
    // The view table now points at a local, so the entry is set back to null at the end of the
    // test.
    SetViewPlayerRecord(1, &player);
    FrameRecord record = {};
    SetCurrentFrameRecord(&record);
    app_->viewCount = 3;

    TickAllEntitiesJob(0);
    EXPECT_EQ(GetViewRecord(0)->state, 0x1234);
    EXPECT_EQ(GetViewRecord(1)->state, 0xab00);
    EXPECT_EQ(GetViewRecord(2)->state, 0xab00);
    EXPECT_EQ(record.viewBytes[0], 0x12);
    EXPECT_EQ(record.viewBytes[1], 7);
    EXPECT_EQ(TickViewHighByte(), 0x12);
    EXPECT_EQ(player.tickSteps.load(), 1);
    EXPECT_EQ(tick->gateSteps, 2);
    EXPECT_EQ(tick->afterWalkSecond[0], 1);
    EXPECT_EQ(tick->afterWalkSecond[1], 1);  // the view-options test repeats it with 1
    EXPECT_EQ(tick->recordCopy[47], 5);
    EXPECT_EQ(tick->lastStepByte, 9);
    EXPECT_EQ(tick->lastFrameRecord, &record);
    WaitAndReleaseCounter(&EntityFollowUpCounter);  // phase 4's wait

    SetSpecialViewMode(true);
    TickAllEntitiesJob(0);
    EXPECT_EQ(player.tickSteps.load(), 1);
    // Three views in each of two ticks make 6, while recordSteps grows once a tick. The player's
    // count stayed at 1, so the special view mode leaves out only that step.
    EXPECT_EQ(tick->viewSteps, 6);
    EXPECT_EQ(tick->recordSteps, 2);
    SetSpecialViewMode(false);

    app_->viewCount = 0;  // no view: the high byte is 0
    TickAllEntitiesJob(0);
    // The byte held 0x12 after the first tick, so this zero was written by a tick without views.
    EXPECT_EQ(record.viewBytes[0], 0);

    SetCurrentFrameRecord(nullptr);
    SetViewPlayerRecord(1, nullptr);
    for (int32_t i = 0; i < 3; ++i) GetViewRecord(i)->state = 0;
    ResetBuildObjectsForTests();
}

TEST_F(WorldJobsTest, OptionFlagsJobRunsInsideTheTickOnlyWhenServiceZeroSaysSo) {
    ResetBuildObjectsForTests();
    for (uint8_t inTick : {0, 1}) {
        app_->optionJobInTick = inTick;
        // The count is compared as a difference, so the steps of the first round do not disturb
        // the second.
        const int32_t before = GetEngineOptionFlags()->pairSteps;
        TickAllEntitiesJob(0);
        WaitAndReleaseCounter(&EntityFollowUpCounter);
        EXPECT_EQ(GetEngineOptionFlags()->pairSteps - before, inTick) << int(inTick);  // waited for
    }
    ResetBuildObjectsForTests();
}

// Active areas follow their anchors before the world update; the point trails are sampled
// after it.
TEST_F(WorldJobsTest, WorldUpdateStepsTheAreasAndTheTrails) {
    AreaRecords* areas = GetAreaRecords();
    Transform anchor = {};
    anchor.position = Vec4{3.0f, 4.0f, 5.0f, 1.0f};
    areas->areaCount = 2;
    areas->areas[0] = {1, &anchor, {}};
    // Has the same anchor as the first area but is inactive. The 9s differ from the anchor's 3, 4,
    // 5, so a wrong move would be seen.
    areas->areas[1] = {0, &anchor, Vec4{9.0f, 9.0f, 9.0f, 1.0f}};
    AttachedStateB ownerState;
    ownerState.location = LocationRef::At(Vec4{1.0f, 0.0f, 2.0f, 1.0f});
    auto owner = std::make_unique<WorldEntity>();
    owner->attachedState = &ownerState;
    OwnerTable::StartTrail(GetOwnerTable(), owner->GetHandle(), kFarFuture);
    PointTrail* trail = OwnerTable::FindByEntityId(GetOwnerTable(), owner->scriptId);
    // An ASSERT, because the trail is dereferenced further down and a null pointer would crash the
    // test.
    ASSERT_NE(trail, nullptr);
    DebugDraw::Clear();

    WorldUpdateJob(0);
    EXPECT_EQ(areas->areas[0].position.x, 3.0f);
    EXPECT_EQ(areas->areas[1].position.x, 9.0f);  // inactive: left alone
    EXPECT_EQ(DebugDraw::SphereCount(), 0u);
    EXPECT_EQ(trail->count, 1);  // the trails are sampled after the world update

    AreaRecords::SetDebugView(true);
    WorldUpdateJob(0);
    // One sphere for two areas: only the active one is drawn, and with the debug view off there
    // was none.
    EXPECT_EQ(DebugDraw::SphereCount(), 1u);
    AreaRecords::SetDebugView(false);
    DebugDraw::Clear();
    areas->areaCount = 0;
    // Both areas still hold the address of the local anchor, so they are emptied before it goes
    // out of scope.
    areas->areas[0] = {};
    areas->areas[1] = {};
    owner.reset();
}

// The areas' two post-stage operations run in order with the player slots' step between them.
std::vector<std::string> g_postStageOrder;

TEST_F(WorldJobsTest, PostStageRunsTheAreaOperationsAroundThePlayerSlots) {
    g_postStageOrder.clear();
    PlayerSlots::ResetForTests();
    AreaRecordOperations table = {};
    // Each entry notes how often the player slots have run so far. A 0 from the first and a 1 from
    // the second can only mean that the slots' step ran once, between them.
    table.entries[AreaRecordOperations::kPostStage] = [](AreaRecords*) {
        g_postStageOrder.push_back("areas " + std::to_string(PlayerSlots::PostStageRuns()));
    };
    table.entries[AreaRecordOperations::kPostStageLate] = [](AreaRecords*) {
        g_postStageOrder.push_back("areas late " + std::to_string(PlayerSlots::PostStageRuns()));
    };
    AreaRecords* areas = GetAreaRecords();
    areas->operations = &table;
    PostStageJob(0);
    EXPECT_EQ(g_postStageOrder, (std::vector<std::string>{"areas 0", "areas late 1"}));

    // This also drops the pointer to the local table before the test returns.
    areas->operations = nullptr;  // the default table counts its runs
    const int32_t before[2] = {areas->postStageRuns, areas->postStageLateRuns};
    PostStageJob(0);
    EXPECT_EQ(areas->postStageRuns, before[0] + 1);
    EXPECT_EQ(areas->postStageLateRuns, before[1] + 1);
    PlayerSlots::ResetForTests();
}

TEST_F(WorldJobsTest, CharacterPassBeginsOnlyAfterTheEngineWork) {
    EnterTicking(1);
    EnterTicking(2);
    WorldEntityManager::Update(manager_);
    CharacterTracker* tracker = GetCharacterTracker();
    const uint64_t passes = tracker->passCount;
    // A count of 1 stands for engine work that has not finished, which keeps the pass waiting
    // until the test lowers it.
    JobCounter* engineWork = CreateCounter(1);
    EngineWorkCounter = engineWork;

    JobCounter* pass = nullptr;
    StartFrameJob(&CharacterPassJob, 0, &pass, true);
    // Gives a pass that fails to wait the time to show itself. On a slow machine the check may
    // miss such an error, but it cannot fail a pass that waits correctly.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tracker->passCount, passes);

    AddToCounter(engineWork, -1);
    WaitAndReleaseCounter(&pass);
    EXPECT_EQ(tracker->passCount, passes + 1);
    EXPECT_EQ(tracker->trackedCount, 2u);
    // The pass releases the engine work counter once it has waited for it, so the test must not
    // release it again.
    EXPECT_EQ(EngineWorkCounter, nullptr);
}

TEST(FollowUpTest, EveryObjectContinuesTheWalkAndOnlyTheFirstMatchingCastUpdates) {
    ResetSimulationForTests();
    FollowUpItem none{0, 0}, a{1, 0}, c{3, 0};
    // The call returns true whether or not the object was updated, since the result only says that
    // the walk should go on.
    EXPECT_TRUE(FollowUpObject(&none, nullptr));
    EXPECT_TRUE(FollowUpObject(&a, nullptr));
    EXPECT_EQ(none.updates, 0u);
    EXPECT_EQ(a.updates, 1u);

    SimulationWorld* world = GetSimulationWorld();
    // The item that is never updated goes in front of the other one, so a walk that stopped at it
    // would leave a at 1. List 1 stays empty to show that the walk also gets past a list without
    // items.
    world->followUps[0][world->followUpCounts[0]++] = &none;
    world->followUps[0][world->followUpCounts[0]++] = &a;
    world->followUps[2][world->followUpCounts[2]++] = &c;
    EntityFollowUpJob(0);
    EXPECT_EQ(a.updates, 2u);
    EXPECT_EQ(c.updates, 1u);
    // The world's lists hold addresses of the local items, so they are emptied before the test
    // returns.
    ResetSimulationForTests();
}

// Gives the stage runner a real but small heap that lives inside the fixture. The teardown must
// take it out of the registry, because the buffer disappears with the fixture object.
class StageRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        JobSystem::Start();
        ResetSimulationForTests();
        heap_.Init(buffer_, sizeof(buffer_));
        HeapRegistry::Register(&kStageHeapId, &heap_);
    }
    void TearDown() override {
        HeapRegistry::Register(&kStageHeapId, nullptr);
        ResetSimulationForTests();
    }

    // Pushes from the last item to the first, so the list reads in index order: for two items,
    // node 1 becomes the head and then node 0 goes in front of it. The stage's list must be empty
    // beforehand, as a second fill would reuse the same nodes and link them in a circle, and count
    // may be at most 8.
    void FillStageList(int32_t stage, int32_t count) {
        SimulationWorld* world = GetSimulationWorld();
        for (int32_t i = count - 1; i >= 0; --i) {
            nodes_[i] = {world->stageLists[stage], &items_[i]};
            world->stageLists[stage] = &nodes_[i];
        }
        world->stageEntityCount = static_cast<uint32_t>(count);
    }

    ScopedAssertThrow assertThrow_;
    alignas(64) unsigned char buffer_[16384];
    LinearHeap heap_;
    StageNode nodes_[8];
    int items_[8];
};

TEST_F(StageRunnerTest, StageItemsAreSplitOverTheSubWorldsThatHaveWork) {
    struct Case {
        int32_t items;
        int32_t subWorldJobs;
    };
    // Five items are spread over two sub-worlds, one item needs only one, and an empty stage
    // starts no sub-world job but still ends once.
    const Case cases[] = {{5, 2}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        ResetSimulationForTests();
        FillStageList(4, c.items);
        RunStageJobs(4);
        EXPECT_EQ(GetSimulationWorld()->stageCallCounts[4], static_cast<uint32_t>(c.items));
        EXPECT_EQ(GetSimulation()->itemsDone[4].load(), static_cast<uint32_t>(c.items));
        EXPECT_EQ(GetSimulation()->subWorldsDone[4].load(), c.subWorldJobs) << c.items;
        // Shows that no stage is marked as running once RunStageJobs has returned.
        EXPECT_EQ(GetSimulation()->currentStage, -1);
        EXPECT_EQ(GetSimulationWorld()->stagesEnded[4], 1);
    }
}

TEST_F(StageRunnerTest, StagesThreeAndFiveWaitForTheirPrerequisiteJob) {
    for (int32_t stage : {3, 5}) {
        JobCounter** counter = stage == 3 ? &StageThreeCounter : &StageFiveCounter;
        // The stage's list is empty here, so the wait for the prerequisite does not depend on
        // there being items. RunStageJobs also releases the counter, which is why the test does
        // not.
        StartFrameJob(&StagePrerequisiteJob, static_cast<uint64_t>(stage), counter, true);
        RunStageJobs(stage);
        EXPECT_EQ(*counter, nullptr);
        EXPECT_EQ(GetSimulation()->prerequisitesRun[stage].load(), 1);
        EXPECT_EQ(GetSimulation()->prerequisitesDone[stage], 1);
    }
}

TEST_F(StageRunnerTest, AStageWhoseHeapIsExhaustedGoesOnWithoutItsBlocksAndCountsThem) {
    ResetMemoryShortageForTests();
    SetLogQuiet(true);
    FillStageList(4, 5);
    // Allocates until a 64-byte block is refused. A smaller remainder may be left, but a request
    // of that size or more now fails.
    while (heap_.Alloc(64, 16) != nullptr) {
    }
    RunStageJobs(4);
    // The log is turned on again before the checks, so the silence covers only the expected
    // shortage.
    SetLogQuiet(false);
    EXPECT_EQ(GetSimulationWorld()->stagesEnded[4], 1) << "the stage still ends";
    EXPECT_EQ(GetSimulation()->subWorldsDone[4].load(), 0) << "no block, no sub-world jobs";
    EXPECT_EQ(SkippedForWantOfMemory(), 2u) << "the sub-world block and the item list";
    ResetMemoryShortageForTests();
}

// The camera levels ease toward the presets one step a frame; the event family steps only its
// active records; service 11 steps when it is there.
TEST(PresetHandOffTest, StepsCameraLevelsEventFamilyAndServiceEleven) {
    *GetCameraLevelStepper() = {};
    *GetEventFamily() = {};
    // The level climbs 1, 2 and then stays at 2, one step a call and never past this count.
    GetCameraPresets()->levelCount = 2;
    EventFamily* family = GetEventFamily();
    family->recordCount = 2;
    family->records[1].active = 1;
    EffectService service11 = {};
    ServiceLocator::Register(11, &service11, sizeof(service11));

    std::vector<int32_t> levels;
    for (int32_t frame = 0; frame < 3; ++frame) {
        PresetHandOffJob(0);
        levels.push_back(GetCameraLevelStepper()->level);
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{1, 2, 2}));
    // The target falls to 0 while the level is 2. One call takes it down to 1 and not straight to
    // 0.
    GetCameraPresets()->levelCount = 0;
    PresetHandOffJob(0);
    EXPECT_EQ(GetCameraLevelStepper()->level, 1);
    EXPECT_EQ(family->records[0].steps, 0u);
    // Three calls in the loop and one after it make 4 steps for the active record; the inactive
    // one stays at 0.
    EXPECT_EQ(family->records[1].steps, 4u);
    EXPECT_EQ(family->frameSteps, 4u);
    EXPECT_EQ(service11.steps, 4u);

    // service11 is a local, so it has to leave the locator before the test ends in any case.
    ServiceLocator::Register(11, nullptr, 0);
    PresetHandOffJob(0);  // no service 11: the other steps still run
    EXPECT_EQ(family->frameSteps, 5u);
    *GetEventFamily() = {};
    *GetCameraLevelStepper() = {};
}

}  // namespace

namespace {
// Kept outside the class because the runner creates the state from its descriptor and the test
// never holds the object.
int32_t g_stateTicks = 0;
class CountingState : public RunnerState {
public:
    bool Tick() override {
        ++g_stateTicks;
        // After ticks that return true the test still finds the runner in this state.
        return true;
    }
};
constexpr StateDescriptor kCounting = MakeStateDescriptor<CountingState>("Counting");
}  // namespace

TEST_F(WorldJobsTest, EachFrameTicksTheSchedulersStatesOnce) {
    g_stateTicks = 0;
    StateRunner runner;
    ASSERT_TRUE(StateRunner::Init(&runner, this, sizeof(CountingState), 0));
    StateRunner::SwitchTo(&runner, &kCounting);

    RunFrame();
    RunFrame();
    // One tick for each of the two frames, although nothing here hands the runner to the frame:
    // the scheduler reaches it by itself.
    EXPECT_EQ(g_stateTicks, 2);
    EXPECT_EQ(runner.GetCurrentDescriptor(), &kCounting);

    // The second RunFrame moved the clock on, so this is a frame number without a pass yet and the
    // count goes from 2 to 3.
    RunStatePass();
    RunStatePass();  // the same frame number again: no second tick
    EXPECT_EQ(g_stateTicks, 3);
    // The scheduler knows this local runner, so it is destroyed before the test returns and no
    // later frame ticks it.
    StateRunner::Destroy(&runner);
}
