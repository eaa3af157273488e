#include "app/init_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/platform_start.h"
#include "app/startup_config.h"
#include "engine/assert.h"
#include "engine/data_loader.h"
#include "engine/engine_main.h"
#include "engine/frame.h"
#include "engine/jobs.h"
#include "engine/menu.h"
#include "engine/quit.h"
#include "engine/services.h"
#include "options/option_pages.h"

namespace {

class InitJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetQuit();
        ServiceLocator::Reset();
        EngineMain::ResetForTests();
        ResetStartupConfig();
        FramePipelineDepth = 0;
    }
    void TearDown() override {
        ResetQuit();
        ServiceLocator::Reset();
        EngineMain::ResetForTests();
        FramePipelineDepth = 1;
    }
    static PhaseResult RunEngineInitJob() {
        PhaseResult result = {7, nullptr};
        RunJobAndWait(&EngineInitJob, reinterpret_cast<uint64_t>(&result), 1);
        return result;
    }
    ScopedAssertThrow assertThrow_;
};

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
    EXPECT_EQ(record.nameOfKindA, &NameOfKindA);
    EXPECT_EQ(record.recordOfKind, &RecordOfKind);

    // The start-up data's part of the start settings follows the defaults.
    const EngineStartSettings& settings = *record.startSettings;
    EXPECT_EQ(settings.mode, 1);
    EXPECT_EQ(settings.dataValue0, 4);
    EXPECT_EQ(settings.dataValue64, 5u);
    EXPECT_EQ(settings.dataValue1, -1);

    const EngineLimitsRecord limits = EngineMain::Limits();
    const std::vector<uint32_t> values(limits.values, limits.values + 8);
    EXPECT_EQ(values, (std::vector<uint32_t>{26000, 3000, 106, 1088, 192, 1700, 10912, 8030}));
    EXPECT_EQ(FramePipelineDepth, 1);
    EXPECT_EQ(EngineMain::FrameSettingFirst(), 2);
    EXPECT_EQ(EngineMain::FrameSettingSecond(), 2);
    EXPECT_NE(ServiceLocator::Get(kStartupDataServiceId), nullptr);
    EXPECT_TRUE(GetFrameDriverTable()->set);
}

TEST_F(InitJobsTest, QuitDuringTheEngineStartIsItsOwnCode) {
    RequestQuit();
    const PhaseResult result = RunEngineInitJob();
    EXPECT_EQ(result.code, kQuitDuringEngineStart);
    EXPECT_EQ(ServiceLocator::Get(kStartupDataServiceId), nullptr);

    PhaseResult out = {};
    EXPECT_EQ(RunInitJobs(&out)->code, kQuitDuringEngineStart);
    EXPECT_EQ(EngineMain::LoadStepsDone(), 0);  // nothing is built after a failed engine start
    EXPECT_FALSE(IsGameBuilding());
}

TEST_F(InitJobsTest, EngineLoadJobMakesTheFiveLoadingCalls) {
    PhaseResult result = {3, nullptr};
    RunJobAndWait(&EngineLoadJob, reinterpret_cast<uint64_t>(&result), 1);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(EngineMain::LoadStepsDone(), 5);
}

TEST_F(InitJobsTest, NamingCallbacksAnswerEveryValue) {
    struct Case {
        const char* (*name)(int32_t);
        int32_t first;
        int32_t last;
    };
    const Case cases[] = {{&NameOfKindA, 0, 26}, {&NameOfKindB, 0, 3}, {&NameOfKindC, -1, 83}};
    for (const Case& c : cases) {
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
    EXPECT_NE(RecordOfKind(0), RecordOfKind(8));
    EXPECT_EQ(RecordOfKind(9), RecordOfKind(-1));
}

TEST_F(InitJobsTest, BroadcastReachesListenersInOrder) {
    static std::vector<std::pair<int32_t, int32_t>> calls;
    calls.clear();
    EngineListener first = {[](int32_t value, EngineListener*) { calls.push_back({1, value}); }, nullptr};
    EngineListener second = {[](int32_t value, EngineListener*) { calls.push_back({2, value}); }, nullptr};
    AddEngineListener(&first);
    AddEngineListener(&second);
    BroadcastToListeners(42);
    RemoveEngineListener(&first);
    BroadcastToListeners(7);
    RemoveEngineListener(&second);
    BroadcastToListeners(0);
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 42}, {2, 42}, {2, 7}}));
}

}  // namespace
