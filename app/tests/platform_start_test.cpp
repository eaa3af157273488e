#include "app/platform_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/platform/platform_texts.h"
#include "app/startup_config.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/data/file_storage.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/platform/window.h"
#include "engine/render/gpu.h"
#include "engine/startup/engine_main.h"

namespace {

class PlatformStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformWindow::Reset();
        PlatformFramework::ResetForTests();
        GpuAdapter::Reset();
        ReleaseProtectedTextCache();
        OsResetStandIn();
        ResetStartupConfig();
        // A bare global with no reset call of its own, so it is cleared by hand here and again in
        // TearDown; a leftover 1 would activate the overlay context in the next test.
        g_secondContextSetting = 0;
    }
    // Window, command line and start-up configuration are left as the test set them; the next
    // SetUp resets those.
    void TearDown() override {
        PlatformFramework::ResetForTests();
        GpuAdapter::Reset();
        ReleaseProtectedTextCache();
        g_secondContextSetting = 0;
    }
    // As a member it is in force from before SetUp until after TearDown.
    ScopedAssertThrow assertThrow_;
};

const char* SelectedText() {
    return "selected";
}

TEST_F(PlatformStartTest, FirstStartHandsTheFrameworkItsRecord) {
    // The count of 2 leaves out the closing null. The second argument holds a space to show the
    // quoting: game and -x y are joined as game "-x y".
    char* argv[] = {const_cast<char*>("game"), const_cast<char*>("-x y"), nullptr};
    OsSetCommandLine(2, argv);
    GetStartupConfig().platformTextCallback = &SelectedText;

    EXPECT_EQ(SetUpPlatformFramework(), 1);

    // The heap scope id has to be back at -1 after success and failure alike, so a scope entered
    // during the start must be left on every way out.
    EXPECT_EQ(HeapScope::CurrentId(), -1);
    const PlatformFramework::Observed seen = PlatformFramework::GetObserved();
    EXPECT_TRUE(PlatformFramework::IsReady());
    EXPECT_EQ(seen.handlerCount, 4);
    EXPECT_EQ(seen.startRecordSetCount, 2);
    EXPECT_EQ(seen.notifyCount, 1);
    EXPECT_EQ(seen.commandLine, "game \"-x y\"");
    EXPECT_NE(seen.moduleHandle, nullptr);
    EXPECT_EQ(seen.windowText, "standard");

    // Both records must carry the same values. The pointers lead into the local snapshot, so they
    // stay valid for the loop.
    for (const PlatformStartRecord* record : {&seen.startRecord, &seen.record}) {
        EXPECT_EQ(record->moduleHandle, seen.moduleHandle);
        // Only the length is compared: 22 is that of "Headless Game Instance", the name ending
        // both texts below.
        EXPECT_EQ(record->applicationName.size(), 22u);
        EXPECT_EQ(record->commandLine, seen.commandLine);
        EXPECT_EQ(record->firstText, "settings/Headless Game Instance");
        EXPECT_EQ(record->secondText, L"saves/Headless Game Instance");
        EXPECT_NE(record->storeApplicationId, 0u);
        EXPECT_EQ(record->callbackText, "selected");
        EXPECT_EQ(record->engineCallback, &EngineMain::PlatformEventCallback);
        ASSERT_EQ(record->systemDescriptions.size(), 3u);
        for (const std::string& description : record->systemDescriptions) EXPECT_FALSE(description.empty());
    }

    // The game's handlers answer nothing but "1".
    PlatformHandler* handler = PlatformFramework::Handler(0);
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(handler->Query());
    EXPECT_TRUE(handler->Accepts(1));
    EXPECT_FALSE(handler->Accepts(2));
    // The index is a slot, not a position in the count: slot 5 is filled although only four
    // handlers are registered.
    EXPECT_NE(PlatformFramework::Handler(5), nullptr);

    // SetUp released this cache, so a text found here was put there by the start under test.
    for (int32_t index : kCachedProtectedTexts) {
        ASSERT_NE(GetCachedProtectedText(index), nullptr) << index;
        EXPECT_STREQ(GetCachedProtectedText(index), GetProtectedString(index));
    }
}

TEST_F(PlatformStartTest, FirstStartFailureShutsTheFrameworkDown) {
    // The flags fail, in order, the first start, the second start and the display start.
    PlatformFramework::SetFailuresForTests(true, false, false);
    EXPECT_EQ(SetUpPlatformFramework(), 0);
    EXPECT_EQ(HeapScope::CurrentId(), -1);
    EXPECT_FALSE(PlatformFramework::IsReady());
    const PlatformFramework::Observed seen = PlatformFramework::GetObserved();
    // A failed first start still shuts the framework down once, and gives up before any handler or
    // record is handed over.
    EXPECT_EQ(seen.shutdownCount, 1);
    EXPECT_EQ(seen.handlerCount, 0);
    EXPECT_EQ(seen.startRecordSetCount, 0);
}

TEST_F(PlatformStartTest, SecondStartRegistersTheContextsAndStartsTheDisplay) {
    ASSERT_EQ(SetUpPlatformFramework(), 1);
    EXPECT_EQ(SetUpSecondPlatform(), 0);

    EXPECT_EQ(HeapScope::CurrentId(), -1);
    const InputContextManager* contexts = GetInputContextManager();
    const int32_t ids[] = {0, 1, 2, 900, 950};
    // Stops the test on a wrong count, since the loop below reads exactly five ids.
    ASSERT_EQ(contexts->Count(), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(contexts->IdAt(i), ids[i]);
    // Enabled and active are separate states: context 0 is disabled yet active, while 900 is
    // enabled yet inactive.
    EXPECT_FALSE(contexts->IsEnabled(0));
    EXPECT_FALSE(contexts->IsEnabled(1));
    for (int32_t id : {2, 900, 950}) EXPECT_TRUE(contexts->IsEnabled(id)) << id;
    EXPECT_NE(contexts->SecondTextOf(900), nullptr);
    EXPECT_EQ(contexts->SecondTextOf(950), nullptr);
    EXPECT_TRUE(contexts->IsActive(0));
    EXPECT_FALSE(contexts->IsActive(900));

    const PlatformFramework::Observed seen = PlatformFramework::GetObserved();
    EXPECT_TRUE(seen.windowEnabled);
    EXPECT_TRUE(seen.hasDisplayModeCallback);
    EXPECT_TRUE(seen.displayStarted);
    EXPECT_EQ(seen.displayStartArguments[0], 0);
    EXPECT_EQ(seen.displayStartArguments[1], 2);
    EXPECT_EQ(seen.contextNames[0], kFirstContextName);
    EXPECT_EQ(seen.contextNames[1], kSecondContextName);

    // The started display classified the headless adapter through the game's rules.
    const GpuClassification gpu = GpuAdapter::LastClassification();
    EXPECT_TRUE(gpu.classified);
    EXPECT_EQ(gpu.tier, 1);
    EXPECT_EQ(gpu.frameRateTarget, 30);
}

TEST_F(PlatformStartTest, SecondStartHandsTheFrameworkTheStorageRoot) {
    // The fixture does not reset services, so this removes any storage service before the empty
    // root is expected.
    ServiceLocator::Reset();
    ASSERT_EQ(SetUpPlatformFramework(), 1);
    ASSERT_EQ(SetUpSecondPlatform(), 0);
    EXPECT_EQ(PlatformFramework::GetObserved().storageRoot, "");  // no storage service: nothing

    // mkdtemp writes the directory's name over the six X characters, so this must be a writable
    // array.
    char pattern[] = "/tmp/platform_start_XXXXXX";
    const std::string root = mkdtemp(pattern);
    FileStorage* storage = FileStorage::CreateService(root.c_str());
    ASSERT_NE(storage, nullptr);
    // Takes the framework back to its unstarted state, so that both steps can run again with the
    // service present.
    PlatformFramework::ResetForTests();
    ASSERT_EQ(SetUpPlatformFramework(), 1);
    EXPECT_EQ(SetUpSecondPlatform(), 0);
    // The root is handed over with a slash appended to the path the service was given.
    EXPECT_EQ(PlatformFramework::GetObserved().storageRoot, root + "/");
    FileStorage::DestroyService(storage);
    std::filesystem::remove_all(root);
}

// The setting adds the overlay context; context 0 stays active beside it.
TEST_F(PlatformStartTest, SecondContextSettingActivatesTheOverlay) {
    g_secondContextSetting = 1;
    ASSERT_EQ(SetUpPlatformFramework(), 1);
    EXPECT_EQ(SetUpSecondPlatform(), 0);
    EXPECT_TRUE(GetInputContextManager()->IsActive(0));
    EXPECT_TRUE(GetInputContextManager()->IsActive(kOverlayContextId));
}

TEST_F(PlatformStartTest, SecondStartResults) {
    struct Case {
        const char* label;
        bool firstStart;
        bool failSecond;
        bool closeWindow;
        bool failDisplay;
        int32_t result;
        int32_t shutdowns;
        bool contextActive;
    };
    // Result 2 alone does not tell the failures apart: a missing first start or a failed second
    // initialisation shuts the framework down once, a failed display does not. Context 0 stays
    // inactive in each row, unlike after a successful start.
    const Case cases[] = {
        {"no first start", false, false, false, false, 2, 1, false},
        {"second initialisation fails", true, true, false, false, 2, 1, false},
        {"window not ready", true, false, true, false, 1, 0, false},
        {"display fails", true, false, false, true, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // SetUp runs once for the whole test, so each row resets for itself, and sets its failures
        // after the reset.
        PlatformWindow::Reset();
        PlatformFramework::ResetForTests();
        PlatformFramework::SetFailuresForTests(false, c.failSecond, c.failDisplay);
        if (c.firstStart) {
            ASSERT_EQ(SetUpPlatformFramework(), 1);
        }
        // Sent between the two steps, so the first start succeeds and only the second meets the
        // closed window.
        if (c.closeWindow) PlatformWindow::Send(kMsgClose, 0, 0);

        EXPECT_EQ(SetUpSecondPlatform(), c.result);

        EXPECT_EQ(HeapScope::CurrentId(), -1);
        EXPECT_EQ(PlatformFramework::GetObserved().shutdownCount, c.shutdowns);
        EXPECT_EQ(GetInputContextManager()->IsActive(0), c.contextActive);
    }
}

TEST_F(PlatformStartTest, EngineStartSettingsHaveTheirDefaultsAtStart) {
    // The fixture resets none of these settings; the test reads them as the process holds them.
    const EngineStartSettings& settings = GetEngineStartSettings();
    EXPECT_EQ(settings.mode, 1);
    EXPECT_EQ(settings.byte1, 1);
    EXPECT_FLOAT_EQ(settings.range, 20.0f);
    EXPECT_EQ(settings.count, 1);
    const float curve[6] = {0.7009f, 0.4924f, 0.2504f, 0.2504f, 0.3338f, -0.1822f};
    for (int32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(settings.curve[i], curve[i]) << i;
    EXPECT_EQ(settings.value64, 0u);
}

}  // namespace
