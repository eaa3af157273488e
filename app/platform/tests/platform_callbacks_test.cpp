/*
 * Drives the platform callbacks directly and observes their effects through counters, logs and
 * snapshots kept by the framework, window, engine and display layers. Most of that state is
 * global, so the fixture resets the shared part around each test, and tests that touch more clean
 * up after themselves. Where a counter is not reset, a test reads it first and checks the
 * difference.
 */
#include "app/platform/platform_callbacks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/platform/platform_texts.h"
#include "app/platform/window_input.h"
#include "engine/core/assert.h"
#include "engine/core/quit.h"
#include "engine/core/services.h"
#include "engine/data/localization.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/render/frame.h"
#include "engine/startup/engine_main.h"
#include "options/frame_state.h"

namespace {

class PlatformCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformWindow::Reset();
        PlatformFramework::ResetForTests();
        ServiceLocator::Reset();
        ResetQuit();
        SetPlatformRenderOutput(nullptr);
    }
    // The tests register local output objects, so the pointer is cleared here as well in case a
    // failed ASSERT left one registered.
    void TearDown() override {
        SetPlatformRenderOutput(nullptr);
        PlatformFramework::ResetForTests();
        ServiceLocator::Reset();
        ResetQuit();
    }
    ScopedAssertThrow assertThrow_;
};

TEST_F(PlatformCallbacksTest, ResourcesAreFoundByExactName) {
    void* module = nullptr;
    int32_t id = 0;
    ASSERT_TRUE(FindPlatformResource("dialog.error", &module, &id));
    EXPECT_EQ(id, 5003);
    EXPECT_EQ(module, OsGetModuleHandle(nullptr));

    // The marker address and -7 show that a failed lookup writes neither output. The names tried
    // are a prefix, a trailing space, another letter case and the empty string.
    int marker = 0;
    void* untouched = &marker;
    int32_t untouchedId = -7;
    for (const char* name : {"dialog", "dialog.error ", "DIALOG.ERROR", ""}) {
        EXPECT_FALSE(FindPlatformResource(name, &untouched, &untouchedId)) << name;
    }
    EXPECT_FALSE(FindPlatformResource(nullptr, &untouched, &untouchedId));
    EXPECT_EQ(untouched, &marker);
    EXPECT_EQ(untouchedId, -7);

    // The first two resources share id 101, so an id does not identify an entry; the name does.
    const int32_t ids[kPlatformResourceCount] = {101, 101, 105, 5003, 130};
    for (int32_t i = 0; i < kPlatformResourceCount; ++i) EXPECT_EQ(GetPlatformResources()[i].id, ids[i]);
}

TEST_F(PlatformCallbacksTest, OnlyInputMessagesReachTheWindowInput) {
    // A close request would quit if it reached the window input; it is not an input message.
    EXPECT_NE(FilterPlatformMessage(GetPlatformWindow(), kMsgClose, 0, 0), 0);
    EXPECT_FALSE(IsQuitRequested());

    const int32_t focusBefore = PlatformInput::FocusGainedCount();
    EXPECT_EQ(FilterPlatformMessage(GetPlatformWindow(), kMsgSetFocus, 0, 0), 1);
    EXPECT_EQ(PlatformInput::FocusGainedCount(), focusBefore + 1);

    const int32_t languageBefore = PlatformInput::LanguageChangeCount();
    EXPECT_EQ(FilterPlatformMessage(GetPlatformWindow(), kMsgInputLangChange, 0, 0), 1);
    EXPECT_EQ(PlatformInput::LanguageChangeCount(), languageBefore + 1);
}

TEST_F(PlatformCallbacksTest, ModeChangesIntoOrOutOfMode3RebuildTheOutput) {
    struct Case {
        int32_t from;
        int32_t to;
        bool rebuilds;
    };
    // Only crossing the border of mode 3 counts. Going from 3 to 3 changes the size from 1920x1080
    // to 1280x720 and still rebuilds nothing, and neither does 1 to 2.
    const Case cases[] = {{0, 3, true}, {3, 1, true}, {3, 3, false}, {1, 2, false}};
    for (const Case& c : cases) {
        PlatformRenderOutput output = {};
        SetPlatformRenderOutput(&output);
        PlatformFramework::ApplyDisplayMode({c.from, 1920, 1080}, 1);
        // Read after the starting mode is applied, so refreshes from that set-up are not counted.
        // A rebuild accounts for two refreshes, any other change for none.
        const int32_t refreshesBefore = PlatformFramework::GetObserved().outputRefreshCount;

        OnDisplayModeChanged({c.to, 1280, 720});

        EXPECT_EQ(PlatformFramework::CurrentDisplayModeValue(), c.to);
        EXPECT_EQ(output.rebuilt, c.rebuilds) << c.from << " to " << c.to;
        EXPECT_EQ(PlatformFramework::GetObserved().outputRefreshCount - refreshesBefore, c.rebuilds ? 2 : 0);
    }
    // With no render output only the framework's output is refreshed.
    SetPlatformRenderOutput(nullptr);
    PlatformFramework::ApplyDisplayMode({3, 1920, 1080}, 1);
    const int32_t refreshesBefore = PlatformFramework::GetObserved().outputRefreshCount;
    OnDisplayModeChanged({0, 1920, 1080});
    EXPECT_EQ(PlatformFramework::GetObserved().outputRefreshCount - refreshesBefore, 2);
}

TEST_F(PlatformCallbacksTest, ModeChangeFromTheSecondFrameWaitsForThePreviousOne) {
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    EngineMain::ResetForTests();
    ResetFramesForTests();
    EngineFrameEndStep();
    EngineFrameEndStep();  // frame 1 has rendered

    // The frame-state counter decides: at 1 the mode change makes no display-change frame call, at
    // 2 it makes one.
    clock->frameCounter = 1;
    OnDisplayModeChanged({1, 1920, 1080});
    EXPECT_EQ(EngineMain::DisplayChangeFrameCalls(), 0);
    clock->frameCounter = 2;
    OnDisplayModeChanged({2, 1920, 1080});
    EXPECT_EQ(EngineMain::DisplayChangeFrameCalls(), 1);
    EXPECT_EQ(PlatformFramework::CurrentDisplayModeValue(), 2);

    // The service is unregistered before its object is destroyed, so the locator does not hand out
    // a dead clock. The explicit destructor call is needed because the clock was built in raw
    // bytes.
    ServiceLocator::Reset();
    clock->~FrameState();
    ResetFramesForTests();
    EngineMain::ResetForTests();
}

TEST_F(PlatformCallbacksTest, ShutdownNotifiesReleasesRebuildsAndClears) {
    // Static, so the release callback can count without capturing; it is zeroed on entry because
    // it keeps its value when the test is repeated.
    static int released = 0;
    released = 0;
    int objects[2] = {};
    auto release = [](void*) { ++released; };
    ASSERT_TRUE(DisplayEntries::Attach(0, &objects[0], release));
    ASSERT_TRUE(DisplayEntries::Attach(3, &objects[1], release));
    PlatformRenderOutput output = {};
    SetPlatformRenderOutput(&output);
    // Suppression is on beforehand to show that the shutdown lifts it for the rebuild: the output
    // sees 0 while rebuilding, and the flag reads 1 again afterwards.
    g_platformOutputSuppressed = 1;
    FrameRecord* record = GetFrameRecord(0);
    SetCurrentFrameRecord(record);

    EXPECT_EQ(CreatePlatformNamedObject(), record);
    EXPECT_TRUE(record->settingsChanged);
    // The object must be held at this point, because the shutdown sends its notice only when there
    // is one. The second shutdown below, with none held, leaves the notice count at 1.
    ASSERT_NE(GetPlatformNamedObject(), nullptr);
    PlatformShutdownCallback(1, 2, 3);

    const PlatformNamedObjectLog log = PlatformFramework::GetNamedObjectLog();
    EXPECT_EQ(log.shutdownNotices, 1);
    EXPECT_EQ(log.lastNotice[2], 3);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(GetPlatformNamedObject(), nullptr);
    EXPECT_EQ(released, 2);
    EXPECT_FALSE(DisplayEntries::HasObject(0));
    EXPECT_TRUE(output.rebuilt);
    EXPECT_EQ(output.suppressionAtRebuild, 0);
    EXPECT_EQ(g_platformOutputSuppressed, 1);  // put back afterwards
    EXPECT_EQ(PlatformFramework::GetObserved().outputRefreshCount, 2);

    // Without a held object or an output only the framework's output is refreshed.
    SetPlatformRenderOutput(nullptr);
    PlatformShutdownCallback(4, 5, 6);
    EXPECT_EQ(PlatformFramework::GetNamedObjectLog().shutdownNotices, 1);
    EXPECT_EQ(PlatformFramework::GetObserved().outputRefreshCount, 4);
    // TearDown does not touch the suppression flag or the current frame record, so they are put
    // back here.
    g_platformOutputSuppressed = 0;
    SetCurrentFrameRecord(nullptr);
}

TEST_F(PlatformCallbacksTest, RefreshReadsTheWindowAndTellsTheDisplayLayer) {
    const PlatformMonitorSpec monitors[] = {
        {{0, 0, 1920, 1080}, L"\\\\.\\DISPLAY1", L"First", {1920, 1080, 32, 60}},
        {{1920, 0, 3840, 1080}, L"\\\\.\\DISPLAY2", L"Second", {1920, 1080, 32, 60}},
    };
    PlatformWindow::SetMonitors(monitors, 2);
    CreateMainWindow(GetWindowInput());
    PlatformWindow::SetShowState(kShowMaximize);
    const int32_t changesBefore = DisplayManager::WindowChangedCount();

    // The refresh has to carry both the monitor list and the show state into the window input,
    // where a maximised window reads as show mode 1, and notify the display layer once.
    RefreshWindowAndNotify();

    MonitorList list = {};
    GetWindowInput()->CopyMonitorList(&list);
    EXPECT_EQ(list.count, 2);
    WindowStateSnapshot state = {};
    GetWindowInput()->GetStateSnapshot(&state);
    EXPECT_EQ(state.showMode, 1);
    EXPECT_EQ(DisplayManager::WindowChangedCount(), changesBefore + 1);
}

TEST_F(PlatformCallbacksTest, FixedRecordReplacesTheList) {
    // Starting with three entries shows that the call replaces the list instead of appending to
    // it.
    std::vector<PlatformFixedRecord> list(3);
    GetPlatformFixedRecord(&list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].width, 887u);
    EXPECT_EQ(list[0].height, 1328u);
}

TEST_F(PlatformCallbacksTest, ThreadBracketHoldsHeap7InBetween) {
    const int32_t before = HeapScope::CurrentId();
    PlatformThreadBegin();
    EXPECT_EQ(HeapScope::CurrentId(), 7);
    EXPECT_EQ(ThreadBodyDepth(), 1);
    PlatformThreadBodyBegin();  // the store platform's bare bracket nests inside
    EXPECT_EQ(ThreadBodyDepth(), 2);
    // The brackets close in reverse order, the bare one first; afterwards both the depth and the
    // current heap are back where they began.
    PlatformThreadBodyEnd();
    PlatformThreadEnd();
    EXPECT_EQ(HeapScope::CurrentId(), before);
    EXPECT_EQ(ThreadBodyDepth(), 0);
}

TEST_F(PlatformCallbacksTest, EventKindsMapToFrameworkStates) {
    struct Case {
        int32_t kind;
        int32_t activity;
        int32_t focus;
    };
    // -1 stands for a state left alone. Kinds 0 and 2 set the activity to 2 and 3, kind 1 sets the
    // focus to 0, and kinds 3 and -1 change neither.
    const Case cases[] = {{0, 2, -1}, {2, 3, -1}, {1, -1, 0}, {3, -1, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        PlatformFramework::SetActivityState(-1);
        PlatformFramework::SetFocusState(-1);
        MapPlatformEvent(nullptr, c.kind);
        EXPECT_EQ(PlatformFramework::GetObserved().activityState, c.activity) << c.kind;
        EXPECT_EQ(PlatformFramework::GetObserved().focusState, c.focus) << c.kind;
    }
}

TEST_F(PlatformCallbacksTest, TextsFillTheTargetAndFinishIt) {
    Localization::Reset();
    Localization::SetLanguage("english");
    // The texts are stored under the hash of the made key, prefix included, since a bare name
    // would hash differently. The second name gets no text on purpose.
    Localization::AddText("english", MakeTextKey(kPlatformTextNames[0]).hash, "Title");
    Localization::AddText("english", MakeTextKey(kPlatformTextNames[2]).hash, "OK");
    // The items start filled, so the missing second text must actively replace "b" with an empty
    // string to pass.
    PlatformTextTarget target = {{"a", "b", "c"}, 0, false};

    SetPlatformTexts(&target);

    EXPECT_EQ(target.items[0], "Title");
    EXPECT_EQ(target.items[1], "");  // a missing text leaves its item empty
    EXPECT_EQ(target.items[2], "OK");
    EXPECT_TRUE(target.finished);
    EXPECT_EQ(target.finishValue, EngineMain::CurrentConfigurationValue());
    // The fixture does not reset the localization, so the texts and language added here are
    // removed by the test.
    Localization::Reset();
}

}  // namespace
