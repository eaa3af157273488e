#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame/frame_trace.h"
#include "app/frame/phase_counters.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/tests/frame_world.h"
#include "app/frame/world_jobs.h"
#include "app/render/query_batch.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/keyed_values.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/memory.h"
#include "engine/render/frame.h"
#include "engine/render/frame_objects.h"
#include "engine/render/view.h"
#include "engine/spatial/simulation.h"
#include "engine/spatial/stage_world_service.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/sorted_key_vector.h"
#include "gameplay/timed_requests.h"
#include "navigation/perception/dampening_volume_list.h"

namespace {

using Steps = std::vector<std::string>;

class FramePhasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineFrameObjectsForTests();
        ResetSimulationForTests();
        ResetFramePhases();
        KeyedValueTables::Reset();
        SetViewPlayerRecord(0, &player_);
    }

    void TearDown() override {
        DrainFrameLoopCounters();
        ResetFramePhases();
        KeyedValueTables::Reset();
        ResetEngineFrameObjectsForTests();
        ResetSimulationForTests();
        EngineModeFlag = 0;
    }

    // Runs phase 1, 2, 3 or 4 as the frame job does.
    static void RunPhase(int32_t phase) {
        JobEntry entries[] = {nullptr, &FramePhase1Job, &FramePhase2Job, &FramePhase3Job, &FramePhase4Job};
        RunJobAndWait(entries[phase], 0, kPhaseJobFlags);
    }

    // The steps each of phases 1 to 4 reported, one list per phase.
    std::vector<Steps> RecordPhases() {
        std::vector<Steps> phases;
        ScopedFrameStepRecorder recorder;
        for (int32_t phase : {1, 2, 3, 4}) {
            recorder.Clear();
            RunPhase(phase);
            phases.push_back(recorder.Steps());
        }
        return phases;
    }

    static bool Has(const Steps& steps, const std::string& step) {
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }

    ScopedAssertThrow assertThrow_;
    FrameWorld world_{2};
    ViewPlayerRecord player_ = {};
};

// One stepping frame with one view that has a player, every switch clear: the steps and the
// job starts and waits of each phase, in order. A step marked "(placeholder)" only holds the
// place of work that is the engine's or not built yet; the tests of each call into the world
// see that work by its effect.
TEST_F(FramePhasesTest, PhasesReportTheirStepsAndJobsInOrder) {
    const std::vector<Steps> phases = RecordPhases();
    const Steps phase1 = {"1.slotValues",
                          "1.clockStep (placeholder)",
                          "1.engineStep (placeholder)",
                          "1.service22Step (placeholder)",
                          "start WorldUpdateCounter",
                          "1.engineObjectStep (placeholder)",
                          "start EarlyEngineCounter",
                          "1.engineObjectStep (placeholder)",
                          "1.timedEffects",
                          "start phase1Job",
                          "1.engineModeValue",
                          "1.engineStep (placeholder)",
                          "1.registeredRunners",
                          "1.service19Step (placeholder)",
                          "1.optionStep",
                          "1.queuedDestroys",
                          "1.everyThirdFrame",
                          "1.engineObjectSteps (placeholder)",
                          "1.service31Step",
                          "1.engineObjectSteps (placeholder)",
                          "1.pairedValues",
                          "1.perPlayer",
                          "1.perView (placeholder)",
                          "1.engineSteps (placeholder)",
                          "1.followerLists",
                          "1.engineSteps (placeholder)",
                          "1.service18Step (placeholder)",
                          "1.engineStep (placeholder)",
                          "1.viewArray (placeholder)",
                          "1.queryBatch",
                          "1.engineSteps (placeholder)",
                          "wait phase1Job",
                          "1.clockLateStep (placeholder)",
                          "1.renderLate (placeholder)",
                          "1.perFrameRecord",
                          "1.engineStep (placeholder)",
                          "1.end"};
    const Steps phase2 = {"2.service19Step (placeholder)",
                          "start playerJob",
                          "2.stage0",
                          "start StageThreeCounter",
                          "2.stage1",
                          "2.stage2",
                          "wait EarlyEngineCounter",
                          "2.engineSteps (placeholder)",
                          "2.stage3",
                          "start StageFiveCounter",
                          "wait playerJob",
                          "2.stage4",
                          "wait WorldUpdateCounter",
                          "2.playerCallbacks (placeholder)",
                          "2.stage5",
                          "2.stage5.work (placeholder)",
                          "2.gatedStageStep (placeholder)",
                          "2.stage5.engineObjectStep (placeholder)",
                          "2.stateStream",
                          "2.stage5.tail (placeholder)",
                          "2.stage5.concealment",
                          "2.stage5.viewSteps (placeholder)",
                          "2.targetRequests",
                          "2.classWalk",
                          "2.engineObjectSteps (placeholder)",
                          "2.phase2Jobs",
                          "2.engineWork",
                          "2.engineObjectStep (placeholder)",
                          "start PostStageCounter",
                          "start StageJoinCounter",
                          "2.countersStep (placeholder)",
                          "2.gatedStageStep (placeholder)",
                          "2.stage6",
                          "2.service19Step (placeholder)",
                          "2.stage7",
                          "2.service11Step",
                          "2.engineStep (placeholder)",
                          "2.stage8",
                          "2.engineStep (placeholder)"};
    const Steps phase3 = {"3.engineSteps (placeholder)",
                          "3.engineObjectStep (placeholder)",
                          "3.playerEarly",
                          "start Phase3CounterA",
                          "start CharacterPassCounter",
                          "start Phase3CounterB",
                          "3.service2Step",
                          "3.renderObjectStep",
                          "3.objectStep",
                          "3.engineSteps (placeholder)",
                          "3.engineObjectSteps (placeholder)",
                          "3.localPlayerPosition (placeholder)",
                          "3.playerStep (placeholder)",
                          "3.engineStep (placeholder)",
                          "3.viewTableStep (placeholder)",
                          "3.viewStep (placeholder)",
                          "3.entityTick",
                          "3.playerStep (placeholder)",
                          "3.engineStep (placeholder)",
                          "3.service11Step",
                          "run PresetHandOffJob",
                          "3.statusReport",
                          "3.viewBytes",
                          "3.controllerLevel (placeholder)",
                          "3.playerValue (placeholder)",
                          "3.service2Step",
                          "3.views.first",
                          "3.graphCache",
                          "3.dampeningVolumes",
                          "3.eventService",
                          "3.cameraReference (placeholder)",
                          "3.service19Step (placeholder)"};
    const Steps phase4 = {"start Phase4EarlyCounter",
                          "start phase4JobA",
                          "start phase4JobB",
                          "wait phase4JobA",
                          "wait phase4JobB",
                          "wait EntityFollowUpCounter",
                          "4.queryBatch",
                          "4.engineStep (placeholder)",
                          "4.gameOptions",
                          "4.unlockState",
                          "start LateWorkCounter",
                          "4.playerStep",
                          "4.viewDistances (placeholder)",
                          "4.timedStep (placeholder)",
                          "4.engineSteps",
                          "4.engineSteps (placeholder)",
                          "4.engineArray (placeholder)",
                          "4.engineSteps (placeholder)",
                          "4.timedRequests",
                          "4.engineSteps (placeholder)",
                          "4.end",
                          "4.eventService"};
    EXPECT_EQ(phases[0], phase1);
    EXPECT_EQ(phases[1], phase2);
    EXPECT_EQ(phases[2], phase3);
    EXPECT_EQ(phases[3], phase4);
}

// Phase 3 publishes the dampening volumes added during the frame, so they count for the next one.
TEST_F(FramePhasesTest, PhaseThreePublishesTheFramesDampeningVolumes) {
    DampeningVolumeList* list = GetDampeningVolumeList();
    DampeningVolumeList::Construct(list);
    DampeningVolume volume;
    DampeningVolume::MakeSphere(&volume, 0, {0, 0, 0, 1}, 1.0f, 2.0f);
    DampeningVolumeList::Add(list, volume);

    RunPhase(3);
    EXPECT_EQ(list->pendingCount, 0u);
    EXPECT_EQ(list->publishedCount, 1u);
    DampeningVolumeList::Construct(list);
}

// Counters started in one phase stay held until the phase that waits for them, whether the
// game steps or is paused; a paused frame starts neither the per-view early job nor the late work.
TEST_F(FramePhasesTest, CountersAreHeldUntilTheirWaitingPhase) {
    struct Counter {
        const char* name;
        JobCounter** counter;
        int32_t startedIn;
        int32_t waitedIn;  // 5 and 7 lie beyond phase 4
        bool onlyWhileStepping;
    };
    const Counter counters[] = {
        {"EarlyEngineCounter", &EarlyEngineCounter, 1, 2, false},
        {"EngineStageCounter", &EngineStageCounter, 2, 7, false},
        {"Phase3CounterA", &Phase3CounterA, 3, 7, false},
        {"Phase3CounterB", &Phase3CounterB, 3, 7, false},
        {"EntityFollowUpCounter", &EntityFollowUpCounter, 3, 4, false},
        {"Phase4EarlyCounter", &Phase4EarlyCounter, 4, 5, true},
        {"LateWorkCounter", &LateWorkCounter, 4, 7, true},
    };
    for (float step : {1.0f / 60.0f, 0.0f}) {
        world_.clock()->frameStepSeconds = step;
        const int32_t timedSteps =
            GetTimedRequests()->buffers[0].stepCount + GetTimedRequests()->buffers[1].stepCount;
        for (int32_t phase : {1, 2, 3, 4}) {
            RunPhase(phase);
            for (const Counter& c : counters) {
                const bool started = step != 0.0f || !c.onlyWhileStepping;
                const bool held = started && phase >= c.startedIn && phase < c.waitedIn;
                EXPECT_EQ(*c.counter != nullptr, held)
                    << c.name << " after phase " << phase << " step " << step;
            }
        }
        const int32_t timedStepsAfter =
            GetTimedRequests()->buffers[0].stepCount + GetTimedRequests()->buffers[1].stepCount;
        EXPECT_EQ(timedStepsAfter - timedSteps, step != 0.0f ? 1 : 0);
        DrainFrameLoopCounters();
    }
}

// Moving the entity tick into phase 2 takes the tick and the character pass out of phase 3;
// the character pass starts once a frame, from phase 2 only when its own switch says so.
TEST_F(FramePhasesTest, SwitchesMoveTheTickAndTheCharacterPassBetweenPhases) {
    struct Case {
        uint8_t tickInPhase2;
        uint8_t passInPhase2;
        int32_t passPhase;  // the phase whose steps start the pass
    };
    const Case cases[] = {{0, 0, 3}, {1, 1, 2}, {0, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tickInPhase2) << int(c.passInPhase2));
        world_.app()->tickEntitiesInPhase2 = c.tickInPhase2;
        world_.app()->characterPassInPhase2 = c.passInPhase2;
        const std::vector<Steps> phases = RecordPhases();
        EXPECT_EQ(Has(phases[1], "start EntityTickCounter"), c.tickInPhase2 != 0);
        EXPECT_EQ(Has(phases[1], "wait EntityTickCounter"), c.tickInPhase2 != 0);
        EXPECT_EQ(Has(phases[2], "3.entityTick"), c.tickInPhase2 == 0);
        for (int32_t phase : {2, 3}) {
            EXPECT_EQ(Has(phases[phase - 1], "start CharacterPassCounter"), phase == c.passPhase) << phase;
        }
        DrainFrameLoopCounters();
    }
}

// Phase 1 writes the engine mode flag into the engine's keyed table, but only into a table
// that exists: it never makes one.
TEST_F(FramePhasesTest, EngineModeGoesIntoTheKeyedTableOnlyWhenTheTableExists) {
    RunPhase(1);
    EXPECT_EQ(KeyedValueTables::Find(kEngineModeTableKey), nullptr);
    DrainFrameLoopCounters();

    SortedKeyVector vector = {};
    ASSERT_NE(KeyedValueTables::Create(kEngineModeTableKey, &vector), nullptr);
    for (uint8_t flag : {1, 0}) {
        EngineModeFlag = flag;
        RunPhase(1);
        DrainFrameLoopCounters();
        ASSERT_EQ(vector.count, 1u);
        SortedKeyRecord* record = nullptr;
        SortedKeyVector::Find(&vector, &record, &kEngineModeValueKey);
        ASSERT_NE(record, vector.items + vector.count);
        EXPECT_EQ(record->value.tag, ValueTag::Bool);
        EXPECT_EQ(record->value.GetBool(), flag != 0);
    }
    SortedKeyVector::Free(&vector);
}

TEST_F(FramePhasesTest, EveryThirdFrameRunsTheSpreadUpdateWithTheFrameOverThree) {
    std::vector<uint64_t> arguments;
    for (uint64_t frame = 0; frame < 8; ++frame) {
        world_.clock()->frameCounter = frame;
        const int32_t before = GetEngineFrameObjects()->spreadCalls;
        RunPhase(1);
        DrainFrameLoopCounters();
        if (GetEngineFrameObjects()->spreadCalls != before)
            arguments.push_back(GetEngineFrameObjects()->lastSpreadArgument);
    }
    EXPECT_EQ(arguments, (std::vector<uint64_t>{0, 1, 2}));
}

// The stage window is open from stage 3's runner to stage 5's: the per-stage engine step is
// skipped in stages 3 and 4 only.
TEST_F(FramePhasesTest, TheStageWindowSkipsThePerStageStepInStagesThreeAndFour) {
    RunPhase(1);
    RunPhase(2);
    EXPECT_EQ(GetEngineFrameObjects()->stageWindowSteps, 7);
    EXPECT_EQ(GetSimulation()->inStageWindow, 0);
    EXPECT_EQ(GetSimulationWorld()->stageCursor, -1);
}

// Records reserved between phases 1 and 4 of one frame are read in the next frame; a full
// batch refuses more in its frame, and the next frame takes reservations again.
TEST_F(FramePhasesTest, QueryRecordsOfOneFrameAreReadInTheNext) {
    QueryBatch* batch = GetQueryBatch();
    QueryBatch::Init(batch);
    auto endFrame = [this] {
        DrainFrameLoopCounters();
        EngineFrameEndStep();
        world_.clock()->steppedFrameCounter++;
        world_.clock()->frameCounter++;
    };
    RunPhase(1);
    int32_t first = -2;
    auto* records = reinterpret_cast<SegmentQueryRecord*>(QueryBatch::Reserve(batch, 2, &first));
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(first, 0);
    records[0] = {{0, 0, 0}, {3, 4, 0}, 0, 11, 0};
    records[1] = {{0, 0, 0}, {0, 2, 0}, 0, 12, 0};
    int32_t rest = -2;
    EXPECT_NE(QueryBatch::Reserve(batch, QueryBatch::kCapacity - 2, &rest), nullptr);
    int32_t refused = -2;
    EXPECT_EQ(QueryBatch::Reserve(batch, 1, &refused), nullptr);
    EXPECT_EQ(refused, -1);
    RunPhase(2);
    RunPhase(3);
    RunPhase(4);
    EXPECT_EQ(QueryBatch::GetResult(batch, 0), nullptr);  // not within the frame
    endFrame();

    RunPhase(1);
    SegmentQueryResult result = {};
    ASSERT_NE(QueryBatch::GetResult(batch, 1), nullptr);
    std::memcpy(&result, QueryBatch::GetResult(batch, 0), sizeof(result));
    EXPECT_EQ(result.tag, 11u);
    EXPECT_FLOAT_EQ(result.length, 5.0f);
    std::memcpy(&result, QueryBatch::GetResult(batch, 1), sizeof(result));
    EXPECT_EQ(result.tag, 12u);
    EXPECT_NE(QueryBatch::Reserve(batch, 1, &first), nullptr);
    EXPECT_EQ(first, 0);
    RunPhase(2);
    RunPhase(3);
    RunPhase(4);
    DrainFrameLoopCounters();
    QueryBatch::Release(batch);
}

// A stage whose sub-worlds worked on items ends with a positive value: stages 3, 4 and 5 then
// make the stage-end call with 0, 1 and 2, and stage 2 its own end step. Idle stages make none.
TEST_F(FramePhasesTest, StagesWithWorkMakeTheirOwnStageEndCall) {
    struct Case {
        int32_t busyStage;  // -1: none
        std::vector<int32_t> endCalls;
        bool stageTwoEnd;
    };
    const std::vector<Case> cases = {
        {-1, {0, 0, 0}, false}, {2, {0, 0, 0}, true},  {3, {1, 0, 0}, false},
        {4, {0, 1, 0}, false},  {5, {0, 0, 1}, false}, {6, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busyStage);
        alignas(64) static unsigned char buffer[32768];
        LinearHeap heap;
        heap.Init(buffer, sizeof(buffer));
        HeapRegistry::Register(&kStageHeapId, &heap);
        ResetEngineFrameObjectsForTests();
        ResetSimulationForTests();
        int item = 0;
        StageNode node = {nullptr, &item};
        if (c.busyStage >= 0) {
            GetSimulationWorld()->stageLists[c.busyStage] = &node;
            GetSimulationWorld()->stageEntityCount = 1;
        }
        ScopedFrameStepRecorder recorder;
        RunPhase(1);
        RunPhase(2);
        const int32_t* calls = GetEngineFrameObjects()->stageEndCalls;
        EXPECT_EQ(std::vector<int32_t>(calls, calls + 3), c.endCalls);
        EXPECT_EQ(Has(recorder.Steps(), "2.stage2.end (placeholder)"), c.stageTwoEnd);
        DrainFrameLoopCounters();
        ResetSimulationForTests();
        ReleaseFramePhaseObject();
        HeapRegistry::Register(&kStageHeapId, nullptr);
    }
}

// The per-view early job steps the player sub-objects of views 0 and 1, and the cameras of the
// main list; in the engine mode only those whose value is the main camera value.
TEST_F(FramePhasesTest, PerViewEarlyJobStepsMainListCameras) {
    struct Case {
        uint8_t inMainList;
        uint8_t engineMode;
        float value;
        int32_t cameraSteps;
    };
    const Case cases[] = {
        {1, 0, 0.0f, 1}, {0, 0, kMainCameraValue, 0}, {1, 1, 0.0f, 0}, {1, 1, kMainCameraValue, 1}};
    for (const Case& c : cases) {
        EngineCameraObject camera = {c.inMainList, c.value};
        SetViewCamera(0, &camera);
        EngineModeFlag = c.engineMode;
        const int32_t before = GetEngineFrameObjects()->cameraSteps[0];
        const int32_t subObjectSteps = player_.subObjectSteps;
        PerViewEarlyJob(0);
        EXPECT_EQ(GetEngineFrameObjects()->cameraSteps[0] - before, c.cameraSteps);
        EXPECT_EQ(player_.subObjectSteps - subObjectSteps, 1);
        SetViewCamera(0, nullptr);
    }
}

// With the developer flag set, phase 4 logs a header, one line per pool with its count of
// occupied slots out of 128, and a closing line.
TEST_F(FramePhasesTest, PoolStatisticsLogTheOccupancyOfBothPools) {
    FramePhaseGlobals& globals = GetFramePhaseGlobals();
    globals.poolStatisticsFlag = 1;
    globals.statisticsPools[0][0] = 0xff;
    globals.statisticsPools[0][1] = 1ull << 63;
    globals.statisticsPools[1][1] = ~uint64_t{0};
    ScopedLogCapture log;
    RunPhase(4);
    int32_t lines = 0;
    for (const LogLine& line : log.Lines())
        lines += line.level == 2 && line.text.find("pool") != std::string::npos;
    EXPECT_EQ(lines, 4);
    EXPECT_TRUE(log.Contains("9 of 128"));
    EXPECT_TRUE(log.Contains("64 of 128"));
    EXPECT_TRUE(log.Contains("50.0%"));
}

// While the current view asks for it, phase 1 gives back every object of the simulation's set
// difference; otherwise it releases nothing.
TEST_F(FramePhasesTest, ReleaseWalkGivesBackTheSetDifferenceWhenTheViewAsksForIt) {
    int objects[3];
    for (uint32_t member : {0u, 1u, 2u}) SetSimulationObject(member, &objects[member]);
    GetSimulation()->objectSets[1][0] = 0b111;
    GetSimulation()->objectSets[0][0] = 0b010;
    ViewRecord* view = GetViewRecord(0);
    for (uint8_t split : {0, 1}) {
        view->split = split;
        const int32_t released = SimulationObjectsReleased();
        RunPhase(1);
        DrainFrameLoopCounters();
        EXPECT_EQ(SimulationObjectsReleased() - released, split != 0 ? 2 : 0);
    }
    view->split = 0;
}

class MessageLog : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override { ids.push_back(message->id); }
    std::vector<uint64_t> ids;
};

MessageLog* g_messageTarget = nullptr;
WorldEntity* ResolveMessageTarget(uint64_t key) {
    return key == 7 ? g_messageTarget : nullptr;
}

// Phase 3 messages each keyed entity that is live while the gate is set; the message says
// whether the second view's state has a low byte.
TEST_F(FramePhasesTest, ViewMessageFollowsTheSecondViewsLowByte) {
    MessageLog target;
    g_messageTarget = &target;
    auto* service19 = ServiceLocator::GetAs<StageWorldService>(kStageWorldServiceId);
    ASSERT_NE(service19, nullptr);
    service19->record.resolve = &ResolveMessageTarget;
    world_.app()->viewCount = 2;
    FramePhaseGlobals& globals = GetFramePhaseGlobals();
    globals.messageEntityKeys[0] = 7;
    globals.messageEntityKeys[1] = 8;  // resolves to nothing: skipped
    struct Case {
        uint8_t gate;
        uint16_t secondViewState;
        std::vector<uint64_t> sent;
    };
    const Case cases[] = {
        {1, 0x0005, {kViewByteSetMessage}}, {1, 0x0500, {kViewByteClearMessage}}, {0, 0x0005, {}}};
    for (const Case& c : cases) {
        target.ids.clear();
        globals.namedMessageGate = c.gate;
        GetViewRecord(1)->state = c.secondViewState;
        RunPhase(3);
        EXPECT_EQ(target.ids, c.sent) << c.secondViewState;
        DrainFrameLoopCounters();
    }
    GetViewRecord(1)->state = 0;
    service19->record.resolve = nullptr;
    g_messageTarget = nullptr;
}

class CountingController : public EntityController {
public:
    void PhaseStep() override { ++steps; }
    int32_t steps = 0;
};

// Phase 2 steps every character's controller through the world, and the player's once more.
TEST_F(FramePhasesTest, PhaseTwoStepsThePlayerControllerOnceMoreThanOthers) {
    CountingController player;
    CountingController other;
    world_.characters()[0]->controller = &player;
    world_.characters()[1]->controller = &other;
    SetPlayerCharacter(world_.characters()[0].get());
    RunPhase(1);
    RunPhase(2);
    EXPECT_EQ(player.steps, other.steps + 1);
    DrainFrameLoopCounters();  // phase 2's loose jobs read the player
    SetPlayerCharacter(nullptr);
    RunPhase(3);
    RunPhase(4);
    DrainFrameLoopCounters();
    RunPhase(1);
    RunPhase(2);
    EXPECT_EQ(player.steps, other.steps + 1);  // no player: no extra step
    DrainFrameLoopCounters();
    world_.characters()[0]->controller = nullptr;
    world_.characters()[1]->controller = nullptr;
}

// Which view record the renderer gets in each slot, by the engine's mode: plain views, a
// split pair made from the first view, or the first view with the second or the first again.
TEST_F(FramePhasesTest, RenderViewChoiceHandsTheRendererItsTwoSlots) {
    struct Case {
        int32_t modeValue;
        uint8_t split;
        uint8_t secondTest;
        uint8_t firstOnlyMain;
        int32_t slot1ViewIndex;  // -1: slot 1 not set
        int32_t calls;
    };
    const Case cases[] = {
        {5, 1, 1, 0, 11, 2},  // below 6: both plain views, the split test unread
        {6, 0, 1, 0, 11, 2},  // the second view in slot 1
        {6, 0, 0, 0, 10, 2},  // the first view in both slots
        {6, 0, 0, 1, -1, 1},  // the first view in slot 0 only
        {6, 1, 0, 0, 10, 2},  // split: both halves from the first view
    };
    for (const Case& c : cases) {
        RendererViews::ResetForTests();
        GetViewRecord(0)->viewIndex = 10;
        GetViewRecord(1)->viewIndex = 11;
        EngineModeState* mode = GetEngineModeState();
        *mode = {c.modeValue, 0, c.split, c.secondTest, c.firstOnlyMain};
        RunPhase(3);
        DrainFrameLoopCounters();  // phase 3's counters are phases 4 and 7's to collect
        SCOPED_TRACE(testing::Message() << "mode " << c.modeValue << " split " << int(c.split) << " second "
                                        << int(c.secondTest) << " firstOnly " << int(c.firstOnlyMain));
        EXPECT_EQ(RendererViews::SetCalls(), c.calls);
        ASSERT_NE(RendererViews::Get(0), nullptr);
        EXPECT_EQ(RendererViews::Get(0)->viewIndex, 10);
        const ViewRecord* slot1 = RendererViews::Get(1);
        if (c.slot1ViewIndex < 0) {
            EXPECT_EQ(slot1, nullptr);
            continue;
        }
        ASSERT_NE(slot1, nullptr);
        EXPECT_EQ(slot1->viewIndex, c.slot1ViewIndex);
        if (c.modeValue >= 6 && c.split != 0) {
            EXPECT_EQ(GetViewRecord(1)->viewIndex, 10);  // the first record was copied into the second
            EXPECT_EQ(RendererViews::Get(0)->primary, 1);
            EXPECT_EQ(RendererViews::Get(0)->mirrored, 1);
            EXPECT_EQ(slot1->primary, 1);
            EXPECT_EQ(slot1->mirrored, 0);
        }
    }
    RendererViews::ResetForTests();
    *GetViewRecord(0) = {};
    *GetViewRecord(1) = {};
}

}  // namespace
