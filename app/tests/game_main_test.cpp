/*
 * Drives GameMain, the staged start-up build, inside the test process and checks what a build
 * leaves behind: registered services, queued start requests, started entries, log lines and the
 * state that start-up data sets. The fixture clears process-wide state, supplies the frame state,
 * application state and data loader over a temporary directory, and installs a stage observer that
 * notes which services exist and can request a quit part-way. A test fills the build inputs or
 * writes startup.json, calls Build, and then reads the results. Inputs must be in place before
 * Build, and state owned by the build must be read before ReleaseGameBuild. Tests that build
 * repeatedly usually release the build and reset the request queue between rounds, because both
 * outlive a single GameMain call.
 */
#include "app/game_main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/app_create.h"
#include "app/frame/frame_job.h"
#include "app/render/query_batch.h"
#include "app/spawn_hooks.h"
#include "debug/debug_menu_builders.h"
#include "engine/core/assert.h"
#include "engine/core/background_preparation.h"
#include "engine/core/game_slots.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/quit.h"
#include "engine/core/random.h"
#include "engine/core/scoped_service.h"
#include "engine/core/services.h"
#include "engine/core/start_up_switches.h"
#include "engine/core/time.h"
#include "engine/data/data_loader.h"
#include "engine/data/data_service.h"
#include "engine/data/engine_bus.h"
#include "engine/data/file_storage.h"
#include "engine/data/keyed_entries.h"
#include "engine/data/settings.h"
#include "engine/data/start_entries.h"
#include "engine/data/start_groups.h"
#include "engine/data/start_requests.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/point_type_codes.h"
#include "engine/memory/memory.h"
#include "engine/menu/menu.h"
#include "engine/platform/identity.h"
#include "engine/platform/session.h"
#include "engine/players/slot_carriers.h"
#include "engine/render/effect_service.h"
#include "engine/spatial/stage_notify_service.h"
#include "engine/spatial/stage_world_service.h"
#include "engine/spatial/volume_service.h"
#include "engine/startup/build_objects.h"
#include "engine/startup/engine_main.h"
#include "engine/world/spawn_hooks.h"
#include "engine/world/template_service.h"
#include "engine/world/type_filter.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/appstate/name_resolution.h"
#include "entities/entity_type_tables.h"
#include "events/event_service.h"
#include "gameplay/definition_list.h"
#include "knowledge/stimulus_ring.h"
#include "options/definition_readers.h"
#include "options/frame_state.h"
#include "options/option_pages.h"
#include "world/world_update.h"

namespace {

// The ids Observe polls after a stage, listed in the order the build registers them. The services
// the fixture registers itself are not among them, so a build stopped early can be expected to
// show none of these ids.
const std::vector<int32_t> kBuildServices = {20, 15, 19, 23, 22, 14, 11, 13, 25,
                                             9,  10, 2,  8,  17, 26, 21, 18, 16};

// Fits the name hash to the pointer-and-length callback the loader takes. Keys in the parsed data
// must be hashed the same way as the names tests look up, or root.GetInt(HashName64("version"), 0)
// would fall back to its default.
uint64_t HashKey(const char* text, size_t length) {
    return HashName64(text, length);
}

// Group and data-service keys are made here from the text without its terminator, so they agree
// with keys hashed from a length-delimited name.
uint64_t Hash(const char* text) {
    return HashName64(text, std::strlen(text));
}

// The queued requests of one kind and flag byte, by name, in queue order.
std::vector<std::string> Requests(uint8_t kind, uint8_t flags) {
    std::vector<std::string> names;
    for (const QueuedStartRequest& request : GetStartRequestQueue()->requests) {
        // The flag byte is compared whole, not bit by bit: asking for 0x2 does not return requests
        // queued with 0x6. The tests rely on this to tell start names (kind 2, 0x2), command-line
        // requests (kind 1, 0x1) and shell requests (kind 1, 0x6) apart.
        if (request.kind == kind && request.flags == flags) names.push_back(request.name);
    }
    return names;
}

// The services present after each stage, as the observer saw them.
std::map<int32_t, std::set<int32_t>> g_present;
// The stage after which Observe requests a quit; -1 matches no stage, and SetUp puts it back so
// that one test's quit does not stop the next test's build.
int32_t g_quitAtStage = -1;
bool g_service23Answer = false;  // what service 23 answers the start requests

// The build calls this through a plain function pointer, so its results and its quit stage live in
// globals. A stage gets an entry in g_present only once some service exists, so the stages before
// the first registration leave no key.
void Observe(int32_t stage) {
    for (int32_t id : kBuildServices) {
        if (ServiceLocator::Get(id) != nullptr) g_present[stage].insert(id);
    }
    // The quit comes after the recording, so the services of the quitting stage are still noted.
    // The build goes on until its own next quit check.
    if (stage == g_quitAtStage) RequestQuit();
}

// Heap 5 for one build: hands out the default heap's blocks and keeps their order.
class RecordingHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        void* block = GetDefaultAllocator()->Alloc(size, alignment);
        // The lock covers only the list. The build starts a background job, so allocations need
        // not all come from one thread, and the order recorded is the order in which callers reach
        // this line.
        std::lock_guard lock(mutex_);
        blocks_.push_back(block);
        return block;
    }
    // A freed block keeps its entry, so the positions of later blocks do not shift. Should the
    // default heap hand the same address out again, IndexOf answers with the earlier position.
    void Free(void* block, size_t size, size_t alignment) override {
        GetDefaultAllocator()->Free(block, size, alignment);
    }
    // The position of the block among the allocations, or -1.
    int64_t IndexOf(const void* block) {
        std::lock_guard lock(mutex_);
        auto it = std::find(blocks_.begin(), blocks_.end(), block);
        return it == blocks_.end() ? -1 : it - blocks_.begin();
    }

private:
    std::mutex mutex_;
    std::vector<void*> blocks_;
};

// Gives a test a process that looks freshly started, with just the services GameMain expects to
// find already registered. Everything reset here is global and would otherwise carry over from the
// test before.
class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing the locator comes first, because the frame state, application state and loader
        // are registered further down and would be dropped by a later reset.
        ServiceLocator::Reset();
        ResetQuit();
        ResetStartRequestQueue();
        EngineEntries::ResetForTests();
        EventService::ResetForTests();
        EngineGroups::ResetForTests();
        DataService::ResetForTests();
        EngineKeyedEntries::ResetForTests();
        EngineBus::ResetForTests();
        DebugMenu::ResetForTests();
        EnginePreparation::ResetForTests();
        ResetEngineGameSlotsForTests();
        // The inputs are one global object that tests write to directly; assigning a
        // default-constructed value clears every field at once, including fields added later.
        GetGameBuildInputs() = GameBuildInputs{};
        ResetAppCreateChoices();  // an earlier application create may have left packaged data set
        g_present.clear();
        g_quitAtStage = -1;
        SetGameBuildStageObserver(&Observe);
        // The frame state and the application state are constructed in the fixture's own byte
        // arrays, so no heap owns them and TearDown has to call their destructors by hand.
        frame_ = FrameState::Construct(frameBlock_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // array and not a string literal. The directory is the root that the file storage reads
        // from.
        char pattern[] = "/tmp/game_main_XXXXXX";
        root_ = mkdtemp(pattern);
        storage_ = FileStorage::CreateService(root_.c_str());
        // The hash is set before any build can parse a file, since the loader needs it to turn the
        // data's key names into the numbers they are looked up by.
        StartupDataService::SetKeyHash(StartupDataService::Construct(&loader_), &HashKey);
        ServiceLocator::Register(kStartupDataServiceId, &loader_, sizeof(loader_));
    }

    // The build is released first, while the storage, the services and the two state objects still
    // exist. Only then are those destroyed and the locator cleared, so nothing is released through
    // an object that has already gone.
    void TearDown() override {
        ReleaseGameBuild();
        SetGameBuildStageObserver(nullptr);
        FileStorage::DestroyService(storage_);
        frame_->~FrameState();
        app_->~AppState();
        ServiceLocator::Reset();
        SetEngineModeForTests(0, false);
        SetSingleEntrySettingForTests(false);
        ResetQuit();
        SetManualTicks(false);
        std::filesystem::remove_all(root_);
    }

    PhaseResult Build() {
        // The result starts as code 7 with a non-null detail, so a test expecting 0 and nullptr
        // proves that GameMain wrote both and did not merely leave them alone.
        PhaseResult result = {7, &result};
        GameMain(&result);
        return result;
    }

    // Replaces the file under the name the build opens by default. Binary mode keeps the byte
    // count exact, which the buffer-size test needs, and the temporary stream closes at the end of
    // the statement, so the text is on disk before Build runs.
    void WriteData(const std::string& text) {
        std::ofstream(root_ + "/startup.json", std::ios::binary) << text;
    }

    ScopedAssertThrow assertThrow_;
    // Raw storage has no alignment of its own beyond a byte; without alignas, constructing a
    // FrameState in it would be undefined.
    alignas(FrameState) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    AppState* app_ = nullptr;
    std::string root_;
    FileStorage* storage_ = nullptr;
    StartupDataService loader_;
};

// Builds twice: the first build runs with a recording heap and proves the order of allocation, the
// second with the normal heap proves at which stage each service becomes visible.
TEST_F(GameMainTest, RegistersEveryServiceInItsStageOrder) {
    const int32_t buildHeap = 5;
    RecordingHeap heap;
    // The heap has to be registered before Build, which takes heap 5 as its current heap.
    HeapRegistry::Register(&buildHeap, &heap);
    PhaseResult result = Build();
    // Every service but 14 (the event service's own) comes from the build's current heap, made in
    // the order it is registered.
    const int32_t made[] = {20, 15, 19, 23, 22, 11, 13, 25, 9, 10, 2, 8, 17, 26, 21, 18, 16};
    // Starting at -1 makes the first comparison meaningful too: IndexOf answers -1 for a block
    // that did not come from this heap, and -1 is not greater than -1.
    int64_t previous = -1;
    for (int32_t id : made) {
        const int64_t index = heap.IndexOf(ServiceLocator::Get(id));
        EXPECT_GT(index, previous) << id;
        previous = index;
    }
    // The build goes before its heap is unregistered, as its blocks are given back through that
    // heap, which is a local of this test.
    ReleaseGameBuild();
    HeapRegistry::Register(&buildHeap, nullptr);
    ResetStartRequestQueue();
    EventService::ResetForTests();  // service 14 is made once per process
    // Without this the stages seen in the first build would mix with those of the second.
    g_present.clear();
    result = Build();
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    EXPECT_EQ(GetGameBuildState().lastStage, 38);
    // The stage at which each service first appears; within one stage the code order holds.
    const std::map<int32_t, std::set<int32_t>> firstSeen = {
        {6, {20}},  {8, {15}},           {9, {19, 23, 22}},      {10, {14}}, {16, {11, 13}},
        {19, {25}}, {20, {9, 10, 2, 8}}, {25, {17, 26, 21, 18}}, {32, {16}},
    };
    std::set<int32_t> seen;
    std::map<int32_t, std::set<int32_t>> actual;
    for (const auto& [stage, ids] : g_present) {
        for (int32_t id : ids) {
            // The map runs through the stages in ascending order and insert succeeds once per id,
            // so an id is credited to the lowest stage that showed it. Service 20, for example, is
            // present from stage 6 onwards and counts for stage 6 alone.
            if (seen.insert(id).second) actual[stage].insert(id);
        }
    }
    EXPECT_EQ(actual, firstSeen);
    auto* service11 = ServiceLocator::GetAs<EffectService>(11);
    ASSERT_NE(service11, nullptr);
    EXPECT_EQ(service11->initCount, 2);
    EXPECT_TRUE(service11->started);
    EXPECT_EQ(service11->record.values[4], 48u);
    EXPECT_NE(service11->record.object, nullptr);
    EXPECT_EQ(ServiceLocator::GetAs<EngineScopedService>(21)->constructedInScope, 153);
    EXPECT_EQ(ServiceLocator::GetAs<StageNotifyService>(18)->setUpValue, 10239);
    EXPECT_EQ(GetGameBuildState().engineSetting, kBuildEngineSetting);
    EXPECT_EQ(GetGameBuildState().teamIndexes[1], 11);
}

// Service 11 is registered but neither initialised nor started, in contrast to the two
// initialisations of a full build. The background job is left out as well.
TEST_F(GameMainTest, ReducedModeRegistersElevenAndThirteenConstructedOnly) {
    GetGameBuildInputs().reducedMode = true;
    GetGameBuildInputs().noPreset = true;
    Build();
    auto* service11 = ServiceLocator::GetAs<EffectService>(11);
    ASSERT_NE(service11, nullptr);
    EXPECT_EQ(service11->initCount, 0);
    EXPECT_FALSE(service11->started);
    EXPECT_NE(ServiceLocator::Get(13), nullptr);
    EXPECT_FALSE(GetGameBuildState().backgroundJobStarted);
}

TEST_F(GameMainTest, QuitBeforeTheBuildRegistersNothing) {
    RequestQuit();
    PhaseResult result = Build();
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    // A quit that is already pending does not stop the build at once: the stages up to 2 still
    // finish, and the first check comes after them.
    EXPECT_EQ(GetGameBuildState().lastStage, 2);
    for (int32_t id : kBuildServices) EXPECT_EQ(ServiceLocator::Get(id), nullptr) << id;
}

TEST_F(GameMainTest, QuitDuringTheBuildStopsAtTheNextCheckKeepingWhatWasRegistered) {
    struct Case {
        int32_t quitAfter;  // the stage after which quit is requested
        int32_t lastStage;  // the last stage that ran to its end
        std::set<int32_t> registered;
    };
    const std::set<int32_t> allButWorld = {20, 15, 19, 23, 22, 14, 11, 13, 25, 9, 10, 2, 8, 17, 26, 21, 18};
    // The distance between the two numbers shows where the quit checks lie. A quit after stage 16
    // is not acted on until stage 25 has ended, so service 16, made in stage 32, is the one left
    // out. A quit after stage 9 still leaves service 14 registered although stage 10 never
    // completes, so that check falls inside stage 10, behind the registration.
    const Case cases[] = {
        {2, 2, {}},
        {4, 4, {}},
        {9, 9, {20, 15, 19, 23, 22, 14}},
        {16, 25, allButWorld},  // the background job was started: it has ended too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quitAfter);
        // Service 14 is made once per process and the preparation steps are counted across builds,
        // so both start afresh for each case; otherwise the sets and the step count would depend
        // on the cases before.
        EventService::ResetForTests();
        EnginePreparation::ResetForTests();
        ResetQuit();
        g_quitAtStage = c.quitAfter;
        PhaseResult result = Build();
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.detail, nullptr);
        EXPECT_EQ(GetGameBuildState().lastStage, c.lastStage);
        std::set<int32_t> registered;
        for (int32_t id : kBuildServices) {
            if (ServiceLocator::Get(id) != nullptr) registered.insert(id);
        }
        EXPECT_EQ(registered, c.registered);
        // The job's single step is expected only when the build got past stage 18: 1 for the last
        // case, which ends at stage 25, and 0 for those that end at 2, 4 and 9.
        EXPECT_EQ(EnginePreparation::StepsRun(), c.lastStage >= 18 ? 1 : 0);
        EXPECT_TRUE(Requests(2, 0x2).empty());  // stage 30 never ran
        ReleaseGameBuild();
        ResetStartRequestQueue();
    }
}

TEST_F(GameMainTest, NoIdentityStopsOnlyAPackagedRun) {
    // A negative answer means that no identity could be had. With unpackaged data the build
    // ignores that and runs through to stage 38.
    EngineIdentity::SetAnswerForTests(-1, "");
    Build();
    EXPECT_EQ(GetGameBuildState().lastStage, 38);
    ReleaseGameBuild();
    ResetStartRequestQueue();

    // With packaged data the same answer makes the build request a quit itself. It ends after
    // stage 4, before stage 6 would have made service 20.
    GetAppCreateChoices().packagedData = 1;
    PhaseResult result = Build();
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(GetGameBuildState().lastStage, 4);
    EXPECT_EQ(ServiceLocator::Get(20), nullptr);
    ResetAppCreateChoices();
    // SetUp does not restore the identity answer, so the usual one is put back here for the tests
    // that follow.
    EngineIdentity::SetAnswerForTests(0, "local");
}

TEST_F(GameMainTest, StartupDataFileIsLoadedSkippedWhenMissingAndCutAtTheBuffer) {
    Build();
    EXPECT_EQ(GetGameBuildState().startupData, nullptr);  // no file: the build goes on
    EXPECT_EQ(GetGameBuildState().lastStage, 38);
    ReleaseGameBuild();
    ResetStartRequestQueue();

    WriteData(R"({"version": 3})");
    Build();
    ASSERT_NE(GetGameBuildState().startupData, nullptr);
    EXPECT_EQ(GetGameBuildState().startupData->root.GetInt(HashName64("version"), 0), 3);
    ReleaseGameBuild();
    ResetStartRequestQueue();

    // Exactly the buffer: it is filled to its last byte with no terminator after the text.
    std::string exact = R"({"version": 4})";
    // 1048576 bytes is the whole buffer. Padding with spaces leaves the JSON valid, so the load
    // succeeds only if the parser goes by the length read and does not look for a terminator.
    exact.resize(1048576, ' ');
    WriteData(exact);
    Build();
    ASSERT_NE(GetGameBuildState().startupData, nullptr);
    EXPECT_EQ(GetGameBuildState().startupData->root.GetInt(HashName64("version"), 0), 4);
    ReleaseGameBuild();
    ResetStartRequestQueue();

    // Larger than the 1 MB buffer: only the buffer is filled, so the text is cut and refused.
    WriteData("{\"pad\": \"" + std::string(1100000, 'x') + "\"}");
    // The file is 9 + 1100000 + 2 bytes long, so the cut at 1048576 falls inside the pad string
    // and the text has no closing quote. The parse fails, yet the build carries on just as it does
    // with no file.
    Build();
    EXPECT_EQ(GetGameBuildState().startupData, nullptr);
    EXPECT_EQ(GetGameBuildState().lastStage, 38);
}

TEST_F(GameMainTest, StartupDataNameThatLeavesTheRootIsNotOpened) {
    std::filesystem::create_directories(root_ + "/sub");
    std::ofstream(root_ + "/sub/escape.json") << R"({"version": 9})";
    char path[256];
    // The formatter takes a bare name and appends ".json". It refuses a name that climbs to the
    // parent directory, one that goes down into a subdirectory, and one with a NUL inside.
    EXPECT_TRUE(FormatStartupDataPath("startup", path, sizeof(path)));
    EXPECT_STREQ(path, "startup.json");
    EXPECT_FALSE(FormatStartupDataPath("../startup", path, sizeof(path)));
    EXPECT_FALSE(FormatStartupDataPath("sub/escape", path, sizeof(path)));
    // The explicit length of 3 keeps the NUL in the string. Built from a plain C string the name
    // would be just "a", and the case would not be tested.
    EXPECT_FALSE(FormatStartupDataPath(std::string("a\0b", 3), path, sizeof(path)));
    GetGameBuildInputs().startupDataName = "../escape";
    Build();
    EXPECT_EQ(GetGameBuildState().startupData, nullptr);
}

TEST_F(GameMainTest, CommandLineRequestsQueueTheFirst1500InOrder) {
    GameBuildInputs& inputs = GetGameBuildInputs();
    inputs.startNames = {"alpha", "none", "beta"};
    inputs.secondNames = {"gamma"};
    // A hundred more than the queue takes from the command line, numbered so that the loop below
    // can tell which were kept and in what order.
    for (int i = 0; i < 1600; ++i) inputs.commandLineRequests.push_back("request" + std::to_string(i));
    Build();
    // The reserved name is skipped.
    EXPECT_EQ(Requests(2, 0x2), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    const std::vector<std::string> commandLine = Requests(1, 0x1);
    ASSERT_EQ(commandLine.size(), 1500u);
    for (size_t i = 0; i < commandLine.size(); ++i) ASSERT_EQ(commandLine[i], "request" + std::to_string(i));
    const std::vector<QueuedStartRequest>& queued = GetStartRequestQueue()->requests;
    // The command-line requests are the last thing the build queues, so the end of the queue is
    // the last of the 1500 that were kept, and request1500 to request1599 are dropped.
    EXPECT_EQ(queued.back().name, std::string("request1499"));
    EXPECT_EQ(GetStartRequestQueue()->batchCount, 1);
    EXPECT_EQ(EngineEntries::LastStarted(), nullptr);  // command-line requests: no start entry
}

TEST_F(GameMainTest, StartEntryDispatch) {
    const uint64_t town = HashName64("town");
    const uint64_t recordA = 0xa1, recordB = 0xb2;
    // Columns after provider are the expected key and value of the started entry, the expected
    // default key, and how often the entry table is reset. Text after "@" becomes the value:
    // "town@north" starts town with the hash of "north". The special starts take key and value
    // from the start records, so the first starts recordA with 5. An empty entry asks for the
    // default only with a provider and without start names. The table is reset only when a named
    // entry starts.
    struct Case {
        const char* entry;
        bool startNames;
        bool provider;
        uint64_t startedKey;  // 0: no named entry started
        uint64_t startedValue;
        uint64_t defaultKey;
        int32_t resets;
    };
    const Case cases[] = {
        {"town", false, true, town, 0, 0, 1},
        {"town@north", false, true, town, HashName64("north"), 0, 1},
        {"nowhere", false, true, 0, 0, 0, 0},
        {kFirstSpecialStart, false, true, recordA, 5, 0, 1},
        {kSecondSpecialStart, false, true, recordB, 0, 0, 1},
        {"", false, true, 0, 0, kDefaultStartKey, 0},
        {"", true, true, 0, 0, 0, 0},
        {"", false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Clears the last started entry, the last default key and the reset count, all of which
        // the expectations below read as if this were the first build.
        EngineEntries::ResetForTests();
        EngineEntries::Add(town);
        EngineEntries::Add(recordA);
        EngineEntries::Add(recordB);
        *EngineEntries::StartRecords() = EngineStartRecords{recordA, 5, recordB, 0};
        EngineEntries::SetDefaultProvider(c.provider);
        // Both inputs are written in every round, because the global inputs keep whatever the
        // previous case set.
        GetGameBuildInputs().startEntry = c.entry;
        GetGameBuildInputs().startNames =
            c.startNames ? std::vector<std::string>{"alpha"} : std::vector<std::string>{};
        Build();
        const EngineEntry* started = EngineEntries::LastStarted();
        SCOPED_TRACE(c.entry);
        // Zero stands for no entry started, which works because none of the three added keys is 0.
        EXPECT_EQ(started != nullptr ? started->key : 0, c.startedKey);
        if (started != nullptr) {
            EXPECT_EQ(started->lastValue, c.startedValue);
        }
        EXPECT_EQ(EngineEntries::LastDefaultKey(), c.defaultKey);
        EXPECT_EQ(EngineEntries::TableResets(), c.resets);
        ReleaseGameBuild();
        ResetStartRequestQueue();
    }
    // Readiness follows the stored value: not ready at 0, ready at 1. The value is global, so it
    // is put back to 0.
    EXPECT_FALSE(DefaultStartReady());
    SetDefaultStartValue(1);
    EXPECT_TRUE(DefaultStartReady());
    SetDefaultStartValue(0);
}

TEST_F(GameMainTest, LowTickByteSetsHowOftenTheRandomGeneratorAdvances) {
    // The draws of the build itself are the same in both runs; only the tick steps differ.
    std::vector<uint32_t> draws;
    // The low bytes are 0x00 and 0x03, so the builds advance the generator by 0 and 3 extra steps.
    // The upper byte is the same in both and must have no influence.
    for (uint64_t ticks : {uint64_t{0x1200}, uint64_t{0x1203}}) {
        SetManualTicks(true, ticks);
        SeedRandom(99);
        Build();
        draws.push_back(RandomUInt());
        EXPECT_EQ(GetGameBuildState().randomSteps, ticks & 0xff);
        ReleaseGameBuild();
        ResetStartRequestQueue();
    }
    // Seeding again with 99 replays the sequence both builds drew from, so the place of a draw in
    // it tells how many numbers were consumed before it. The difference between the two places is
    // then the difference in steps, 3 - 0.
    SeedRandom(99);
    std::vector<uint32_t> sequence;
    for (int i = 0; i < 4096; ++i) sequence.push_back(RandomUInt());
    auto position = [&](uint32_t value) {
        return std::find(sequence.begin(), sequence.end(), value) - sequence.begin();
    };
    // Find answers 4096 for a value that is missing. Staying below 4093 also leaves room for the
    // second draw three places later, at 4095 at most.
    ASSERT_LT(position(draws[0]), 4093);
    EXPECT_EQ(position(draws[1]) - position(draws[0]), 3);
}

TEST_F(GameMainTest, AFixedStepRunsTickCountIsItsSteppedTimeInTicks) {
    // A recognisable real tick count, which must show up without a fixed step and must no longer
    // do so once one is set.
    SetManualTicks(true, 0x1234);
    EXPECT_EQ(RunTickCount(), 0x1234u) << "without a fixed step: the real tick count";
    SetFixedFrameSecondsForTests(1.0f / 30.0f);
    struct Case {
        GameTime stepped;
        uint64_t ticks;
    };
    // One second is 1,000,000,000 ticks, so 3.25 seconds give 3,250,000,000. Time before zero
    // counts as zero, and 5000 seconds give a number well past 32 bits, which a narrower
    // intermediate would cut.
    for (const Case& c : {Case{0, 0}, Case{-kTimeUnitsPerSecond, 0},
                          Case{kTimeUnitsPerSecond * 3 + kTimeUnitsPerSecond / 4, 3250000000u},
                          Case{kTimeUnitsPerSecond * 5000, 5000000000000u}}) {
        frame_->realTime = c.stepped;
        EXPECT_EQ(RunTickCount(), c.ticks) << c.stepped;
    }
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    EXPECT_EQ(RunTickCount(), 0u) << "no clock yet: nothing stepped";
    ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
    ResetFrameLoop();
}

TEST_F(GameMainTest, AFixedStepRunAdvancesTheRandomGeneratorByItsSimulatedTicks) {
    // Real ticks differ between the runs; the simulated clock does not, so neither do the draws.
    struct Case {
        GameTime stepped;  // unscaled seconds the run's frames have stepped
        uint32_t steps;
    };
    // The steps are the low byte of the simulated ticks: 250,000,000 is 0xEE6B280 and gives 0x80;
    // 1,500,999,999 is 0x5977713F and gives 0x3f.
    for (const Case& c :
         {Case{0, 0}, Case{kTimeUnitsPerSecond / 4, 0x80},                          // 250,000,000 ticks
          Case{kTimeUnitsPerSecond * 3 / 2 + kTimeUnitsPerSecond / 1000, 0x3f}}) {  // 1,500,999,999
        SCOPED_TRACE(c.stepped);
        SetFixedFrameSecondsForTests(1.0f / 30.0f);
        std::vector<uint32_t> draws;
        // The real ticks end in 0x00 and 0x63. If the build still used them, the generator would
        // advance by 0 and 99 steps and the two draws would differ.
        for (uint64_t ticks : {uint64_t{0x1200}, uint64_t{0x1263}}) {
            SetManualTicks(true, ticks);
            frame_->realTime = c.stepped;
            SeedRandom(99);
            Build();
            EXPECT_EQ(GetGameBuildState().randomSteps, c.steps);
            draws.push_back(RandomUInt());
            ReleaseGameBuild();
            ResetStartRequestQueue();
        }
        EXPECT_EQ(draws[0], draws[1]);
        ResetFrameLoop();
    }
}

TEST_F(GameMainTest, TypeFilterAsksTheProviderOnlyForThreeAndFour) {
    // These values pass with no provider set, while 3 and 4 are refused for want of one.
    for (uint32_t value : {0u, 1u, 2u, 5u, 100u}) EXPECT_TRUE(FilterTypeCallback(value)) << value;
    EXPECT_FALSE(FilterTypeCallback(3));
    EXPECT_FALSE(FilterTypeCallback(4));
    // The provider accepts 4 alone, so the two checks below show that its answer is passed on for
    // each value and is not a blanket yes.
    EngineTypeFilter::SetProvider([](uint32_t value) { return value == 4; });
    EXPECT_FALSE(FilterTypeCallback(3));
    EXPECT_TRUE(FilterTypeCallback(4));
    EngineTypeFilter::SetProvider(nullptr);
}

TEST_F(GameMainTest, HandsOverHooksBusIdentityAndQueryBatch) {
    EngineIdentity::SetAnswerForTests(0, "build-7");
    Build();
    // The engine reaches the game through tables of function pointers, so comparing addresses is
    // enough to show that the build put the right function in each slot.
    const SpawnHookTable& hooks = GetSpawnHookTable();
    EXPECT_EQ(hooks.shouldSpawn, &SpawnHooks::ShouldSpawn);
    EXPECT_EQ(hooks.afterBatch, &SpawnHooks::AfterBatch);
    EXPECT_EQ(GetDefinitionReader(), &FillRecordFromDefinition);
    EXPECT_STREQ(app_->identityText, "build-7");
    const int32_t ids[] = {5, 7, 6};
    for (int32_t id : ids) EXPECT_NE(EngineBus::FindById(id), nullptr) << id;
    const EngineBusEntry* first = EngineBus::FindById(5);
    EXPECT_TRUE(first->hasValue);
    EXPECT_TRUE(first->hasPair);
    EXPECT_EQ(first->pair[0], 0.0f);
    EXPECT_NE(GetQueryBatch()->resultStorage, nullptr);
    // A fresh batch has its result storage but has not been submitted in any frame, which -1
    // marks.
    EXPECT_EQ(GetQueryBatch()->submitFrame, -1);
    const EngineGameSlots* slots = GetEngineGameSlots();
    EXPECT_EQ(slots->stimulusQuery, &StimulusRing::Query);
    EXPECT_EQ(slots->gameplayDebug, &GameplayDebugCallback);
    EXPECT_EQ(slots->typeMatch, &AreNamesCompatible);
    // Service 19 turns names into entities through the game's two callbacks.
    const auto* service19 = ServiceLocator::GetAs<StageWorldService>(19);
    ASSERT_NE(service19, nullptr);
    EXPECT_EQ(service19->record.resolve, &ResolveNameToEntity);
    EXPECT_EQ(service19->record.resolveHandle, &ResolveNameToHandle);
    EXPECT_EQ(service19->record.capacity, 10000);
    EXPECT_EQ(service19->record.recordSize, 592);
    EXPECT_EQ(slots->optionValue, 0);  // no forced option
    // The answer outlives the test, as SetUp leaves it alone.
    EngineIdentity::SetAnswerForTests(0, "local");
}

// Each value is bound to its pair only when both entries exist, and to its single key alone.
TEST_F(GameMainTest, ValueBindingsBindOnlyToEntriesThatExist) {
    EngineKeyedEntries::Add(kValueBindingKeys[0].pair[0]);
    EngineKeyedEntries::Add(kValueBindingKeys[0].pair[1]);
    EngineKeyedEntries::Add(kValueBindingKeys[0].single);
    EngineKeyedEntries::Add(kValueBindingKeys[1].pair[0]);  // its pair partner is missing
    EngineKeyedEntries::Add(kValueBindingKeys[2].single);
    Build();
    // The engine holds addresses into the build state's array, not copies, so a change to
    // values[0] is seen through both keys of the pair and the single key. Index 1 has half a pair
    // and stays unbound; index 2 shows that a single key needs no pair.
    uint32_t* values = GetGameBuildState().boundValues;
    EXPECT_EQ(EngineKeyedEntries::BoundValue(kValueBindingKeys[0].pair[0]), &values[0]);
    EXPECT_EQ(EngineKeyedEntries::BoundValue(kValueBindingKeys[0].pair[1]), &values[0]);
    EXPECT_EQ(EngineKeyedEntries::BoundValue(kValueBindingKeys[0].single), &values[0]);
    EXPECT_EQ(EngineKeyedEntries::BoundValue(kValueBindingKeys[1].pair[0]), nullptr);
    EXPECT_EQ(EngineKeyedEntries::BoundValue(kValueBindingKeys[2].single), &values[2]);
}

TEST_F(GameMainTest, SlotTableGetsItsEntriesInStagesElevenAndThirtySix) {
    struct Case {
        bool singleEntry;
        std::vector<SlotObjectKind> kinds;
        std::vector<uint8_t> settings;
        std::vector<std::array<uint8_t, 2>> extras;
    };
    // Without the single-entry setting the table gets six objects, with it three. The expected
    // lists run in slot order, so they check the order of adding as well as the content.
    const Case cases[] = {
        {false,
         {SlotObjectKind::kFirst, SlotObjectKind::kFirst, SlotObjectKind::kThird, SlotObjectKind::kThird,
          SlotObjectKind::kThird, SlotObjectKind::kThird},
         {0xff, 0, 5, 2, 5, 2},
         {{1, 0}, {0, 0}, {0, 1}, {0, 0}, {1, 1}, {1, 0}}},
        {true,
         {SlotObjectKind::kSecond, SlotObjectKind::kFourth, SlotObjectKind::kFourth},
         {0xff, 1, 0},
         {{0, 0}, {0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.singleEntry);
        SetSingleEntrySettingForTests(c.singleEntry);
        Build();
        const BuildSlotTableOwner* owner = GetBuildSlotTableOwner();
        // Asserted, not merely expected, because the loop below indexes the slots by this count
        // and goes through their object pointers.
        ASSERT_EQ(owner->registry.objects.size(), c.kinds.size());
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            const SlotTable16::Slot& slot = owner->table.slots[i];
            ASSERT_NE(slot.object, nullptr);
            EXPECT_EQ(slot.object->kind, c.kinds[i]) << i;
            EXPECT_EQ(slot.setting, c.settings[i]) << i;
            EXPECT_EQ(slot.weight, 1) << i;
            EXPECT_EQ(slot.object->extra[0], c.extras[i][0]) << i;
            EXPECT_EQ(slot.object->extra[1], c.extras[i][1]) << i;
            // The objects share one context; comparing against slot 0 checks this without needing
            // to know the pointer itself.
            EXPECT_EQ(slot.object->context, owner->table.slots[0].object->context);
        }
        // The first slot after the filled ones must be empty, which catches an entry that reached
        // the table without being counted in the registry.
        EXPECT_EQ(owner->table.slots[c.kinds.size()].object, nullptr);
        ReleaseGameBuild();
        ResetStartRequestQueue();
    }
}

TEST_F(GameMainTest, DeveloperMenuLinksFollowTheDevelopmentModeAndLeaveWithTheBuild) {
    for (bool development : {false, true}) {
        SCOPED_TRACE(development);
        // The mode has to be set before Build, which decides then which links to add. Running the
        // plain mode first means a gameplay link seen in the second round was made by that round.
        SetEngineModeForTests(0, development);
        Build();
        MenuItem* engine = DebugMenu::FindByPath(DebugMenu::Root(), "engine");
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(static_cast<MenuLink*>(engine)->page, DebugMenu::EnginePage());
        MenuItem* gameplay = DebugMenu::FindByPath(DebugMenu::Root(), "gameplay");
        EXPECT_EQ(gameplay != nullptr, development);
        ReleaseGameBuild();
        ResetStartRequestQueue();
        // Releasing a build must unlink its items from the menu; otherwise the next round would
        // find the old link and not its own.
        EXPECT_EQ(DebugMenu::FindByPath(DebugMenu::Root(), "engine"), nullptr);
    }
}

TEST_F(GameMainTest, ShellRequestsCarryTheFrameDriverCallbacks) {
    // Three separate lambdas are three distinct functions with distinct addresses, so callbacks
    // handed over in the wrong order are noticed.
    StartRequestCallback callbacks[3] = {[] {}, [] {}, [] {}};
    SetShellRequestCallbacks(callbacks[0], callbacks[1], callbacks[2]);
    for (bool second : {false, true}) {
        GetGameBuildInputs().secondShellRequest = second;
        Build();
        std::vector<std::string> expected = {kShellRequestNames[0], kShellRequestNames[1],
                                             kShellRequestNames[2], kShellCallbackRequestNames[0]};
        // The second callback request is the only optional one, and it takes its place between the
        // first and the third rather than at the end.
        if (second) expected.push_back(kShellCallbackRequestNames[1]);
        expected.push_back(kShellCallbackRequestNames[2]);
        expected.push_back(kStartRequestName);
        EXPECT_EQ(Requests(1, 0x6), expected);
        // Keyed by name, since the position of a request shifts with the optional one. The plain
        // shell requests and the start request are expected to carry a null callback.
        std::map<std::string, StartRequestCallback> carried;
        for (const QueuedStartRequest& request : GetStartRequestQueue()->requests)
            carried[request.name] = request.callback;
        EXPECT_EQ(carried[kShellRequestNames[0]], nullptr);
        EXPECT_EQ(carried[kShellCallbackRequestNames[0]], callbacks[0]);
        EXPECT_EQ(carried[kShellCallbackRequestNames[2]], callbacks[2]);
        EXPECT_EQ(carried[kStartRequestName], nullptr);
        ReleaseGameBuild();
        ResetStartRequestQueue();
    }
    // The callbacks are global and SetUp does not clear them.
    SetShellRequestCallbacks(nullptr, nullptr, nullptr);
}

// Start names that name a group queue the members the engine does not know yet.
TEST_F(GameMainTest, GroupStartNamesExpandIntoTheirUnknownMembers) {
    const uint64_t group = Hash("town-pack");
    EngineGroups::AddMember(group, "house", false);
    EngineGroups::AddMember(group, "well", false);
    // The last argument marks a member that a packaged run leaves out: the packaged case below
    // expects "house" without "editor-grid".
    EngineGroups::AddMember(group, "editor-grid", true);
    // Once "well" is known to the data service, no expansion queues it, so it appears in none of
    // the expected lists.
    DataService::Learn(Hash("well"));
    EngineGroups::AddMember(kAlwaysLoadListKey, "core-sounds", false);
    struct Case {
        bool forbid;
        bool packaged;
        bool alwaysLoad;
        bool service23;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> always = {"core-sounds", kAlwaysLoadNames[0], kAlwaysLoadNames[1],
                                             kAlwaysLoadNames[2]};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // With expansion forbidden the group's own name is queued in place of its members. The
    // always-load names follow the start names when the run is packaged or asks for them, and a
    // yes from service 23 adds two more at the end.
    const Case cases[] = {
        {false, false, false, false, {"house", "editor-grid", "second"}},
        {true, false, false, false, {"town-pack", "second"}},
        {false, true, false, false, with({"house", "second"}, always)},
        {false, false, true, true,
         with(with({"house", "editor-grid", "second"}, always),
              {kService23LoadNames[0], kService23LoadNames[1]})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forbid << c.packaged << c.alwaysLoad << c.service23);
        GameBuildInputs& inputs = GetGameBuildInputs();
        inputs.startNames = {"town-pack"};
        inputs.secondNames = {"second"};
        inputs.forbidGroupExpansion = c.forbid;
        inputs.alwaysLoad = c.alwaysLoad;
        GetAppCreateChoices().packagedData = c.packaged;
        g_service23Answer = c.service23;
        // Service 23 appears in stage 9 and its answer is read for the requests of stage 30, so
        // stage 29 is a point where it exists and can still be set. The lambda captures nothing,
        // as the observer is a plain function pointer, and therefore reads the case's answer from
        // a global. It replaces Observe until TearDown.
        SetGameBuildStageObserver([](int32_t stage) {
            if (stage == 29) ServiceLocator::GetAs<TemplateService>(23)->answer = g_service23Answer;
        });
        // The update count runs on over the builds, so each case measures its own share as a
        // difference.
        const int32_t updates = DataService::UpdateCount();
        Build();
        EXPECT_EQ(Requests(2, 0x2), c.expected);
        EXPECT_EQ(DataService::UpdateCount() - updates, 3);  // the shell's update and stage 30's two
        ReleaseGameBuild();
        ResetStartRequestQueue();
        ResetAppCreateChoices();
    }
}

// The background job runs the first preparation step, and the second only after a first
// that succeeded when the second is asked for; it has ended when the build returns.
TEST_F(GameMainTest, BackgroundPreparationRunsItsStepsBeforeTheBuildReturns) {
    struct Case {
        bool reduced;
        bool granted;
        int32_t firstCode;
        bool second;
        bool started;
        int32_t steps;
    };
    // In the third case the first step ends with code 3, so the second is asked for but not run.
    // In the last two cases, permission refused and reduced mode, the job is not started and no
    // step is counted.
    const Case cases[] = {
        {false, true, 0, false, true, 1},  {false, true, 0, true, true, 2}, {false, true, 3, true, true, 1},
        {false, false, 0, true, false, 0}, {true, true, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reduced << c.granted << c.firstCode << c.second);
        EnginePreparation::ResetForTests();
        EnginePreparation::SetAnswersForTests(c.granted, c.firstCode);
        GetGameBuildInputs().reducedMode = c.reduced;
        GetGameBuildInputs().secondPreparation = c.second;
        GetGameBuildInputs().forcedOption = true;
        Build();
        EXPECT_EQ(GetGameBuildState().backgroundJobStarted, c.started);
        EXPECT_EQ(EnginePreparation::StepsRun(), c.steps);
        // The forced option is on in each case, so it must reach the engine's slot whether or not
        // the background job runs.
        EXPECT_EQ(GetEngineGameSlots()->optionValue, 1);
        ReleaseGameBuild();
        ResetStartRequestQueue();
    }
}

// Service 0 sees the build start and end; the engine objects of stages 4, 10 and 19 are kept;
// the pending display changes are applied once and cleared; the start names are taken up.
TEST_F(GameMainTest, BuildMarksServiceZeroKeepsItsEngineObjectsAndAppliesPendingChanges) {
    // The engine objects and their call counts are kept across builds in the process; without the
    // reset, a releaseCalls of 1 would depend on which tests ran before.
    ResetBuildObjectsForTests();
    ResetDebugMenuBuildersForTests();
    GetEngineOptionPageValues()[1] = 7;
    PendingDisplayChanges& display = GetPendingDisplayChanges();
    // Changes 0 and 2 are pending and 1 is not, with 3 as the value of the keyed change. The gap
    // in the middle shows that each change is looked at on its own.
    display = {{1, 0, 1}, 3};
    GetGameBuildInputs().startNames = {"level/one"};
    app_->built = 1;

    Build();
    EXPECT_EQ(app_->buildStarted, 1);
    EXPECT_EQ(app_->built, 1);
    EXPECT_EQ(app_->startNamesCalls, 1);
    EXPECT_EQ(app_->startNamesMode, 0);
    EXPECT_EQ(frame_->started, 1);
    const GameBuildState& state = GetGameBuildState();
    ASSERT_NE(state.taggedObject, nullptr);
    EXPECT_EQ(state.taggedObject->kind, 65u);
    ASSERT_NE(state.eventStageObject, nullptr);
    EXPECT_EQ(state.eventStageObject->kind, 10u);
    ASSERT_NE(state.recordTable, nullptr);
    // The table must start on its declared alignment, which a block taken from the heap with
    // default alignment need not do.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(state.recordTable) % kEngineBuildRecordAlignment, 0u);
    for (int32_t i = 0; i < kEngineBuildRecordCount; ++i) EXPECT_EQ(state.recordTable[i].words[3], 0u);
    EXPECT_EQ(DebugMenuPage::EngineObject()->releaseCalls, 1);
    EXPECT_EQ(GetOptionPageRecord()->values[1], 7u);
    const EngineDisplayState* applied = GetEngineDisplayState();
    EXPECT_EQ(applied->changes[0], 1);
    EXPECT_EQ(applied->changes[1], 0);
    EXPECT_EQ(applied->changes[2], 1);
    EXPECT_EQ(applied->lastKey, kKeyedDisplayChangeKey);
    EXPECT_EQ(applied->lastValue, 3);
    // The build clears what it has applied; the second build below depends on this to leave the
    // display alone.
    EXPECT_EQ(display.pending[0] + display.pending[1] + display.pending[2], 0);

    ReleaseGameBuild();
    ResetStartRequestQueue();
    EventService::ResetForTests();
    GetGameBuildInputs().startNames.clear();
    Build();  // nothing pending any more: nothing applied again; no start names to take up
    // The display state belongs to the engine and not to the build, so the pointer still holds
    // after the release. Its counts staying at 1 show that the second build applied nothing.
    EXPECT_EQ(applied->changes[0], 1);
    EXPECT_EQ(applied->changes[2], 1);
    EXPECT_EQ(app_->startNamesCalls, 1);
    ResetBuildObjectsForTests();
}

// A quit during the build leaves service 0 marked started but not built.
TEST_F(GameMainTest, QuitDuringTheBuildLeavesServiceZeroUnbuilt) {
    // Stage 9 lies after the point where the start is marked and well before the end, where built
    // would be set.
    g_quitAtStage = 9;
    Build();
    EXPECT_EQ(app_->buildStarted, 1);
    EXPECT_EQ(app_->built, 0);
}

// A missing service-13 flag stops the build through the assertion chain, reported at GameMain.
std::string g_assertFunction;

TEST_F(GameMainTest, MissingServiceThirteenFlagAssertsAtGameMain) {
    // The fixture has already set a throwing hook. It is saved here and put back at the end, so
    // that ScopedAssertThrow finds the state it expects.
    const AssertReportHook previous = GetAssertReportHook();
    // The hook is a plain function pointer and cannot capture, so the function name goes out
    // through a global. Throwing is what ends the build here, because the hook must not return
    // into code that assumed the flag was set.
    SetAssertReportHook([](const char*, const char*, const char* function, int, const char*) {
        g_assertFunction = function;
        throw std::runtime_error("assert");
    });
    SetService13FlagForTests(false);
    EXPECT_THROW(Build(), std::runtime_error);
    HeapScope::Pop();  // the build left through the exception with its heap pushed
    SetService13FlagForTests(true);
    SetAssertReportHook(previous);
    EXPECT_NE(g_assertFunction.find("GameMain"), std::string::npos) << g_assertFunction;
    // Stage 15 is the last to complete: the flag is checked in stage 16, the stage in which
    // services 11 and 13 otherwise appear.
    EXPECT_EQ(GetGameBuildState().lastStage, 15);
}

// A heap with nothing left to give, as heap 40 is when its region is used up.
class ExhaustedHeap final : public Allocator {
public:
    // Every request fails whatever its size, so the build breaks at the first block it wants from
    // this heap. Free has nothing to do, as no block was ever handed out.
    void* Alloc(size_t, size_t) override { return nullptr; }
    void Free(void*, size_t, size_t) override {}
    // The name is part of the expected message, where it stands before the heap's id: "heap menu
    // (40)".
    const char* Name() const override { return "menu"; }
};

TEST_F(GameMainTest, AnExhaustedHeapStopsTheBuildSayingWhichHeapHowManyBytesAndWhat) {
    ExhaustedHeap menuHeap;
    const int32_t menuHeapId = 40;
    HeapRegistry::Register(&menuHeapId, &menuHeap);
    ScopedLogCapture log;
    std::string message;
    try {
        Build();
    } catch (const AssertionFailure& failure) {
        message = failure.message;
    }
    HeapScope::Pop();  // the build left through the exception with its heap pushed
    // The heap is a local of this test, so its registration must not outlast it.
    HeapRegistry::Register(&menuHeapId, nullptr);
    // The byte count is taken from sizeof, so the expected text follows the type when its layout
    // changes.
    EXPECT_NE(message.find("out of memory: heap menu (40) has no block of " +
                           std::to_string(sizeof(DefinitionList)) + " bytes for the definition list"),
              std::string::npos)
        << message;
    EXPECT_TRUE(log.Contains("out of memory: heap menu (40)")) << "the line is written, not only reported";
    EXPECT_EQ(GetGameBuildState().lastStage, 11) << "the build stopped at the stage that needed the block";
}

// The start-up data's start entry and world limits reach the build: a start entry the command
// line named stays, and a value of the wrong type or out of range is named and changes nothing.
TEST_F(GameMainTest, StartupDataSetsTheStartEntryAndTheWorldsFarLimits) {
    const uint64_t town = HashName64("town");
    const uint64_t harbour = HashName64("harbour");
    struct Case {
        const char* name;
        const char* data;
        const char* commandLineEntry;
        uint64_t startedKey;
        float farDistance;
        uint32_t farCount;
        const char* message;  // a line the build must write, or null for none
    };
    // The cases with no valid limits show the defaults, 120 and 12. A whole number such as 80 is
    // accepted as a distance, but a fraction such as 2.5 is refused as a count. A refused value
    // leaves its default in place and does not stop the build.
    const Case cases[] = {
        {"both", R"({"startEntry": "town", "world": {"farLimitDistance": 55.5, "farLimitCount": 7}})", "",
         town, 55.5f, 7, nullptr},
        {"whole distance", R"({"world": {"farLimitDistance": 80}})", "", 0, 80.0f, 12, nullptr},
        {"command line first", R"({"startEntry": "town"})", "harbour", harbour, 120.0f, 12, nullptr},
        {"entry not a text", R"({"startEntry": 5})", "", 0, 120.0f, 12, "\"startEntry\" is not a text"},
        {"no such entry", R"({"startEntry": "nowhere"})", "", 0, 120.0f, 12,
         "start entry \"nowhere\" names no entry"},
        {"world not an object", R"({"world": 3})", "", 0, 120.0f, 12, "\"world\" is not an object"},
        {"distance too far", R"({"world": {"farLimitDistance": 5000.0}})", "", 0, 120.0f, 12,
         "\"world.farLimitDistance\" is not a number from 0 to 1000"},
        {"count a fraction", R"({"world": {"farLimitCount": 2.5}})", "", 0, 120.0f, 12,
         "\"world.farLimitCount\" is not a whole number from 0 to 12"},
        {"count of a text", R"({"world": {"farLimitCount": "six"}})", "", 0, 120.0f, 12,
         "\"world.farLimitCount\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineEntries::ResetForTests();
        EngineEntries::Add(town);
        EngineEntries::Add(harbour);
        // The limits are globals that only a valid value overwrites, so the 55.5 and 7 of the
        // first case would otherwise show up in the next.
        WorldUpdate::ResetLimits();
        WriteData(c.data);
        GetGameBuildInputs().startEntry = c.commandLineEntry;
        ScopedLogCapture log;
        Build();
        const EngineEntry* started = EngineEntries::LastStarted();
        EXPECT_EQ(started != nullptr ? started->key : 0, c.startedKey);
        EXPECT_FLOAT_EQ(FarLimitDistance, c.farDistance);
        EXPECT_EQ(FarLimitCount, c.farCount);
        if (c.message != nullptr) {
            EXPECT_TRUE(log.Contains(c.message));
        } else {
            // Valid data must pass without any complaint, so the prefix of such lines is looked
            // for and not one particular message.
            EXPECT_FALSE(log.Contains("start-up data:"));
        }
        ReleaseGameBuild();
        ResetStartRequestQueue();
    }
    WorldUpdate::ResetLimits();
}

// The session mode is the command line's, else the start-up data's, else 0; a build sets it
// every time, so no run keeps the mode of the run before it.
TEST_F(GameMainTest, TheSessionModeComesFromTheCommandLineElseTheStartupData) {
    struct Case {
        const char* name;
        const char* data;
        const char* commandLine;  // null: none
        int32_t mode;
        const char* message;
    };
    const Case cases[] = {
        {"from the data", R"({"sessionMode": 3})", nullptr, 3, nullptr},
        {"absent", R"({})", nullptr, 0, nullptr},
        {"the command line first", R"({"sessionMode": 3})", "-sessionmode=4", 4, nullptr},
        {"out of range", R"({"sessionMode": 9})", nullptr, 0,
         "\"sessionMode\" is not a whole number from 0 to 6"},
        {"not a number", R"({"sessionMode": "three"})", nullptr, 0, "\"sessionMode\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected modes are 3, 0 and 4, so a leftover 5 would prove that the build had not
        // set the mode.
        SetSessionMode(5);  // what a run before this one left
        std::vector<std::string> arguments{"game"};
        if (c.commandLine != nullptr) arguments.emplace_back(c.commandLine);
        std::vector<char*> argv;
        // The pointers are taken only once the argument list is complete, because adding a string
        // can move the ones already stored.
        for (std::string& a : arguments) argv.push_back(a.data());
        EngineSettings::ParseCommandLine(static_cast<int32_t>(argv.size()), argv.data());
        WriteData(c.data);
        ScopedLogCapture log;
        Build();
        EXPECT_EQ(GetSessionMode(), c.mode);
        if (c.message != nullptr) {
            EXPECT_TRUE(log.Contains(c.message));
        }
        ReleaseGameBuild();
    }
    // Parsing a command line with nothing but the program's name drops the -sessionmode option, so
    // later tests do not inherit it.
    char name[] = "game";
    char* plain[] = {name};
    EngineSettings::ParseCommandLine(1, plain);
    SetSessionMode(0);
}

// The start-up data's team relations reach the engine's table for as long as the build
// lasts: hostility one way, alliance both; a pair that is not two teams is named and left out.
TEST_F(GameMainTest, StartupDataSetsTheTeamRelationsUntilTheBuildIsReleased) {
    WriteData(
        R"({"world": {"hostileTeams": [[3, 4], [7], [1, 300], "x", [0, 255]], "alliedTeams": [[3, 5]]}})");
    ScopedLogCapture log;
    Build();
    EXPECT_TRUE(TeamRelations::Test(3, 4));
    // The data lists only 3 against 4, so the reverse stays false; the allied pair 3 and 5 is
    // tested in both orders because alliance is set both ways.
    EXPECT_FALSE(TeamRelations::Test(4, 3));
    EXPECT_TRUE(TeamRelations::AreAllied(3, 5));
    EXPECT_TRUE(TeamRelations::AreAllied(5, 3));
    // 300 cut to eight bits is 44, so this would be true if the number were narrowed before its
    // range was checked.
    EXPECT_FALSE(TeamRelations::Test(1, 44)) << "300 is no team: nothing of its pair is kept";
    EXPECT_TRUE(TeamRelations::Test(0, 255)) << "both ends of the team range are teams";
    // Items are counted from 0: [7] is too short, [1, 300] is out of range and "x" is no list.
    // Items 0 and 4 are the valid pairs.
    for (int item : {1, 2, 3}) {
        EXPECT_TRUE(log.Contains("item " + std::to_string(item) +
                                 " of \"world.hostileTeams\" is not two teams from 0 to 255"))
            << item;
    }
    ReleaseGameBuild();
    ResetStartRequestQueue();
    EXPECT_FALSE(TeamRelations::Test(3, 4));
    EXPECT_FALSE(TeamRelations::AreAllied(3, 5));

    WriteData(R"({"world": {"alliedTeams": 2}})");
    ScopedLogCapture second;
    Build();
    EXPECT_TRUE(second.Contains("\"world.alliedTeams\" is not a list; it is ignored"));
    ReleaseGameBuild();
    ResetStartRequestQueue();
}

// The start-up data's slot carriers are filed with the engine until the build is released; an
// item that is not [key, slot mask, asked mask or -1, all] is named and left out.
TEST_F(GameMainTest, StartupDataFilesTheSlotCarriersUntilTheBuildIsReleased) {
    WriteData(
        R"({"world": {"slotCarriers": [[9, 5, -1, 0], [10, 70000, 1, 0], [11, 1, -2, 0], [12, 1, 3, 2], [13, 1],)"
        R"( [14, 3, 2, 1]]}})");
    ScopedLogCapture log;
    Build();
    // Of six items only the first and the last are well formed. They are filed next to each other
    // as 0 and 1, with no gaps for the refused ones.
    ASSERT_EQ(SlotCarriers::Count(), 2);
    SlotCarrierCheck first = {};
    SlotCarrierCheck second = {};
    ASSERT_TRUE(SlotCarriers::Get(0, &first));
    ASSERT_TRUE(SlotCarriers::Get(1, &second));
    EXPECT_EQ(first.definition.key, 9u);
    EXPECT_EQ(first.definition.slotMask, 5);
    // The -1 in the data means asking about all slots and becomes a mask with every bit set. No
    // other negative number is taken: -2 in the third item is refused.
    EXPECT_EQ(first.mask, 0xffffffffu);
    EXPECT_EQ(first.all, 0);
    EXPECT_EQ(second.definition.key, 14u);
    EXPECT_EQ(second.mask, 2u);
    EXPECT_EQ(second.all, 1);
    // In order: the slot mask 70000 is too large, the asked mask is -2, the last number is 2 and
    // not 0 or 1, and the item is cut short after two numbers.
    for (int item : {1, 2, 3, 4})
        EXPECT_TRUE(log.Contains("item " + std::to_string(item) + " of \"world.slotCarriers\" is not"))
            << item;
    ReleaseGameBuild();
    ResetStartRequestQueue();
    EXPECT_EQ(SlotCarriers::Count(), 0);
}

// The start-up data's interaction points stand in the list of their kind; a sixth number gives
// the type code the point's record carries, and an item of another shape is named and left out.
TEST_F(GameMainTest, StartupDataPlacesInteractionPointsWithTheirTypeCodes) {
    WriteData(
        R"({"world": {"interactionKinds": [{"kind": 67}], "interactionPoints": [[5, 67, 1, 0, 2], [6, 67, 3, 0, 2, 1],)"
        R"( [7, 67, 4, 0, 2, 256], [8, 67, 4, 0, 2, -1], [9, 67, 4, 0, 2, 1, 1], [10, 67, 5, 0, 2, 0]]}})");
    ScopedLogCapture log;
    Build();
    // Room for more than the six items of the data, so a wrongly kept point would raise the count
    // and not be cut off by the buffer.
    InteractionRecord listed[8];
    ASSERT_EQ(InteractionPoints::CollectOfKind(67, listed, 8), 3);
    const struct {
        uint16_t pointId;
        uint8_t type;
    } placed[] = {{5, 67}, {6, 1}, {10, 0}};
    // Point 5 has no sixth number and takes its kind, 67, as its type. Point 10 gives 0 and keeps
    // it, so 0 is a code in its own right and not a sign that none was given. The codes 256 and -1
    // and the item with seven numbers are refused.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(listed[i].pointId, placed[i].pointId);
        EXPECT_EQ(InteractionRecord::GetKind(&listed[i]), placed[i].type) << placed[i].pointId;
    }
    for (int item : {2, 3, 4})
        EXPECT_TRUE(log.Contains("item " + std::to_string(item) + " of \"world.interactionPoints\" is not"))
            << item;
    ReleaseGameBuild();
    ResetStartRequestQueue();
    EXPECT_EQ(InteractionPoints::CollectOfKind(67, listed, 8), 0);
}

// The further files the start-up data names are read for their records before any object
// spawns; a name that is no file, no text or leaves the data directory reads nothing, and the
// records go with the build.
TEST_F(GameMainTest, FurtherDataFilesGiveTheirRecordsUntilTheBuildIsReleased) {
    WriteData(R"({"dataFiles": ["warm", "absent", 7, "../warm"]})");
    std::ofstream(root_ + "/warm.json", std::ios::binary)
        << R"({"records": {"exposureVolumes": [{"key": "warm", "box": [0, 0, 0, 2, 2, 2], "intensity": 3}]}})";
    ScopedLogCapture log;
    Build();
    // Only files that were really read are counted: "warm" is, while the absent file, the number 7
    // and the name that leaves the directory are not.
    EXPECT_EQ(GetGameBuildState().moreDataCount, 1);
    float intensity = 0.0f;
    // The point (1, 1, 1) lies in the middle of the box from 0 to 2, so a hit with intensity 3
    // shows that the further file's record arrived and not just its text.
    EXPECT_TRUE(VolumeService::QueryPoint(VolumeService::Get(), {1.0f, 1.0f, 1.0f, 1.0f}, &intensity, nullptr,
                                          nullptr, 0));
    EXPECT_FLOAT_EQ(intensity, 3.0f);
    EXPECT_TRUE(log.Contains("absent.json not loaded: there is no such file"));
    EXPECT_TRUE(log.Contains("item 2 of \"dataFiles\" is not a name; it is ignored"));
    ReleaseGameBuild();
    ResetStartRequestQueue();
    EXPECT_FALSE(VolumeService::QueryPoint(VolumeService::Get(), {1.0f, 1.0f, 1.0f, 1.0f}, nullptr, nullptr,
                                           nullptr, 0));

    WriteData(R"({"dataFiles": ["a", "b", "c", "d", "e"]})");
    // An empty object is a valid file and takes up a place, so a to d fill the four places and "e"
    // is reported, although it exists on disk.
    for (const char* name : {"a", "b", "c", "d", "e"}) std::ofstream(root_ + "/" + name + ".json") << "{}";
    ScopedLogCapture second;
    Build();
    EXPECT_EQ(GetGameBuildState().moreDataCount, GameBuildState::kMoreDataFiles);
    EXPECT_TRUE(second.Contains("\"dataFiles\" names more than 4 files; \"e\" is not read"));
    ReleaseGameBuild();
    ResetStartRequestQueue();

    // A bare text is not taken as a list of one name: nothing is read and the build goes on.
    WriteData(R"({"dataFiles": "warm"})");
    ScopedLogCapture third;
    Build();
    EXPECT_EQ(GetGameBuildState().moreDataCount, 0);
    EXPECT_TRUE(third.Contains("\"dataFiles\" is not a list of names; it is ignored"));
}

// Service 0's start-up byte 0 and warm-up switch each make the build run its engine step.
TEST_F(GameMainTest, ServiceZeroDecidesTheExtraStartUpStepAndTheWarmUp) {
    // The first build, with both switches off, shows that neither step runs by default and gives
    // the second one its contrast.
    Build();
    EXPECT_EQ(GetGameBuildState().extraStartUpSteps, 0);
    EXPECT_EQ(GetGameBuildState().warmUpSteps, 0);
    ReleaseGameBuild();
    ResetStartRequestQueue();

    // The application state belongs to the fixture and is not made anew by the build, so a byte
    // set here is still there when GameMain reads it. The warm-up is switched on through the build
    // inputs instead.
    app_->startupBytes[0] = 1;
    GetGameBuildInputs().warmUp = true;
    Build();
    EXPECT_EQ(GetGameBuildState().extraStartUpSteps, 1);
    EXPECT_EQ(GetGameBuildState().warmUpSteps, 1);
}

}  // namespace
