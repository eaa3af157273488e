/*
 * Runs the engine's reload and checks both the order of its steps and the state they leave behind.
 * The fixture registers its own members as services, filled with values that a reset must visibly
 * change, and the handler reaches them through the service locator. The trace kept by EngineReload
 * then shows the order, while the members and the event state show the effect.
 */
#include <gtest/gtest.h>

#include "app/reload_handler.h"
#include "engine/core/services.h"
#include "engine/data/data_loader.h"
#include "engine/data/file_storage.h"
#include "engine/render/effect_service.h"
#include "engine/startup/reload.h"
#include "events/event_service.h"

namespace {

using EngineReload::Step;
using EngineReload::TracedStep;

class ReloadHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineReload::ResetForTests();
        ServiceLocator::Register(kStartupDataServiceId, &startupData_, sizeof(startupData_));
        ServiceLocator::Register(11, &service11_, sizeof(service11_));
        *GetEventServiceState() = EventServiceState{};
    }
    // The locator holds pointers to this fixture's members, so they are taken out before the
    // members are destroyed.
    void TearDown() override {
        ServiceLocator::Register(kStartupDataServiceId, nullptr, 0);
        ServiceLocator::Register(11, nullptr, 0);
        *GetEventServiceState() = EventServiceState{};
        EngineReload::ResetForTests();
    }

    // The counts start above zero, so the zeros expected after a reload come from its reset.
    StartupDataService startupData_{nullptr, 3, 2};
    EffectService service11_{};
};

TEST_F(ReloadHandlerTest, IsTheEnginesReloadCallbackAndRunsItsStepsInOrder) {
    service11_.started = true;
    service11_.steps = 9;
    FileStorage* storage = FileStorage::CreateService(::testing::TempDir().c_str());
    ASSERT_NE(storage, nullptr);
    // The file is left open on purpose: the storage reset has to close it, which the open count of
    // 0 shows later.
    FileHandle file;
    ASSERT_TRUE(FileSucceeded(storage->Open(&file, "reload_handler_test.txt", kFileOpenWrite)));
    // The test installs no callback itself, so this one is in place even after the fixture's
    // reset.
    ASSERT_EQ(EngineReload::GetCallback(), &ReloadHandler);
    ASSERT_TRUE(EngineReload::Request());

    // The second number tells apart steps of the same kind. Calls 2 and 3 have to come after the
    // effect service's reset.
    const std::vector<TracedStep> expected = {
        {Step::ResetEngine, 0},
        {Step::ResetStartupData, 0},
        {Step::StopSingleton, 0},
        {Step::StopSingleton, 1},
        {Step::StopSingleton, 2},
        {Step::Call, 0},
        {Step::Call, 1},
        {Step::ResetFileStorage, 0},
        {Step::ResetEffectService, 0},
        {Step::Call, 2},
        {Step::Call, 3},
    };
    EXPECT_EQ(EngineReload::Trace(), expected);
    EXPECT_EQ(startupData_.loadCount, 0);
    EXPECT_EQ(startupData_.failureCount, 0);
    EXPECT_FALSE(service11_.started);
    EXPECT_EQ(service11_.steps, 0u);
    for (int32_t i = 0; i < EngineReload::kSingletonCount; ++i)
        EXPECT_TRUE(EngineReload::IsSingletonStopped(i));
    EXPECT_EQ(storage->OpenCount(), 0);
    FileStorage::DestroyService(storage);
    // The event state is initialised after service 11's reset: started, counter cleared.
    EXPECT_EQ(GetEventServiceState()->flags & 1, 1);
    EXPECT_EQ(GetEventServiceState()->index, -1);
}

// Here the handler is called directly. A step whose service is absent is still traced, so the
// count stays at 11, and the event state is still started.
TEST_F(ReloadHandlerTest, RunsWithoutTheServicesItResets) {
    ServiceLocator::Register(kStartupDataServiceId, nullptr, 0);
    ServiceLocator::Register(11, nullptr, 0);
    ReloadHandler();
    EXPECT_EQ(EngineReload::Trace().size(), 11u);
    EXPECT_EQ(GetEventServiceState()->flags & 1, 1);
}

}  // namespace
