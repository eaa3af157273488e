#include "app/game_main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app_create.h"
#include "character/core/name_hash.h"
#include "engine/assert.h"
#include "engine/data_loader.h"
#include "engine/engine_services.h"
#include "engine/file_storage.h"
#include "engine/quit.h"
#include "engine/random.h"
#include "engine/services.h"
#include "engine/time.h"
#include "events/event_service.h"
#include "options/frame_state.h"

namespace {

const std::vector<int32_t> kBuildServices = {20, 15, 19, 23, 22, 14, 11, 13, 25, 9, 10, 2, 8, 17, 26, 21, 18, 16};

uint64_t HashKey(const char* text, size_t length) { return HashName64(text, length); }

// The services present after each stage, as the observer saw them.
std::map<int32_t, std::set<int32_t>> g_present;
int32_t g_quitAtStage = -1;

void Observe(int32_t stage) {
    for (int32_t id : kBuildServices) {
        if (ServiceLocator::Get(id) != nullptr) g_present[stage].insert(id);
    }
    if (stage == g_quitAtStage) RequestQuit();
}

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceLocator::Reset();
        ResetQuit();
        ResetStartRequestQueue();
        EngineEntries::ResetForTests();
        EventService::ResetForTests();
        GetGameBuildInputs() = GameBuildInputs{};
        g_present.clear();
        g_quitAtStage = -1;
        SetGameBuildStageObserver(&Observe);
        frame_ = FrameState::Construct(frameBlock_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        char pattern[] = "/tmp/game_main_XXXXXX";
        root_ = mkdtemp(pattern);
        storage_ = FileStorage::CreateService(root_.c_str());
        StartupDataService::SetKeyHash(StartupDataService::Construct(&loader_), &HashKey);
        ServiceLocator::Register(kStartupDataServiceId, &loader_, sizeof(loader_));
    }

    void TearDown() override {
        ReleaseGameBuild();
        SetGameBuildStageObserver(nullptr);
        FileStorage::DestroyService(storage_);
        frame_->~FrameState();
        ServiceLocator::Reset();
        ResetQuit();
        SetManualTicks(false);
        std::filesystem::remove_all(root_);
    }

    PhaseResult Build() {
        PhaseResult result = {7, &result};
        GameMain(&result);
        return result;
    }

    void WriteData(const std::string& text) { std::ofstream(root_ + "/startup.json", std::ios::binary) << text; }

    ScopedAssertThrow assertThrow_;
    alignas(FrameState) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
    std::string root_;
    FileStorage* storage_ = nullptr;
    StartupDataService loader_;
};

TEST_F(GameMainTest, RegistersEveryServiceInItsStageOrder) {
    PhaseResult result = Build();
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.detail, nullptr);
    EXPECT_EQ(GetGameBuildState().lastStage, 38);
    // The stage at which each service first appears; within one stage the code order holds.
    const std::map<int32_t, std::set<int32_t>> firstSeen = {
        {6, {20}},  {8, {15}},           {9, {19, 23, 22}}, {10, {14}}, {16, {11, 13}},
        {19, {25}}, {20, {9, 10, 2, 8}}, {25, {17, 26, 21, 18}},        {32, {16}},
    };
    std::set<int32_t> seen;
    std::map<int32_t, std::set<int32_t>> actual;
    for (const auto& [stage, ids] : g_present) {
        for (int32_t id : ids) {
            if (seen.insert(id).second) actual[stage].insert(id);
        }
    }
    EXPECT_EQ(actual, firstSeen);
    auto* service11 = ServiceLocator::GetAs<EngineService11>(11);
    ASSERT_NE(service11, nullptr);
    EXPECT_EQ(service11->initCount, 2);
    EXPECT_TRUE(service11->started);
    EXPECT_EQ(service11->record.values[4], 48u);
    EXPECT_NE(service11->record.object, nullptr);
    EXPECT_EQ(ServiceLocator::GetAs<EngineScopedService>(21)->constructedInScope, 153);
    EXPECT_EQ(ServiceLocator::GetAs<EngineService18>(18)->setUpValue, 10239);
    EXPECT_EQ(GetGameBuildState().engineSetting, kBuildEngineSetting);
    EXPECT_EQ(GetGameBuildState().teamIndexes[1], 11);
}

TEST_F(GameMainTest, ReducedModeRegistersElevenAndThirteenConstructedOnly) {
    GetGameBuildInputs().reducedMode = true;
    GetGameBuildInputs().noPreset = true;
    Build();
    auto* service11 = ServiceLocator::GetAs<EngineService11>(11);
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
    EXPECT_EQ(GetGameBuildState().lastStage, 2);
    for (int32_t id : kBuildServices) EXPECT_EQ(ServiceLocator::Get(id), nullptr) << id;
}

TEST_F(GameMainTest, QuitDuringTheBuildStopsAtTheNextCheckKeepingWhatWasRegistered) {
    g_quitAtStage = 16;  // the next quit check closes stage 26
    PhaseResult result = Build();
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(GetGameBuildState().lastStage, 25);
    for (int32_t id : kBuildServices) EXPECT_EQ(ServiceLocator::Get(id) != nullptr, id != 16) << id;
    EXPECT_TRUE(GetStartRequestQueue()->requests.empty());
}

TEST_F(GameMainTest, NoIdentityStopsOnlyAPackagedRun) {
    EngineIdentity::SetAnswerForTests(-1, "");
    Build();
    EXPECT_EQ(GetGameBuildState().lastStage, 38);
    ReleaseGameBuild();
    ResetStartRequestQueue();

    GetAppCreateChoices().packagedData = 1;
    PhaseResult result = Build();
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(GetGameBuildState().lastStage, 4);
    EXPECT_EQ(ServiceLocator::Get(20), nullptr);
    ResetAppCreateChoices();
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

    // Larger than the 1 MB buffer: only the buffer is filled, so the text is cut and refused.
    WriteData("{\"pad\": \"" + std::string(1100000, 'x') + "\"}");
    Build();
    EXPECT_EQ(GetGameBuildState().startupData, nullptr);
    EXPECT_EQ(GetGameBuildState().lastStage, 38);
}

TEST_F(GameMainTest, StartupDataNameThatLeavesTheRootIsNotOpened) {
    std::filesystem::create_directories(root_ + "/sub");
    std::ofstream(root_ + "/sub/escape.json") << R"({"version": 9})";
    char path[256];
    EXPECT_TRUE(FormatStartupDataPath("startup", path, sizeof(path)));
    EXPECT_STREQ(path, "startup.json");
    EXPECT_FALSE(FormatStartupDataPath("../startup", path, sizeof(path)));
    EXPECT_FALSE(FormatStartupDataPath("sub/escape", path, sizeof(path)));
    EXPECT_FALSE(FormatStartupDataPath(std::string("a\0b", 3), path, sizeof(path)));
    GetGameBuildInputs().startupDataName = "../escape";
    Build();
    EXPECT_EQ(GetGameBuildState().startupData, nullptr);
}

TEST_F(GameMainTest, CommandLineRequestsQueueTheFirst1500InOrder) {
    GameBuildInputs& inputs = GetGameBuildInputs();
    inputs.startNames = {"alpha", "none", "beta"};
    inputs.secondNames = {"gamma"};
    for (int i = 0; i < 1600; ++i) inputs.commandLineRequests.push_back("request" + std::to_string(i));
    Build();
    const std::vector<StartRequest>& queued = GetStartRequestQueue()->requests;
    ASSERT_EQ(queued.size(), 3u + 1500u);
    const char* singles[] = {"alpha", "beta", "gamma"};  // the reserved name is skipped
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(queued[i].name, singles[i]);
        EXPECT_EQ(queued[i].kind, 2);
        EXPECT_EQ(queued[i].flags, 0x2);
    }
    for (size_t i = 0; i < 1500; ++i) {
        ASSERT_STREQ(queued[3 + i].name, ("request" + std::to_string(i)).c_str());
        ASSERT_EQ(queued[3 + i].kind, 1);
        ASSERT_EQ(queued[3 + i].flags, 0x1);
    }
    EXPECT_EQ(GetStartRequestQueue()->batchCount, 1);
    EXPECT_EQ(EngineEntries::LastStarted(), nullptr);  // command-line requests: no start entry
}

TEST_F(GameMainTest, StartEntryDispatch) {
    const uint64_t town = HashName64("town");
    const uint64_t recordA = 0xa1, recordB = 0xb2;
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
        EngineEntries::ResetForTests();
        EngineEntries::Add(town);
        EngineEntries::Add(recordA);
        EngineEntries::Add(recordB);
        *EngineEntries::StartRecords() = EngineStartRecords{recordA, 5, recordB, 0};
        EngineEntries::SetDefaultProvider(c.provider);
        GetGameBuildInputs().startEntry = c.entry;
        GetGameBuildInputs().startNames = c.startNames ? std::vector<std::string>{"alpha"} : std::vector<std::string>{};
        Build();
        const EngineEntry* started = EngineEntries::LastStarted();
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(started != nullptr ? started->key : 0, c.startedKey);
        if (started != nullptr) {
            EXPECT_EQ(started->lastValue, c.startedValue);
        }
        EXPECT_EQ(EngineEntries::LastDefaultKey(), c.defaultKey);
        EXPECT_EQ(EngineEntries::TableResets(), c.resets);
        ReleaseGameBuild();
        ResetStartRequestQueue();
    }
    EXPECT_FALSE(DefaultStartReady());
    SetDefaultStartValue(1);
    EXPECT_TRUE(DefaultStartReady());
    SetDefaultStartValue(0);
}

TEST_F(GameMainTest, LowTickByteSetsHowOftenTheRandomGeneratorAdvances) {
    // The draws of the build itself are the same in both runs; only the tick steps differ.
    std::vector<uint32_t> draws;
    for (uint64_t ticks : {uint64_t{0x1200}, uint64_t{0x1203}}) {
        SetManualTicks(true, ticks);
        SeedRandom(99);
        Build();
        draws.push_back(RandomUInt());
        EXPECT_EQ(GetGameBuildState().randomSteps, ticks & 0xff);
        ReleaseGameBuild();
        ResetStartRequestQueue();
    }
    SeedRandom(99);
    std::vector<uint32_t> sequence;
    for (int i = 0; i < 4096; ++i) sequence.push_back(RandomUInt());
    auto position = [&](uint32_t value) { return std::find(sequence.begin(), sequence.end(), value) - sequence.begin(); };
    ASSERT_LT(position(draws[0]), 4093);
    EXPECT_EQ(position(draws[1]) - position(draws[0]), 3);
}

TEST_F(GameMainTest, TypeFilterAsksTheProviderOnlyForThreeAndFour) {
    for (uint32_t value : {0u, 1u, 2u, 5u, 100u}) EXPECT_TRUE(FilterTypeCallback(value)) << value;
    EXPECT_FALSE(FilterTypeCallback(3));
    EXPECT_FALSE(FilterTypeCallback(4));
    EngineTypeFilter::SetProvider([](uint32_t value) { return value == 4; });
    EXPECT_FALSE(FilterTypeCallback(3));
    EXPECT_TRUE(FilterTypeCallback(4));
    EngineTypeFilter::SetProvider(nullptr);
}

}  // namespace
