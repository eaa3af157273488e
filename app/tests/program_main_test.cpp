#include "app/program_main.h"
#include "app/game_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app_create.h"
#include "app/app_main.h"
#include "app/init_jobs.h"
#include "app/loading_screen.h"
#include "app/main_loop.h"
#include "app/memory/heap_startup.h"
#include "app/os_version_check.h"
#include "app/platform/platform_texts.h"
#include "app/startup_config.h"
#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "behaviour/behaviour_module0.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character_type_ref.h"
#include "character/variants/character_variant_finals_ca.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/movement_states.h"
#include "engine/actors/family_a_slot_table.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/named_callback.h"
#include "engine/core/quit.h"
#include "engine/core/services.h"
#include "engine/data/settings.h"
#include "engine/jobs/jobs.h"
#include "engine/jobs/threads.h"
#include "engine/memory/memory.h"
#include "engine/memory/zone_scope.h"
#include "engine/platform/input_system.h"
#include "engine/platform/os.h"
#include "engine/platform/store.h"
#include "engine/platform/window.h"
#include "engine/points/point_table.h"
#include "engine/render/display.h"
#include "engine/render/frame.h"
#include "engine/render/gpu.h"
#include "engine/render/view.h"
#include "engine/startup/engine_main.h"
#include "engine/world/world_build.h"
#include "engine/world/world_groups.h"
#include "entities/appstate/app_state.h"
#include "events/definition_scopes.h"
#include "events/event_service.h"
#include "events/keyed_registries.h"
#include "events/service_entity.h"
#include "families/entity/family_a_registry.h"
#include "knowledge/character_knowledge.h"
#include "navigation/sight/sight_profile.h"
#include "options/frame_state.h"
#include "targeting/pointquery/dynamic_point_pool.h"
#include "world/tracker/character_tracker.h"
#include "world/world_entity_manager.h"
#include "world/world_update.h"

#include "app/world_from_data.h"
#include "camera/follow/follow_camera_settings.h"
#include "character/class/cue_binding.h"
#include "character/class/item_records.h"
#include "character/core/look_ahead_validator.h"
#include "components/table_parts.h"
#include "engine/actors/position_sink.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/world.h"
#include "navigation/inventory.h"
#include "platform/loading/screen_fade_companion.h"
#include "targeting/look/look_controllers.h"
#include "targeting/look/slot_controller.h"
#include "tasks/controller_slots.h"

namespace {

// The module kinds the start-up data's second character type lists beside the default module.
constexpr uint32_t kGuardSlots[] = {14, 20, 31, 33, 34, 37, 45, 50, 52, 53, 60};
// The aim type's kinds beside the default module.
constexpr uint32_t kAimSlots[] = {61, 26, 22, 59, 56};
// The seek type's kinds beside the default module.
constexpr uint32_t kSeekSlots[] = {13, 16, 36, 38, 39, 41, 42, 54, 57};
// The first type's point and area kinds beside the default module.
constexpr uint32_t kWatchSlots[] = {15, 17, 18, 19, 23, 24, 27, 28, 29, 46, 30, 51, 58};

class ProgramMainTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramForTests(); }

    void TearDown() override { EndProgramRunForTests(); }

    static int32_t Run(std::vector<std::string> arguments) { return RunProgram(std::move(arguments)); }

    static std::vector<std::string> Phases(const ScopedLogCapture& capture) {
        std::vector<std::string> phases;
        const std::string prefix = "start-up: ";
        for (const LogLine& line : capture.Lines()) {
            if (line.channel == 1 && line.text.rfind(prefix, 0) == 0)
                phases.push_back(line.text.substr(prefix.size()));
        }
        return phases;
    }

    static bool ConsoleHas(const ScopedLogCapture& capture, const std::string& text) {
        auto lines = capture.Lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const LogLine& line) { return line.channel == -2 && line.text == text; });
    }

    ScopedAssertThrow assertThrow_;
};

TEST(ProgramRegistrations, TheProgramFilesItsScreenFadeCompanionAtStart) {
    ASSERT_NE(GetProgramScreenFadeCompanion(), nullptr);
    EXPECT_EQ(GetScreenFadeCompanion(), GetProgramScreenFadeCompanion());
}

TEST_F(ProgramMainTest, BoundedRunGoesThroughEveryPhaseAndEndsWithZero) {
    ScopedLogCapture capture;
    EXPECT_EQ(Run({"game", "-engineframes=3"}), 0);

    const std::vector<std::string> expected = {"PreParseCommandLine",
                                               "AppMain",
                                               "AppCreate",
                                               "SetUpEngineParameters",
                                               "SetUpSecondPlatform",
                                               "WindowThread",
                                               "EngineInitialise",
                                               "AppInit",
                                               "AppRun",
                                               "AppStop"};
    EXPECT_EQ(Phases(capture), expected);
    EXPECT_TRUE(ConsoleHas(capture, "game headless (debug)") ||
                ConsoleHas(capture, "game headless (release)"));
    EXPECT_EQ(OsGetRequestedExecutionState(), kExecutionKeepAwake);
    EXPECT_EQ(GetFrameNumber(), 3);
    ASSERT_NE(GetFrameState(), nullptr);
    EXPECT_EQ(GetFrameState()->frameCounter, 3u);
    EXPECT_EQ(GetStartupConfig().identifier, kProgramIdentifier);
    EXPECT_EQ(GetStartupConfig().loadingStarted, 1);
    EXPECT_EQ(GetStartupConfig().loadingDone, 1);
    EXPECT_EQ(GetProgramStartState().loadingStop.load(), 1);  // the loading screen ran and was stopped
    EXPECT_EQ(EngineMain::SetUpCallsMade(), 3);
    EXPECT_EQ(EngineMain::FrameLoopSize(), 4304);
    // The engine started from its record, then loaded beside the game build.
    EXPECT_TRUE(EngineMain::IsStarted());
    EXPECT_EQ(EngineMain::LoadStepsDone(), 5);
    EXPECT_TRUE(EngineMain::IsLoadingEnded());
    EXPECT_TRUE(IsGameBuilt());
    EXPECT_NE(GetStartupConfig().objectFilterCallback, nullptr);
    EXPECT_EQ(PlatformFramework::GetObserved().secondInitialiseCount, 1);
    EXPECT_TRUE(EngineMain::FinalCallMade());
    EXPECT_EQ(GetProgramStartState().windowThread.impl, nullptr) << "the window thread was not joined";
    EXPECT_TRUE(OsIsProcessPriorityBoostDisabled());
    EXPECT_EQ(MessageBoxCount(), 0);
    const int32_t heap8 = 8;
    const int32_t heap10 = 10;
    EXPECT_EQ(HeapRegistry::Get(&heap8), nullptr);
    EXPECT_EQ(HeapRegistry::Get(&heap10), nullptr);
}

struct FailureCase {
    const char* name;
    void (*arrange)();
    std::vector<std::string> extraArguments;
    int32_t exitValue;
    const char* consoleLine;  // null: none expected
    uint64_t messageTitle;    // 0: no message expected
};

const FailureCase kFailureCases[] = {
    {"StoreNotReady", [] { StoreStandIn::SetNotReady(true); }, {}, 1, kStoreNotReadyLine, 0},
    {"OsBuildTooOld", [] { OsSetVersionForTests(10, 0, 18361); }, {}, -1, nullptr, kOsVersionTitleKey},
    {"OsMajorTooOld", [] { OsSetVersionForTests(6, 3, 99999); }, {}, -1, nullptr, kOsVersionTitleKey},
    {"SystemLibraryMissing",
     [] { OsSetLibraryMissing(kRequiredSystemLibrary, true); },
     {},
     1,
     nullptr,
     kSystemLibraryTitleKey},
    {"EngineGraphicsFailure",
     [] { EngineMain::SetInitialiseFailureForTests(kGraphicsResourceFailure); },
     {},
     1,
     nullptr,
     kGraphicsResourceTitleKey},
    {"EngineOtherFailure",
     [] { EngineMain::SetInitialiseFailureForTests(5); },
     {},
     1,
     nullptr,
     kEngineStartTitleKey},
    {"EngineFailureStrict",
     [] { EngineMain::SetInitialiseFailureForTests(kGraphicsResourceFailure); },
     {"-strictstart"},
     1,
     nullptr,
     kStrictStartTitleKey},
    {"EngineFailureStrictOnHost",
     [] {
         StoreStandIn::SetHostFlag(true);
         EngineMain::SetInitialiseFailureForTests(kGraphicsResourceFailure);
     },
     {"-strictstart"},
     1,
     nullptr,
     kGraphicsResourceTitleKey},
    {"WindowNotReadyEndsQuietly", [] { PlatformWindow::Send(kMsgClose, 0, 0); }, {}, 0, nullptr, 0},
    // The platform framework: its first start, its second start and its display set-up.
    {"PlatformFrameworkDown",
     [] { PlatformFramework::SetFailuresForTests(true, false, false); },
     {},
     1,
     nullptr,
     0},
    {"SecondPlatformFails",
     [] { PlatformFramework::SetFailuresForTests(false, true, false); },
     {},
     1,
     nullptr,
     0},
    {"DisplayFails", [] { PlatformFramework::SetFailuresForTests(false, false, true); }, {}, 1, nullptr, 0},
    // At a thread limit that leaves no room for a single worker the engine base cannot start.
    {"NoWorkerCanStart",
     [] {
         JobSystem::Stop();
         SetThreadLimitForTests(0);
     },
     {},
     1,
     kAppMainFailedLine,
     0},
};

class ProgramFailureTest : public ProgramMainTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProgramFailureTest, ShowsItsLineOrMessageAndEndsWithItsValue) {
    const FailureCase& failure = GetParam();
    failure.arrange();
    std::vector<std::string> arguments = {"game", "-engineframes=1"};
    arguments.insert(arguments.end(), failure.extraArguments.begin(), failure.extraArguments.end());
    ScopedLogCapture capture;

    EXPECT_EQ(Run(arguments), failure.exitValue);

    if (failure.consoleLine != nullptr) {
        EXPECT_TRUE(ConsoleHas(capture, failure.consoleLine));
    }
    EXPECT_EQ(MessageBoxCount(), failure.messageTitle != 0 ? 1 : 0);
    if (failure.messageTitle != 0) {
        EXPECT_EQ(LastMessageBox().titleKey, failure.messageTitle);
        EXPECT_EQ(LastMessageBox().kind, kMessageError);
    }
    EXPECT_FALSE(EngineMain::FinalCallMade());
    EXPECT_EQ(GetFrameNumber(), 0);  // no frame ran
    EXPECT_EQ(GetProgramStartState().windowThread.impl, nullptr) << "a started window thread was not joined";
}

INSTANTIATE_TEST_SUITE_P(Branches, ProgramFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each start-up input that cannot serve gets its own line, naming the file and what is wrong
// with it; "{root}" stands for the case's data directory. The start-up data lines do not stop
// the run: it goes on without that data.
TEST_F(ProgramMainTest, ARunLeavesNoEntityInTheWorldWhenItsHeapsGo) {
    // The default data pairs characters, so the run spawns links and the world controller
    // beside its start-up entities; a later run in this process would walk their memory.
    ASSERT_EQ(Run({"game", "-engineframes=30"}), 0);
    ReleaseGameBuild();
    WorldEntity* left[8] = {};
    const uint32_t count =
        CollectEntities([](const WorldEntity*, const void*) { return true; }, nullptr, left, 8);
    EXPECT_EQ(count, 0u);
}

TEST_F(ProgramMainTest, EachEntityOfTheDefaultDataHasAnIdOfItsOwn) {
    // Scripts and tests find an entity by its id: a second entity of the same id hides one.
    ASSERT_EQ(Run({"game", "-engineframes=1"}), 0);
    std::set<uint64_t> ids;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        const WorldEntity* entity = handle.Resolve();
        if (entity == nullptr || entity->scriptId == 0) continue;
        EXPECT_TRUE(ids.insert(entity->scriptId).second) << "id " << entity->scriptId << " twice";
    }
    EXPECT_GT(ids.size(), 20u);
}

TEST_F(ProgramMainTest, StartUpMessagesSayWhatIsWrong) {
    enum class Language { kNone, kText, kDirectory };
    struct Case {
        const char* name;
        bool packaged;  // the language then comes from the region code
        Language language;
        std::string languageText;
        size_t startupDataBytes;  // 0: no start-up data file
        size_t tempAllocLimit;
        std::vector<std::string> arguments;  // the data root is added unless one is given here
        const char* line;                    // null: no start-up data line at all
        int32_t exitValue;
    };
    const std::string late = std::string(130, 'x') + "region=us";
    const Case cases[] = {
        {"MissingLanguageFile",
         true,
         Language::kNone,
         "",
         0,
         0,
         {},
         "start-up failed: the language file {root}/language.txt is missing",
         1},
        {"UnreadableLanguageFile",
         true,
         Language::kDirectory,
         "",
         0,
         0,
         {},
         "start-up failed: the language file {root}/language.txt cannot be read",
         1},
        {"NoMarker",
         true,
         Language::kText,
         "language: us\n",
         0,
         0,
         {},
         "start-up failed: the language file {root}/language.txt has no \"region=\" marker",
         1},
        {"MarkerPastTheReadLimit",
         true,
         Language::kText,
         late,
         0,
         0,
         {},
         "start-up failed: the language file {root}/language.txt has its \"region=\" marker past the first "
         "127 "
         "bytes, the most that is read",
         1},
        {"MarkerAcrossTheReadLimit",
         true,
         Language::kText,
         std::string(124, 'x') + "region=us",
         0,
         0,
         {},
         "start-up failed: the language file {root}/language.txt has its \"region=\" marker past the first "
         "127 "
         "bytes, the most that is read",
         1},
        {"UnknownRegion",
         true,
         Language::kText,
         "region=fr\n",
         0,
         0,
         {},
         "start-up failed: no language for the region code \"fr\" of the language file {root}/language.txt",
         1},
        {"LauncherReadsNoLanguageFile",
         true,
         Language::kText,
         "region=us\n",
         0,
         0,
         {"-launcher"},
         "start-up failed: no language for the region code",
         1},
        {"MissingDataRoot",
         false,
         Language::kNone,
         "",
         0,
         0,
         {"-datapath=/nonexistent-data-dir"},
         "start-up failed: the data directory /nonexistent-data-dir does not exist",
         1},
        {"DataRootIsAFile",
         false,
         Language::kText,
         "region=us\n",
         0,
         0,
         {"-datapath={root}/language.txt"},
         "start-up failed: the data directory {root}/language.txt is not a directory that can be read",
         1},
        {"StartupDataTooLarge",
         false,
         Language::kNone,
         "",
         1048577,
         0,
         {},
         "start-up data startup.json not loaded: it is too large, 1048577 bytes where the limit is 1048576 "
         "bytes",
         0},
        {"StartupDataFillsTheBuffer", false, Language::kNone, "", 1048576, 0, {}, nullptr, 0},
        {"StartupBufferNotAllocated",
         false,
         Language::kNone,
         "",
         100,
         4096,
         {},
         "start-up data startup.json not loaded: no memory for its buffer of 1048576 bytes",
         0},
    };
    auto withRoot = [](std::string text, const std::string& root) {
        for (size_t at = text.find("{root}"); at != std::string::npos; at = text.find("{root}"))
            text.replace(at, 6, root);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char pattern[] = "/tmp/program_main_messages_XXXXXX";
        const std::string root = mkdtemp(pattern);
        const std::string languagePath = root + "/" + kLanguageFileName;
        if (c.language == Language::kText) std::ofstream(languagePath, std::ios::binary) << c.languageText;
        if (c.language == Language::kDirectory) std::filesystem::create_directory(languagePath);
        if (c.startupDataBytes != 0) {
            // A valid object of exactly the asked size, its padding white space.
            const std::string text = "{\"pad\":1" + std::string(c.startupDataBytes - 9, ' ') + "}";
            std::ofstream(root + "/startup.json", std::ios::binary) << text;
        }
        if (c.packaged) GetAppCreateChoices().packagedData = 1;
        SetTempAllocLimitForTests(c.tempAllocLimit);
        std::vector<std::string> arguments = {"game", "-engineframes=1"};
        const bool rootGiven = std::any_of(c.arguments.begin(), c.arguments.end(), [](const std::string& a) {
            return a.rfind("-datapath=", 0) == 0;
        });
        if (!rootGiven) arguments.push_back("-datapath=" + root);
        for (const std::string& argument : c.arguments) arguments.push_back(withRoot(argument, root));
        ScopedLogCapture capture;

        EXPECT_EQ(Run(arguments), c.exitValue);

        SetTempAllocLimitForTests(0);
        if (c.line != nullptr) {
            const std::string line = withRoot(c.line, root);
            auto lines = capture.Lines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
                return l.text == line;
            })) << line;
        } else {
            EXPECT_FALSE(capture.Contains("not loaded"));
            EXPECT_NE(GetGameBuildState().startupData, nullptr);
        }
        EXPECT_FALSE(capture.Contains("Invalid value"));
        TearDown();
        SetUp();
        std::filesystem::remove_all(root);
    }
}

// A start-up data file that is there but cannot be read (here a directory of that name) is
// told apart from a missing one, each naming the file; the run goes on without data.
TEST_F(ProgramMainTest, StartupDataThatCannotBeReadIsToldApartFromMissingData) {
    for (const bool directory : {true, false}) {
        SCOPED_TRACE(directory ? "a directory" : "missing");
        char pattern[] = "/tmp/program_main_startup_XXXXXX";
        const std::string root = mkdtemp(pattern);
        if (directory) std::filesystem::create_directory(root + "/startup.json");
        ScopedLogCapture capture;

        EXPECT_EQ(Run({"game", "-engineframes=1", "-datapath=" + root}), 0);

        const std::string reason =
            directory ? "it is there but is no file that can be read" : "there is no such file";
        EXPECT_TRUE(capture.Contains("start-up data " + root + "/startup.json not loaded: " + reason +
                                     "; the game starts without it"));
        EXPECT_EQ(GetGameBuildState().startupData, nullptr);
        TearDown();
        SetUp();
        std::filesystem::remove_all(root);
    }
}

// Entity family A is set up at start-up and stepped every frame, with no entity yet: phase 5
// rebuilds its proxy set and phase 7 runs its update, which captures the view. The dynamic
// points keep the clock and phase 2 expires an aged one.
TEST_F(ProgramMainTest, ABoundedRunSetsFamilyAUpAndStepsItEveryFrame) {
    DynamicPointPool* points = GetDynamicPointPool();
    DynamicPointPool::Reset(points);
    PointEntry aged{};
    aged.descriptor = 1;
    const uint16_t agedIndex = PointTable::AddDynamic(GetPointTable(), aged);
    points->slots[agedIndex - DynamicPointPool::kFirstIndex] = {-0x14b00000000, DynamicPointPool::kAged};
    FamilyARegistry* family = GetFamilyARegistry();
    ResetFamilyASpatialHelper();
    const int64_t updatesBefore = family->proxySet.framesEnded;
    const int32_t rebuildsBefore = family->proxySet.rebuilds;
    GetViewRecord(0)->position = {1, 2, 3, 1};

    EXPECT_EQ(Run({"game", "-engineframes=5"}), 0);
    EXPECT_NE(GetFamilyASpatialHelper(), nullptr);  // the set-up ran: region 142 is configured
    EXPECT_EQ(family->proxySet.framesEnded - updatesBefore, 5);
    EXPECT_EQ(family->proxySet.rebuilds - rebuildsBefore, 5);
    EXPECT_EQ(family->viewPosition, (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(FamilyARegistry::Count(family), 1) << "the data's drifter";
    EXPECT_EQ(GetPointTable()->dynamicSource, points);
    EXPECT_NE(points->clock, nullptr);
    EXPECT_EQ(points->slots[agedIndex - DynamicPointPool::kFirstIndex].state, DynamicPointPool::kFree);
    EXPECT_EQ(PointTable::Find(GetPointTable(), agedIndex), nullptr);
    *GetViewRecord(0) = ViewRecord{};
    DynamicPointPool::Reset(points);
}

// Every frame steps each engine pad through the frame-state service: a pad the engine finds
// no device for gets the engine's own routine, a present one the default steps.
TEST_F(ProgramMainTest, EveryFrameStepsEachPad) {
    InputSystem::ResetPads();
    InputSystem::Device(1)->queryAnswer = 1;
    EXPECT_EQ(Run({"game", "-engineframes=4"}), 0);
    EXPECT_EQ(InputSystem::Device(0)->defaultRoutineRuns, 4);
    EXPECT_EQ(InputSystem::Device(0)->submits, 4);
    EXPECT_EQ(InputSystem::Device(1)->defaultRoutineRuns, 0);
    EXPECT_EQ(InputSystem::Device(1)->defaultSteps, 12);
    EXPECT_EQ(InputSystem::Device(kInputPadCount - 1)->submits, 4);
    InputSystem::ResetPads();
}

TEST_F(ProgramMainTest, FailuresBeforeTheWindowStartNoThread) {
    StoreStandIn::SetNotReady(true);
    EXPECT_EQ(Run({"game"}), 1);
    EXPECT_EQ(GetProgramStartState().windowReady.load(), 0);

    TearDown();
    SetUp();
    PlatformWindow::Send(kMsgClose, 0, 0);
    StoreStandIn::SetNotReady(true);  // never asked: the quiet end comes first
    EXPECT_EQ(Run({"game"}), 0);
    EXPECT_EQ(EngineMain::SetUpCallsMade(), 1);
    EXPECT_EQ(GetProgramStartState().windowReady.load(), 0);
}

// The build sets the event service up (service 14, its maps, its entity in the service-object
// group) and phase 4 ends every frame with the entity's tick.
TEST_F(ProgramMainTest, BoundedRunSetsUpTheEventServiceAndTicksItsEntityEachFrame) {
    EXPECT_EQ(Run({"game", "-engineframes=12"}), 0);
    ASSERT_TRUE(EventService::IsSetUp());
    EXPECT_NE(EventService::Get(), nullptr);
    EXPECT_TRUE(PooledHashMap::IsReady(&GetEventServiceShared()->stampIndex));
    EXPECT_TRUE(PooledHashMap::IsReady(&GetEventServiceShared()->nameReferences));
    // The engine-fed indexes are built in region 65's block and the searched scopes are set.
    EXPECT_TRUE(ObjectIndex::IsReady());
    EXPECT_TRUE(ResponseTableIndex::IsReady());
    EXPECT_EQ(ScopeKeys::Current(), 0x313a2d00e34a1384u);
    EXPECT_EQ(GetEventServiceShared()->addedScopeCount, 1);
    EXPECT_EQ(WorldGroups::Count(WorldGroup::ServiceObjects), 1);
    const auto* entity = ServiceEntity::Cast(GetEventServiceShared()->serviceEntity.Resolve());
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->ticks, 12u);
    EXPECT_EQ(entity->lastTickTime, GetFrameTime());
}

TEST_F(ProgramMainTest, AcceptedSystemVersions) {
    const uint32_t versions[][3] = {{10, 0, 18362}, {10, 0, 22000}, {11, 0, 0}};
    for (const auto& version : versions) {
        SCOPED_TRACE(version[2]);
        OsSetVersionForTests(version[0], version[1], version[2]);
        EXPECT_EQ(Run({"game", "-engineframes=1"}), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(ProgramMainTest, HostFlagSkipsTheSystemChecks) {
    StoreStandIn::SetHostFlag(true);
    OsSetVersionForTests(6, 1, 7601);
    OsSetLibraryMissing(kRequiredSystemLibrary, true);
    EXPECT_EQ(Run({"game", "-engineframes=1"}), 0);
    EXPECT_EQ(MessageBoxCount(), 0);
}

TEST_F(ProgramMainTest, SystemLibraryPathIsTheSystemDirectory) {
    EXPECT_EQ(Run({"game", "-engineframes=1"}), 0);
    EXPECT_EQ(OsLastLibraryPathLoaded(), std::wstring(L"C:\\System\\") + kRequiredSystemLibrary);
    EXPECT_EQ(OsLoadedLibraryCount(), 0);  // freed at once
}

TEST_F(ProgramMainTest, RunModeSwitchMatchesExactlyInAnyPosition) {
    struct Case {
        std::vector<std::string> arguments;
        uint8_t flag;
    };
    const Case cases[] = {
        {{"game", "-runmodeoff"}, 0},
        {{"-runmodeoff", "x"}, 0},
        {{"game", "a", "-runmodeoff", "-runmodeoff"}, 0},
        {{"game", "-runmodeoffx", "-RUNMODEOFF", "runmodeoff"}, 1},
    };
    for (const Case& c : cases) {
        StoreStandIn::SetNotReady(true);  // end early: the flag is set by then
        Run(c.arguments);
        EXPECT_EQ(GetProgramStartState().firstRunModeFlag, c.flag) << c.arguments[1];
        TearDown();
        SetUp();
    }
}

TEST_F(ProgramMainTest, InitialiseOnlyModeEndsAfterTheBuild) {
    EXPECT_EQ(Run({"game", "-initonly"}), 0);
    EXPECT_TRUE(IsAppInitialised());
    EXPECT_EQ(GetStartupConfig().loadingStarted, 0);  // no loading screen
    EXPECT_EQ(GetProgramStartState().loadingThread.impl, nullptr);
    EXPECT_EQ(GetFrameNumber(), 0);
    EXPECT_FALSE(EngineMain::FinalCallMade());
}

TEST_F(ProgramMainTest, NoLoadingScreenStillRuns) {
    EXPECT_EQ(Run({"game", "-noloadingscreen", "-engineframes=2"}), 0);
    EXPECT_EQ(GetProgramStartState().loadingStop.load(), 0);
    EXPECT_EQ(GetFrameNumber(), 2);
}

TEST_F(ProgramMainTest, LoadingScreenWithoutItsUploadBlockEndsWithTheGraphicsMessage) {
    while (UploadAllocator::Allocate(16, 64, 16, "taken") != nullptr) {
    }
    EXPECT_EQ(Run({"game", "-engineframes=2"}), 1);
    UploadAllocator::ReleasePending();
    EXPECT_EQ(GetProgramStartState().loadingScreenStatus.code, kGraphicsResourceFailure);
    EXPECT_EQ(LastMessageBox().titleKey, kGraphicsResourceTitleKey);
    EXPECT_EQ(LastMessageBox().textKey, kGraphicsResourceTextKey);
    EXPECT_EQ(GetFrameNumber(), 0) << "the main loop never ran";
}

TEST_F(ProgramMainTest, AdapterSwitchesChooseTheDefaultTier) {
    EXPECT_EQ(Run({"game", "-engineframes=1", "-gpuadapter=Vistra RX Ultra", "-gpuvendor=2"}), 0);
    const GpuClassification gpu = GpuAdapter::LastClassification();
    ASSERT_TRUE(gpu.classified);
    EXPECT_EQ(gpu.tier, 3);
    EXPECT_EQ(gpu.vendorKind, 3);
    EXPECT_EQ(gpu.frameRateTarget, 60);
}

TEST_F(ProgramMainTest, ChangedConfigurationWarnsResetsAndGoesOn) {
    GetProgramStartState().recordedConfigurationValue = 99;
    int32_t resetsBefore = EngineSettings::ResetCount();
    EXPECT_EQ(Run({"game", "-engineframes=1"}), 0);
    EXPECT_EQ(MessageBoxCount(), 1);
    EXPECT_EQ(LastMessageBox().kind, kMessageWarning);
    EXPECT_EQ(LastMessageBox().titleKey, kConfigurationChangedTitleKey);
    EXPECT_GT(EngineSettings::ResetCount(), resetsBefore);
    EXPECT_EQ(GetProgramStartState().recordedConfigurationValue, EngineMain::CurrentConfigurationValue());
}

// Wherever the quit comes, the program ends with 0; a start cut short says so once, a run
// that got to its frames says nothing of the kind.
struct QuitCase {
    const char* name;
    void (*arrange)();
    bool interrupted;
    int64_t framesRun;
};

const QuitCase kQuitCases[] = {
    // The flag is first read as the engine's start ends.
    {"DuringEngineStart", [] { RequestQuit(); }, true, 0},
    {"DuringGameBuild",
     [] {
         SetGameBuildStageObserver([](int32_t stage) {
             if (stage == 3) std::raise(SIGINT);
         });
     },
     true, 0},
    {"AfterTheFrames", [] {}, false, 2},  // the frame limit asks to quit
};

class ProgramQuitTest : public ProgramMainTest, public ::testing::WithParamInterface<QuitCase> {
protected:
    void TearDown() override {
        SetGameBuildStageObserver(nullptr);
        ProgramMainTest::TearDown();
    }
};

TEST_P(ProgramQuitTest, EndsWithZeroAndSaysWhenTheStartWasCutShort) {
    GetParam().arrange();
    ScopedLogCapture capture;
    EXPECT_EQ(Run({"game", "-engineframes=2"}), 0);
    auto lines = capture.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const LogLine& line) {
                                return line.channel == -2 && line.text == kStartInterruptedLine;
                            }),
              GetParam().interrupted ? 1 : 0);
    EXPECT_EQ(GetFrameNumber(), GetParam().framesRun);
    EXPECT_EQ(GetProgramStartState().windowThread.impl, nullptr) << "a started window thread was not joined";
}

INSTANTIATE_TEST_SUITE_P(Moments, ProgramQuitTest, ::testing::ValuesIn(kQuitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramMainTest, InterruptAndTerminateAskToQuit) {
    char* argv[] = {const_cast<char*>("game"), nullptr};
    EngineMain::BaseInit(1, argv);
    for (int signal : {SIGINT, SIGTERM}) {
        ResetQuit();
        std::raise(signal);
        EXPECT_TRUE(IsQuitRequested()) << signal;
    }
}

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAppCreateChoices();
        ServiceLocator::Reset();
        AppState::Register(AppState::Construct(block_));
    }
    void TearDown() override {
        AppState::Get()->~AppState();
        ServiceLocator::Reset();
    }
    alignas(16) unsigned char block_[sizeof(AppState)];
};

TEST_F(LanguageTest, RegionCodesAndChoices) {
    struct Case {
        uint8_t packaged;
        const char* languageText;
        char region[4];
        bool selected;
        const char* language;
        uint8_t isDefault;
    };
    const Case cases[] = {
        {0, "", {'x', 'x', 0, 0}, true, kDefaultLanguage, 1},
        {1, "german", {'x', 0, 0, 0}, true, "german", 0},
        {1, "", {'u', 's', 0, 0}, true, kFirstRegionLanguage, 0},
        {1, "", {'u', 's', 'x', 0}, false, "", 0},
        {1, "", {'j', 'p', 0, 0}, true, kSecondRegionLanguage, 0},
        {1, "", {'j', 'p', 'x', 0}, false, "", 0},
        {1, "", {0, 0, 0, 0}, false, "", 0},
    };
    for (const Case& c : cases) {
        AppState* state = AppState::Get();
        std::memset(state->selectedLanguage, 0, sizeof(state->selectedLanguage));
        state->languageIsDefault = 0;
        GetAppCreateChoices().packagedData = c.packaged;
        std::strncpy(GetAppCreateChoices().languageText, c.languageText,
                     sizeof(AppCreateChoices::languageText) - 1);
        SCOPED_TRACE(std::string(c.region, 3));
        EXPECT_EQ(SelectStartupLanguage(c.region), c.selected);
        EXPECT_STREQ(state->selectedLanguage, c.language);
        EXPECT_EQ(state->languageIsDefault, c.isDefault);
    }
}

// The command line names the start-up data and the start entry; in a whole run the data's world
// limits reach the world and the entry it cannot find is named.
TEST_F(ProgramMainTest, TheCommandLineAndTheStartUpDataReachTheBuild) {
    char pattern[] = "/tmp/program_main_data_XXXXXX";
    const std::string root = mkdtemp(pattern);
    std::ofstream(root + "/" + kLanguageFileName, std::ios::binary) << "region=jp\n";
    std::ofstream(root + "/trial.json", std::ios::binary)
        << R"({"world": {"farLimitDistance": 64.0, "farLimitCount": 5}, "startEntry": "harbour"})";
    WorldUpdate::ResetLimits();
    ScopedLogCapture capture;

    EXPECT_EQ(
        Run({"game", "-engineframes=2", "-datapath=" + root, "-startupdata=trial", "-startentry=nowhere"}),
        0);
    EXPECT_FLOAT_EQ(FarLimitDistance, 64.0f);
    EXPECT_EQ(FarLimitCount, 5u);
    EXPECT_TRUE(capture.Contains("start entry \"nowhere\" names no entry"))
        << "the command line's entry is the one started, ahead of the data's";
    WorldUpdate::ResetLimits();
    std::filesystem::remove_all(root);
}

// The start-up data files the follow camera's settings under each profile the camera picks,
// its values read over the tuned record under their raw keys; the release takes them back.
TEST_F(ProgramMainTest, TheDefaultDataFilesTheFollowCameraProfiles) {
    ASSERT_EQ(Run({"game", "-engineframes=2"}), 0);
    for (uint64_t profile : {FollowCameraProfiles::kDefault, FollowCameraProfiles::kModeNoCharacter,
                             FollowCameraProfiles::kMountedAlong, FollowCameraProfiles::kMountedAgainst,
                             FollowCameraProfiles::kViewTest, FollowCameraProfiles::kSecondLocomotion,
                             FollowCameraProfiles::kTagged, FollowCameraProfiles::kStateAction,
                             FollowCameraProfiles::kViewModeOne})
        EXPECT_NE(NameRegistry::Get(profile), nullptr) << std::hex << profile;
    const auto* settings =
        static_cast<const FollowCameraSettings*>(NameRegistry::Get(FollowCameraProfiles::kDefault));
    ASSERT_NE(settings, nullptr);
    EXPECT_FLOAT_EQ(settings->boomRangeMin, 0.15f);
    EXPECT_FLOAT_EQ(settings->boomRangeMax, 0.85f);
    EXPECT_FLOAT_EQ(settings->probeRadiusFar, 0.4f);
    EXPECT_EQ(settings->noAutoTurn, 0);
    ReleaseWorldFromStartupData();
    EXPECT_EQ(NameRegistry::Get(FollowCameraProfiles::kDefault), nullptr);
}

// The default data's watchers spawn with code 0 at the world build, enter the world's
// pool and are all still there, alive, when the bounded run ends, each having run its update
// once in every frame. The character tracker ran in every frame and, as none of them is after
// an entity, left them unranked and uncounted. Activated at their spawn, each took its late
// update in every frame, which ran its controller slots: the spawn's request holds slot 0 of
// both banks and won the selection. Once the world is released no task node and no controller
// is left.
TEST_F(ProgramMainTest, TheDefaultDataSpawnsItsCharactersThatStayInTheWorld) {
    ScopedLogCapture capture;
    const uint64_t trackerUpdates = GetCharacterTracker()->updateCount;
    const uint64_t lateUpdates = PositionSink::GetCount();
    const int64_t nodesBefore = TaskControllerBase::LiveNodeCount();
    const int64_t controllersBefore = SlotController::LiveCount();
    ASSERT_EQ(Run({"game", "-engineframes=600", "-framestep=0.0333"}), 0);
    EXPECT_EQ(GetCharacterTracker()->updateCount - trackerUpdates, static_cast<uint64_t>(GetFrameNumber()));
    EXPECT_EQ(GetFrameNumber(), 600);
    // A guard that took module 31's engage role arms itself, and a first-type character may hold
    // the item its marker module's point use took up; the others stay unarmed.
    EXPECT_LE(GetCharacterTracker()->armedCount,
              static_cast<uint32_t>(BuiltCharactersOfType("guard") + BuiltCharactersOfType("watch")));
    EXPECT_EQ(GetCharacterTracker()->flaggedCount, 0u);
    // Every object of the data spawns with code 0: the watchers, family A's drifter (which the
    // script's run test reads), the swing doors and their marker.
    const WorldBuildReport& report = WorldBuild::LastReport();
    ASSERT_GT(report.objects, 0);
    EXPECT_EQ(report.spawned, report.objects);
    ASSERT_EQ(report.codeCount, report.objects);
    std::string codes;
    for (int32_t i = 0; i < report.codeCount; ++i) {
        EXPECT_EQ(report.codes[i], 0) << i;
        codes += " 0x0";
    }
    EXPECT_TRUE(capture.Contains("world build: " + std::to_string(report.objects) + " of " +
                                 std::to_string(report.objects) +
                                 " objects spawned (0 filtered, 0 refused); codes:" + codes));
    WorldEntityManager* manager = GetWorldEntityManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(report.entities.size(), static_cast<size_t>(report.objects));
    std::vector<EntityHandle> watchers;
    // The escort and the marker character are of variant A's final classes, and no watchers;
    // nor is the hider, which only keeps out of the keeper's sight (module 55).
    for (const EntityHandle& handle : report.entities) {
        const CharacterVariantA* a = CharacterVariantA::CastAny(handle.Resolve());
        if (a != nullptr && CharacterVariantA1::CastAny(handle.Resolve()) == nullptr &&
            CharacterVariantA2::CastAny(handle.Resolve()) == nullptr &&
            a->typeRef.key != WorldBuild::ParseKeyText("hider"))
            watchers.push_back(handle);
    }
    ASSERT_FALSE(watchers.empty());
    const std::vector<Character*> characters = BuiltCharacters();
    const auto hostilesOf = [&](const Character* watcher) {
        int32_t hostiles = 0;
        for (const Character* other : characters)
            hostiles += other != watcher && TeamRelations::Test(watcher->team, other->team) ? 1 : 0;
        return hostiles;
    };
    // The data makes each team allied with itself.
    const auto alliesOf = [&](const Character* watcher) {
        int32_t allies = 0;
        for (const Character* other : characters)
            allies += other != watcher && TeamRelations::AreAllied(watcher->team, other->team) ? 1 : 0;
        return allies;
    };
    // Ranks are taken once a frame, before the characters update and change what they track:
    // rank again, so the check below sees what each one tracks now.
    CharacterTracker::UpdateTrackedEntityRanks();
    {
        ScopedSharedLock hold(&manager->worldLock);
        const uint64_t spawnFrameTicks = static_cast<uint64_t>(GetFrameNumber());
        for (size_t w = 0; w < watchers.size(); ++w) {
            const EntityHandle& handle = watchers[w];
            const CharacterVariantA* character = CharacterVariantA::CastAny(handle.Resolve());
            ASSERT_NE(character, nullptr);
            // A guard is of the second type, which lists the guard's kinds beside the default.
            const bool guard = character->typeRef.key == WorldBuild::ParseKeyText("guard");
            // An aim watcher lists the aim kinds; module 59 takes it at once and keeps it.
            const bool aim = character->typeRef.key == WorldBuild::ParseKeyText("aim");
            const bool seek = character->typeRef.key == WorldBuild::ParseKeyText("seek");
            EXPECT_NE(WorldEntityManager::FindRecordOfHandle(manager, handle), nullptr)
                << character->scriptId;
            // Bound by key to the start-up data's record, whose list selection reads.
            const CharacterTypeRef& ref = character->typeRef;
            ASSERT_NE(ref.typeRecord, nullptr);
            EXPECT_EQ(ref.key, WorldBuild::ParseKeyText(guard  ? "guard"
                                                        : aim  ? "aim"
                                                        : seek ? "seek"
                                                               : "watch"));
            EXPECT_EQ(ref.nameText, nullptr);
            EXPECT_EQ(LookupDataRecord3(ref.key), ref.typeRecord);
            ASSERT_NE(ref.typeRecord->modules, nullptr);
            EXPECT_EQ(ref.typeRecord->modules->count, guard  ? std::size(kGuardSlots) + 1
                                                      : aim  ? std::size(kAimSlots) + 1
                                                      : seek ? std::size(kSeekSlots) + 1
                                                             : std::size(kWatchSlots) + 1);
            EXPECT_EQ(ref.typeRecord->typeCode, 9);
            EXPECT_EQ(Character::GetModuleListing(character, 0), 1);
            EXPECT_EQ(Character::TypeListsModule(character, 34), guard);
            EXPECT_TRUE(Character::IsNavAgentRegistered(character));
            // Ranked among the characters tracking its tracked entity (its default focus, the
            // primary entry's subject) only while it tracks one.
            EXPECT_EQ(character->trackedEntityRank == Character::kNoTrackedEntityRank,
                      Character::GetTrackedEntity(character) == nullptr)
                << character->scriptId;
            // Spawned at the world build, before the first frame: one update in each frame.
            EXPECT_EQ(character->updateCount, static_cast<uint32_t>(GetFrameNumber())) << character->scriptId;

            // A character whose group gave it a target looks at it and may run module 31: its
            // slots then hold their own controllers; the others keep the spawn request's.
            const bool placer = !guard && !aim && !seek;
            const bool engaging = character->activeModule != nullptr && !aim && !placer;
            if (aim) {
                EXPECT_EQ(character->activeModuleIndex, 59);
            }
            // A first-type character places markers: module 46 takes it at once and keeps it.
            if (placer) {
                EXPECT_EQ(character->activeModuleIndex, 46);
            }
            const ControllerSlots* slots = character->controllerSlots;
            ASSERT_NE(slots, nullptr);
            const bool spawnSlots = slots->bankA[0].type == SlotController8871::kTypeHash;
            if (spawnSlots) {
                EXPECT_EQ(slots->bankB[0].type, SlotController8871::kTypeHash);
                EXPECT_TRUE(slots->bankB[0].FollowsBankA());
            }
            for (int32_t i = 0; i < ControllerSlots::kSlotCount; ++i) {
                for (const ControllerSlot* slot :
                     {&slots->bankA[i], static_cast<const ControllerSlot*>(&slots->bankB[i])}) {
                    if (slot->type == 0) continue;
                    EXPECT_NE(TypeRegistry::Find(slot->type), nullptr) << i;
                    ASSERT_NE(ControllerSlot::GetController(slot), nullptr) << i;
                    EXPECT_EQ(ControllerSlot::GetController(slot)->typeHash, slot->type) << i;
                }
            }
            if (spawnSlots && !engaging && !aim && !placer) {
                // The plain request-driven controller above the look-nowhere slot answers with the
                // request's stored look, so it decides for both banks.
                EXPECT_EQ(slots->bankA[1].type, SlotControllerA1B0::kTypeHash);
                EXPECT_EQ(slots->bankAWinner, 1);
                EXPECT_NE(slots->bankAOutput.kind, kOutputNone);
                EXPECT_NE(slots->bankAOutput.kind, kOutputLookNowhere);
                EXPECT_EQ(slots->bankBWinner, 1);
            }

            // Each type lists its kinds beside the default module; no request was posted, so the
            // default module never ran.
            for (uint32_t slot = 1; slot < BehaviourModuleTable::kSlotCount; ++slot) {
                const bool listed = (guard && std::find(std::begin(kGuardSlots), std::end(kGuardSlots),
                                                        slot) != std::end(kGuardSlots)) ||
                                    (aim && std::find(std::begin(kAimSlots), std::end(kAimSlots), slot) !=
                                                std::end(kAimSlots)) ||
                                    (seek && std::find(std::begin(kSeekSlots), std::end(kSeekSlots), slot) !=
                                                 std::end(kSeekSlots)) ||
                                    (!guard && !aim && !seek &&
                                     std::find(std::begin(kWatchSlots), std::end(kWatchSlots), slot) !=
                                         std::end(kWatchSlots));
                EXPECT_EQ(BehaviourModuleTable::GetModule(character->behaviourModules, slot) != nullptr,
                          listed)
                    << slot;
            }
            const BehaviourModule* module = BehaviourModuleTable::GetModule(character->behaviourModules, 0);
            ASSERT_NE(dynamic_cast<const BehaviourModule0*>(module), nullptr) << character->scriptId;
            EXPECT_TRUE(module->runner.IsRegistered());
            EXPECT_EQ(module->runner.GetCurrent(), nullptr);
            if (engaging) {
                // Group cover first; a guard that then takes the engage role runs module 31.
                EXPECT_TRUE(guard);
                EXPECT_TRUE(character->activeModuleIndex == 14 || character->activeModuleIndex == 31)
                    << character->activeModuleIndex;
            } else if (!aim && !placer) {
                EXPECT_EQ(character->activeModuleIndex, Character::kNoModule);
            }

            // Nothing asks the movement to move: it idles, and both its steps ran every frame.
            const auto* movement =
                dynamic_cast<const CharacterComponent0*>(Character::GetComponentOfOwner(character, 0));
            ASSERT_NE(movement, nullptr);
            EXPECT_TRUE(movement->IsInState(MovementStates::kIdle.nameHash));
            EXPECT_EQ(movement->requestStatus, CharacterComponent0::kStatusIdle);
            EXPECT_EQ(movement->lateSteps, static_cast<uint32_t>(GetFrameNumber()));
            EXPECT_EQ(movement->trail.count, MovementTrail::kCapacity);
            EXPECT_EQ(MovementTrail::Recent(&movement->trail, 0)->clock, character->clock->now);

            // Each holds the plain character's container, ticked in every frame since its
            // spawn; what its sight reports makes one entry about each hostile character (its
            // allies in view, and what it hears of other teams, may add entries about others).
            ASSERT_NE(character->knowledge, nullptr);
            EXPECT_EQ(character->knowledge->ProfileId, CharacterKnowledge::kCharacterKindKey);
            const auto* knowledge = dynamic_cast<const CharacterKnowledge*>(character->knowledge);
            ASSERT_NE(knowledge, nullptr);
            EXPECT_EQ(knowledge->tickCount, spawnFrameTicks) << character->scriptId;
            int32_t aboutHostiles = 0;
            for (const KnowledgeEntryBase* e = knowledge->first; e != nullptr; e = e->Next) {
                const WorldEntity* subject = e->GetSubjectEntity();
                aboutHostiles +=
                    subject != nullptr && TeamRelations::Test(character->team, subject->team) ? 1 : 0;
            }
            EXPECT_EQ(aboutHostiles, hostilesOf(character)) << character->scriptId;
            // Its sight sensor holds the data's default grid, lists the hostile characters as
            // candidates and sent sight rays towards them in the frames.
            const VariantSelector& sight = character->variantSelector;
            EXPECT_EQ(sight.defaultRecord, FindVariantRecord(kDefaultSightKey));
            EXPECT_NE(sight.defaultRecord, nullptr);
            EXPECT_EQ(sight.lists[VariantSelector::kHostile].size, hostilesOf(character))
                << character->scriptId;
            // The seek type's character stands apart from its team's others and lists only those
            // within its reach; every other watcher stands among its allies.
            if (character->typeRef.key == WorldBuild::ParseKeyText("seek")) {
                EXPECT_LT(sight.lists[VariantSelector::kAllied].size, alliesOf(character))
                    << character->scriptId;
            } else {
                EXPECT_EQ(sight.lists[VariantSelector::kAllied].size, alliesOf(character))
                    << character->scriptId;
            }
            EXPECT_EQ(sight.totalQueries > 600u, hostilesOf(character) + alliesOf(character) > 0)
                << character->scriptId;
            // The primary entry, when the group gave one, is about a hostile the watcher knows.
            if (const KnowledgeEntryBase* primary = knowledge->GetPrimaryEntry()) {
                EXPECT_EQ(primary->GetMode(), 3);
            }
            if (engaging) {
                EXPECT_NE(knowledge->GetPrimaryEntry(), nullptr);
            }
            // The type's loadout is in hand (the sling selected, the item it uses on targets; the
            // seeker's lamp, with no item to use on targets), its item record starts the item
            // value at the curve's first value and the update reads the record's value each
            // frame; a plain validator, the type's cue record and cue set, and the engine's
            // default reference are theirs.
            ASSERT_NE(character->inventory, nullptr);
            if (seek) {
                ASSERT_EQ(Inventory::GetItemCount(character->inventory), 2);
                EXPECT_EQ(Inventory::GetSelectedItem(character->inventory)->id, HashName64("lamp"));
                EXPECT_EQ(Inventory::GetItem(character->inventory, 1)->id, HashName64("whistle"));
                EXPECT_EQ(character->GetPrimaryItem(), nullptr);
            } else {
                ASSERT_EQ(Inventory::GetItemCount(character->inventory), 3);
                EXPECT_EQ(Inventory::GetSelectedItem(character->inventory)->id, HashName64("sling"));
                EXPECT_EQ(Inventory::GetItem(character->inventory, 1)->id, HashName64("lamp"));
                EXPECT_EQ(Inventory::GetItem(character->inventory, 2)->id, HashName64("whistle"));
                ASSERT_NE(character->GetPrimaryItem(), nullptr) << "the sling's entity";
            }
            EXPECT_EQ(Inventory::GetSizeClass(character->inventory), 8);
            EXPECT_FLOAT_EQ(character->itemValue, 0.5f);
            EXPECT_FLOAT_EQ(character->recordItemValue, 1.0f);
            ASSERT_NE(character->lookAheadValidator, nullptr);
            EXPECT_EQ(character->lookAheadValidator->owner, handle);
            const auto* cue = static_cast<const CueRecord*>(NamedRef::Get(&character->cueRef));
            ASSERT_NE(cue, nullptr);
            EXPECT_EQ(cue->cueId, HashName64("cue.watch.idle"));
            ASSERT_NE(character->cueBinding, nullptr);
            EXPECT_EQ(character->cueBinding->cueSet.id, HashName64("cueSet.watch"));
            EXPECT_NE(character->referenceRecord, nullptr);
            ASSERT_NE(character->GetComponentTable()->GetEquipmentComponent(), nullptr);
            EXPECT_EQ(character->GetComponentTable()->GetEquipmentComponent()->GetStance(), 0);

            // Nothing asked any of them to look anywhere; each request-driven controller in its
            // slots is a user of the request.
            const TargetRequest& look = character->targetRequest;
            EXPECT_EQ(look.kind, TargetKind::Idle);
            EXPECT_EQ(look.priority, 0);
            EXPECT_EQ(look.expiry, kNeverTime);
            int32_t requestDriven = 0;
            if (const ControllerSlots* slots = character->controllerSlots) {
                for (int32_t i = 0; i < ControllerSlots::kSlotCount; ++i) {
                    for (uint64_t type : {slots->bankA[i].type, slots->bankB[i].type})
                        if (type == SlotControllerA1B0::kTypeHash || type == SlotController9374::kTypeHash)
                            ++requestDriven;
                }
            }
            EXPECT_EQ(look.userCount, requestDriven);
        }
    }
    EXPECT_EQ(PositionSink::GetCount() - lateUpdates,
              characters.size() * static_cast<uint64_t>(GetFrameNumber()));
    ReleaseWorldFromStartupData();
    EXPECT_EQ(TaskControllerBase::LiveNodeCount(), nodesBefore);
    EXPECT_EQ(SlotController::LiveCount(), controllersBefore);
}

}  // namespace
