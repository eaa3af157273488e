/*
 * Runs EngineInitJob, EngineLoadJob and RunInitJobs, then checks what they leave in EngineMain,
 * the service locator, the application state and a few globals. A test sets its inputs first
 * (start-up config, creation choices, engine modes, a quit request), because the jobs read them
 * from global state rather than from arguments. EngineMain keeps an ordered list of the calls
 * made, each with the heap it ran under, and the tests compare that list as well as the start
 * record. The fixture resets the shared state on both sides of a test, and tests that loop over
 * cases reset part of it again between cases. The naming callbacks and the listener broadcast are
 * called directly, without a job.
 */
#include "app/init_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_create.h"
#include "app/frame/object_filter.h"
#include "app/game_main.h"
#include "app/platform_start.h"
#include "app/startup_config.h"
#include "engine/core/assert.h"
#include "engine/core/quit.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/data/data_loader.h"
#include "engine/data/settings.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/menu/menu.h"
#include "engine/render/frame.h"
#include "engine/startup/engine_main.h"
#include "entities/appstate/app_state.h"
#include "entities/entity_type_tables.h"
#include "options/definition_readers.h"
#include "options/option_pages.h"

namespace {

class InitJobsTest : public ::testing::Test {
protected:
    // The pipeline depth starts at 0 so that the 1 read after the engine start can only come from
    // the job; TearDown puts 1 back for whatever runs next.
    void SetUp() override {
        ResetQuit();
        ServiceLocator::Reset();
        EngineMain::ResetForTests();
        ResetStartupConfig();
        ResetAppCreateChoices();
        SpawnTypeTables::Reset();
        FramePipelineDepth = 0;
    }
    // The application state lives in a raw byte block, so its destructor has to be called by hand.
    // A test that destroys it itself must set app_ to null, or it would be destroyed twice here.
    void TearDown() override {
        if (app_ != nullptr) app_->~AppState();
        SetGameBuildStageObserver(nullptr);
        SetEngineModeForTests(0, false);
        SetEngineModeForTests(1, false);
        ResetQuit();
        ServiceLocator::Reset();
        EngineMain::ResetForTests();
        ResetAppCreateChoices();
        SpawnTypeTables::Reset();
        FramePipelineDepth = 1;
    }
    // Constructs into the one block the fixture owns, so a second call in a test is valid only
    // after the earlier object has been destroyed. Tests that skip this call run the jobs with no
    // application state registered.
    AppState* RegisterAppState() {
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
        return app_;
    }
    // The result starts at 7, so a code of 0 shows that the job wrote it. The job gets the address
    // of this local as an integer, which holds only because the call waits for the job to finish
    // before the frame is left.
    static PhaseResult RunEngineInitJob() {
        PhaseResult result = {7, nullptr};
        RunJobAndWait(&EngineInitJob, reinterpret_cast<uint64_t>(&result), 1);
        return result;
    }
    ScopedAssertThrow assertThrow_;
    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    AppState* app_ = nullptr;
};

// Drops the heap ids so that the order of calls can be compared as a plain list.
std::vector<EngineStartCall> CallsOf(const std::vector<EngineStartCallRecord>& records) {
    std::vector<EngineStartCall> calls;
    for (const EngineStartCallRecord& record : records) calls.push_back(record.call);
    return calls;
}

// The identifier, title and trailing byte are set before the job and looked for in the start
// record afterwards, which shows that the job copies them from the start-up config. No application
// state is registered, so the job must also manage without one.
TEST_F(InitJobsTest, EngineInitJobHandsTheEngineItsRecord) {
    GetStartupConfig().identifier = kProgramIdentifier;
    std::strcpy(GetStartupConfig().titleText, "title");
    GetStartupConfig().trailingByte = 9;

    const PhaseResult result = RunEngineInitJob();

    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    ASSERT_TRUE(EngineMain::IsStarted());
    const EngineStartRecord record = EngineMain::StartRecord();
    EXPECT_NE(record.engineSettings, nullptr);
    EXPECT_EQ(record.optionsPage, GetOptionPageRecord());
    EXPECT_EQ(record.menuRoot, DebugMenu::Root());
    EXPECT_EQ(record.menuSecond, DebugMenu::EnginePage());
    EXPECT_EQ(record.unused0, nullptr);
    EXPECT_EQ(record.unused1, nullptr);
    // The engine's own objects, each a distinct address.
    const void* objects[] = {record.engineObject, record.engineObjectsA[0], record.engineObjectsA[1],
                             record.engineObjectsB[0], record.engineObjectsB[1]};
    // Each object is compared with those before it, so the five addresses give ten comparisons and
    // no pair is tested twice.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NE(objects[i], nullptr) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(objects[i], objects[j]) << i << " " << j;
    }
    EXPECT_EQ(record.developerRecord, &EngineSettings::DeveloperRecord());
    EXPECT_EQ(std::count(record.zeros, record.zeros + 16, 0), 16);
    EXPECT_EQ(record.startSettings, &GetEngineStartSettings());
    const std::vector<int32_t> valuesA(record.valuesA, record.valuesA + 6);
    const std::vector<int32_t> valuesB(record.valuesB, record.valuesB + 6);
    EXPECT_EQ(valuesA, (std::vector<int32_t>{99, 69, 5, 37, 68, 68}));
    EXPECT_EQ(valuesB, (std::vector<int32_t>{1, 1, 3, 1, 6, 3}));
    EXPECT_EQ(record.version, 0x5accu);
    EXPECT_EQ(record.identifier, kProgramIdentifier);
    EXPECT_EQ(record.one, 1);
    EXPECT_STREQ(record.titleText, "title");
    EXPECT_EQ(record.trailingByte, 9);
    EXPECT_EQ(record.allOnes, ~0ull);
    EXPECT_EQ(record.key, 0xb0208fad3dded926ull);
    EXPECT_EQ(record.broadcast, &BroadcastToListeners);
    EXPECT_EQ(record.definitionFieldReader, &DefinitionFieldReader);
    EXPECT_EQ(record.engineRoutine, &EngineMain::EngineStartRoutine);
    EXPECT_EQ(record.nameOfKindC, &NameOfKindC);
    EXPECT_EQ(record.nameOfKindB, &NameOfKindB);
    EXPECT_EQ(record.nameOfKindA, &NameOfKindA);
    EXPECT_EQ(record.recordOfKind, &RecordOfKind);
    ASSERT_NE(record.flagsToText, nullptr);
    // The flag word's text: bits 29 and up have none, and a short text is cut, not overrun.
    char flags[64] = "";
    record.flagsToText((1u << 0) | (1u << 28) | (1u << 29) | (1u << 31), flags, sizeof(flags));
    EXPECT_STREQ(flags, "flag0 flag28");
    char cut[8] = "";
    // 0x7 sets bits 0 to 2, whose names do not fit in 8 bytes. Seven characters and the terminator
    // do, which leaves "flag0" and its space, then the first letter of the next name.
    record.flagsToText(0x7u, cut, sizeof(cut));
    EXPECT_STREQ(cut, "flag0 f");

    // The start-up data's part of the start settings follows the defaults.
    const EngineStartSettings& settings = *record.startSettings;
    EXPECT_EQ(settings.mode, 1);
    EXPECT_EQ(settings.dataValue0, 4);
    EXPECT_EQ(settings.dataValue64, 5u);
    EXPECT_EQ(settings.dataValue1, -1);

    const EngineLimitsRecord limits = EngineMain::Limits();
    const std::vector<uint32_t> values(limits.values, limits.values + 8);
    EXPECT_EQ(values, (std::vector<uint32_t>{26000, 3000, 106, 1088, 192, 1700, 10912, 8030}));
    // SetUp left this at 0, so the job raised it.
    EXPECT_EQ(FramePipelineDepth, 1);
    EXPECT_EQ(EngineMain::FrameSettingFirst(), 2);
    EXPECT_EQ(EngineMain::FrameSettingSecond(), 2);
    EXPECT_NE(ServiceLocator::Get(kStartupDataServiceId), nullptr);
    EXPECT_TRUE(GetFrameDriverTable()->set);
    EXPECT_TRUE(SpawnTypeTables::IsBuilt());
    int32_t layout[4] = {};
    EngineMain::GetViewLayout(layout);
    EXPECT_EQ(std::vector<int32_t>(layout, layout + 4), (std::vector<int32_t>{27, 9, 27, 9}));
    EXPECT_EQ(EngineMain::RoutineSlot(), &EngineMain::EngineStartRoutine);
}

// The order of the calls is part of what is checked. The packaged-data call comes before the
// set-up group, while the unpackaged-data call comes after it, so the two cases differ in position
// as well as in name.
TEST_F(InitJobsTest, EngineInitJobMakesItsSetUpCallsUnderHeapFive) {
    using C = EngineStartCall;
    struct Case {
        const char* label;
        bool packagedData;
        std::vector<C> calls;
    };
    const std::vector<C> setUp = {
        C::kLocalRecord, C::kSetUpGroupA, C::kSetUpGroupA, C::kSetUpGroupA, C::kSetUpGroupA, C::kGlobalSetUp,
        C::kGlobalSetUp, C::kGlobalSetUp, C::kGlobalSetUp, C::kSetUpGroupB, C::kSetUpGroupB, C::kSetUpGroupB,
        C::kSetUpGroupB, C::kSetUpGroupB, C::kSetUpGroupB, C::kSetUpGroupB, C::kDisplaySetUp};
    const std::vector<C> late = {C::kAfterLanguage, C::kFirstObjectOperation, C::kRoutinePair,
                                 C::kLateGlobalSetUp, C::kLateGlobalSetUp};
    auto join = [](std::initializer_list<std::vector<C>> parts) {
        std::vector<C> all;
        for (const std::vector<C>& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Case cases[] = {
        {"loose data", false,
         join({{C::kBeforeStartRecord, C::kAfterStartRecord}, setUp, {C::kUnpackagedData}, late})},
        {"packaged data", true,
         join({{C::kBeforeStartRecord, C::kAfterStartRecord, C::kPackagedData}, setUp, late})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the calls recorded for the previous case, since the comparison below is with the
        // whole list and not just its end.
        EngineMain::ResetForTests();
        GetAppCreateChoices().packagedData = c.packagedData ? 1 : 0;
        // Captures and discards whatever the job prints, to keep it out of the test output.
        testing::internal::CaptureStdout();
        RunEngineInitJob();
        testing::internal::GetCapturedStdout();

        const std::vector<EngineStartCallRecord> records = EngineMain::CallsMade();
        EXPECT_EQ(CallsOf(records), c.calls);
        for (const EngineStartCallRecord& record : records) EXPECT_EQ(record.heapId, 5);
        EXPECT_EQ(EngineMain::PendingByte(), c.packagedData);
        EXPECT_EQ(EngineMain::Limits().packagedData, c.packagedData ? 1 : 0);
    }
}

// The counterpart of the quit test: when the start runs through, the pending mark and both build
// blocks end at 0. The text "french" gives language kind 9 and clears the default-language mark.
TEST_F(InitJobsTest, EngineInitJobMarksTheApplicationStateAndItsLanguage) {
    AppState* state = RegisterAppState();
    std::strcpy(GetAppCreateChoices().languageText, "french");
    RunEngineInitJob();

    EXPECT_EQ(state->engineStartFlags[0], 1);
    EXPECT_EQ(state->engineStartFlags[1], 1);
    EXPECT_EQ(state->engineStartWord, 1);
    EXPECT_EQ(state->engineSetUpPending, 0);
    EXPECT_EQ(state->buildBlocked[0], 0);
    EXPECT_EQ(state->buildBlocked[1], 0);
    EXPECT_EQ(state->languageVersion, 1);
    EXPECT_EQ(state->languageKind, 9);
    EXPECT_STREQ(state->selectedLanguage, "french");
    EXPECT_EQ(state->languageIsDefault, 0);
}

// The same application state goes through two starts, first with no preset named and then with
// one, so the level's move from 0 to 9 comes from the name. The name takes up the whole array and
// leaves no room for a terminator, so a reader must stop at the array's size; the exact match
// shows that it does.
TEST_F(InitJobsTest, APresetNamedAtStartTopsThePresetLevelAndIsApplied) {
    AppState* state = RegisterAppState();
    RunEngineInitJob();
    EXPECT_EQ(state->presetLevel, 0);
    EXPECT_EQ(EngineMain::AppliedPreset(), "");

    EngineMain::ResetForTests();
    std::memcpy(state->presetName, "sixteen-chars-xx", sizeof(state->presetName));  // fills it
    RunEngineInitJob();
    EXPECT_EQ(state->presetLevel, 9);
    EXPECT_EQ(EngineMain::AppliedPreset(), "sixteen-chars-xx");
}

// The language version reaches 1 here just as it does for "french", so the version alone does not
// tell whether a language was chosen. The kind and the selected text do.
TEST_F(InitJobsTest, EngineInitJobWithoutALanguageTextKeepsTheLanguage) {
    AppState* state = RegisterAppState();
    GetAppCreateChoices().languageText[0] = '\0';
    RunEngineInitJob();
    EXPECT_EQ(state->languageVersion, 1);
    EXPECT_EQ(state->languageKind, 0);
    EXPECT_STREQ(state->selectedLanguage, "");
}

// The quit is requested before the job starts. Both build blocks then stay at 1 and the spawn type
// tables are not built, where a full start clears the blocks and builds the tables.
TEST_F(InitJobsTest, QuitDuringTheEngineStartKeepsTheBuildBlocked) {
    AppState* state = RegisterAppState();
    RequestQuit();
    RunEngineInitJob();
    EXPECT_EQ(state->buildBlocked[0], 1);
    EXPECT_EQ(state->buildBlocked[1], 1);
    EXPECT_FALSE(SpawnTypeTables::IsBuilt());
}

TEST_F(InitJobsTest, QuitDuringTheEngineStartIsItsOwnCode) {
    RequestQuit();
    const PhaseResult result = RunEngineInitJob();
    EXPECT_EQ(result.code, kQuitDuringEngineStart);
    EXPECT_EQ(ServiceLocator::Get(kStartupDataServiceId), nullptr);

    PhaseResult out = {};
    // The quit request from above still stands, so the whole sequence stops at the engine start
    // and returns that job's code.
    EXPECT_EQ(RunInitJobs(&out)->code, kQuitDuringEngineStart);
    EXPECT_EQ(EngineMain::LoadStepsDone(), 0);  // nothing is built after a failed engine start
    EXPECT_FALSE(IsGameBuilding());
}

// Each case runs the whole sequence with one input changed. Fixed pacing is expected when either
// the second mode or the pacing option is on; development mode adds a call but leaves the pacing
// alone.
TEST_F(InitJobsTest, InitJobsPrepareTheBuildAndFinishLoading) {
    struct Case {
        const char* label;
        bool developmentMode;
        bool secondMode;
        int32_t pacingOption;
        bool fixedPacing;
    };
    const Case cases[] = {
        {"plain", false, false, 0, false},
        {"development mode", true, false, 0, false},
        {"second mode", false, true, 0, true},
        {"pacing option", false, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ServiceLocator::Reset();
        EngineMain::ResetForTests();
        AppState* state = RegisterAppState();
        state->optionWords[16] = c.pacingOption;
        // This local is registered by address, so the locator must be reset before the next case
        // makes its own; the reset at the top of the loop does that, and TearDown does it after
        // the last case.
        EngineStartableService service5 = {};
        ServiceLocator::Register(5, &service5, sizeof(service5));
        SetEngineModeForTests(0, c.developmentMode);
        SetEngineModeForTests(1, c.secondMode);
        // The build itself is another test's: it stops at its first quit check.
        SetGameBuildStageObserver([](int32_t stage) {
            // The observer is a plain function without captures, so it acts through the global
            // quit request. The engine start is already over at this stage, so the request ends
            // the build and not the start.
            if (stage == 1) RequestQuit();
        });

        PhaseResult out = {};
        RunInitJobs(&out);
        ReleaseGameBuild();
        // Without this the observer's quit request would still stand in the next case, whose
        // engine start would then fail with kQuitDuringEngineStart.
        ResetQuit();
        state->~AppState();
        app_ = nullptr;

        EXPECT_TRUE(service5.started);
        EXPECT_EQ(EngineMain::LoadStepsDone(), 5);
        EXPECT_TRUE(EngineMain::IsLoadingEnded());
        EXPECT_FALSE(IsGameBuilding());
        // This holds even though the build was cut short by the quit and has been released.
        EXPECT_TRUE(IsGameBuilt());
        EXPECT_EQ(GetStartupConfig().objectFilterCallback, &ObjectFilterCallback);
        EngineRenderContext* context = EngineMain::RenderContext();
        for (RenderContextUser user : {RenderContextUser::kFilterObject, RenderContextUser::kSecondCall,
                                       RenderContextUser::kSingleton})
            EXPECT_EQ(EngineMain::HandedRenderContext(user), context);
        // One context goes to three users, so the count is three and all of them hold the same
        // pointer.
        EXPECT_EQ(context->timesHanded, 3);

        const std::vector<EngineStartCallRecord> calls = EngineMain::CallsMade();
        auto developer = std::find_if(calls.begin(), calls.end(), [](const EngineStartCallRecord& r) {
            return r.call == EngineStartCall::kDeveloperRecord;
        });
        // An assert rather than an expectation, because the heap check below dereferences the
        // iterator and must not do so at the end of the list.
        ASSERT_EQ(developer != calls.end(), c.developmentMode);
        if (c.developmentMode) {
            EXPECT_EQ(developer->heapId, 11);
        }
        const std::vector<EngineStartCall> tail = {EngineStartCall::kBeforeBuild,
                                                   EngineStartCall::kGlobalObjectBeforeBuild,
                                                   EngineStartCall::kBeforeRenderContext};
        // Has to come before the next line, which steps back three records from the end.
        ASSERT_GE(calls.size(), tail.size());
        EXPECT_EQ(CallsOf({calls.end() - 3, calls.end()}), tail);

        // With the pacing option at 1 the values are fixed 1, variable 0, scale 1, limit 1000 and
        // rate 60. The plain case gives fixed 0, variable 1 and zeros for the rest.
        const EnginePacing& pacing = EngineMain::Pacing();
        EXPECT_EQ(pacing.fixedPacing, c.fixedPacing ? 1 : 0);
        EXPECT_EQ(pacing.variablePacing, c.fixedPacing ? 0 : 1);
        EXPECT_FLOAT_EQ(pacing.pacingScale, c.fixedPacing ? 1.0f : 0.0f);
        EXPECT_EQ(pacing.pacingLimit, c.fixedPacing ? 1000 : 0);
        EXPECT_EQ(pacing.pacingRate, c.fixedPacing ? 60 : 0);
    }
}

// The load job runs alone here, with no engine start before it. The starting code of 3 shows that
// the job writes its result.
TEST_F(InitJobsTest, EngineLoadJobMakesTheFiveLoadingCalls) {
    PhaseResult result = {3, nullptr};
    RunJobAndWait(&EngineLoadJob, reinterpret_cast<uint64_t>(&result), 1);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(EngineMain::LoadStepsDone(), 5);
}

// Inside its range a callback must give each value a text of its own that also differs from the
// fallback. For NameOfKindB the range is 0 to 3, so -1 and 4 must both give the fallback.
TEST_F(InitJobsTest, NamingCallbacksAnswerEveryValue) {
    struct Case {
        const char* (*name)(int32_t);
        int32_t first;
        int32_t last;
    };
    const Case cases[] = {{&NameOfKindA, 0, 26}, {&NameOfKindB, 0, 3}, {&NameOfKindC, -1, 83}};
    for (const Case& c : cases) {
        // Copied into a string so that the comparisons are of text and not of pointers.
        const std::string fallback = c.name(c.last + 1);
        EXPECT_EQ(fallback, c.name(c.first - 1));
        std::vector<std::string> seen;
        for (int32_t value = c.first; value <= c.last; ++value) {
            std::string text = c.name(value);
            EXPECT_NE(text, fallback) << value;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << value;
            seen.push_back(text);
        }
    }
    EXPECT_STREQ(NameOfKindB(9), NameOfKindC(90));  // the common default
    // Records are compared by address: 0 and 8 have different ones, while 9 and -1 share one.
    EXPECT_NE(RecordOfKind(0), RecordOfKind(8));
    EXPECT_EQ(RecordOfKind(9), RecordOfKind(-1));
}

TEST_F(InitJobsTest, BroadcastReachesListenersInOrder) {
    // Static because the listeners are plain function pointers and their lambdas can capture
    // nothing; it is cleared so that a repeated run in the same process starts empty.
    static std::vector<std::pair<int32_t, int32_t>> calls;
    calls.clear();
    EngineListener first = {[](int32_t value, EngineListener*) { calls.push_back({1, value}); }, nullptr};
    EngineListener second = {[](int32_t value, EngineListener*) { calls.push_back({2, value}); }, nullptr};
    AddEngineListener(&first);
    AddEngineListener(&second);
    BroadcastToListeners(42);
    // The listeners are locals registered by address, so both must be removed before the test
    // returns. With the first gone, 7 reaches only the second; with both gone, 0 reaches neither,
    // which leaves three entries.
    RemoveEngineListener(&first);
    BroadcastToListeners(7);
    RemoveEngineListener(&second);
    BroadcastToListeners(0);
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 42}, {2, 42}, {2, 7}}));
}

}  // namespace
