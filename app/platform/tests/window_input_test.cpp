/*
 * Runs WindowInput against a controllable platform layer, covering monitors, window geometry and
 * style, mouse capture, smoothing and window messages. The fixture builds the input, the
 * application state and the frame state in raw aligned blocks and registers the last two as
 * services, because Update, TakeInput and HandleMessage look them up there. Time moves only when
 * Frame is called, which makes hold-off and smoothing repeatable. Most behaviour is seen through
 * the public fields, the global flags and the counters of the platform layer, usually as a
 * difference before and after a call.
 */
#include "app/platform/window_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "engine/core/assert.h"
#include "engine/core/quit.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

namespace {

// The blocks come from aligned_alloc, so they must go back through free and not delete.
struct AlignedFree {
    void operator()(void* block) const { std::free(block); }
};

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformWindow::Reset();
        ResetQuit();
        // Ticks are driven by hand from here on; a real counter would give samples a different age
        // on each run.
        SetManualTicks(true, 1'000'000'000);
        inputBlock_.reset(std::aligned_alloc(16, RoundUp(sizeof(WindowInput))));
        input_ = reinterpret_cast<WindowInput*>(inputBlock_.get());
        WindowInput::Construct(input_);
        appBlock_.reset(std::aligned_alloc(16, RoundUp(sizeof(AppState))));
        app_ = AppState::Construct(appBlock_.get());
        AppState::Register(app_);
        clockBlock_.reset(std::aligned_alloc(16, RoundUp(sizeof(FrameState))));
        clock_ = FrameState::Construct(clockBlock_.get());
        clock_->frameStepSeconds = 1.0f / 60.0f;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        // These settings and flags are globals that outlive a test, so a value set by one test
        // must be put back before the next begins.
        g_mouseSmoothingOn = 0;
        g_mouseDeviceAxesMode = 0;
        g_mouseRecentreOnlyWhenMoved = 0;
        g_mouseNewSampleEveryFrame = 0;
        g_mouseCaptureHoldOffSeconds = 0.1f;
        g_foregroundFlag.store(0);
        g_windowChangedFlag.store(0);
    }

    void TearDown() override {
        // The services are taken out of the registry before their objects go, so a lookup cannot
        // find a destroyed application state.
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        // The objects were built in raw memory, so their destructors are called by hand; the
        // blocks themselves are freed later by the smart pointers.
        app_->~AppState();
        input_->~WindowInput();
        SetManualTicks(false);
        PlatformWindow::Reset();
        ResetQuit();
    }

    // Gives the multiple of 16 that aligned_alloc needs: 17 becomes 32 and 32 stays 32.
    static size_t RoundUp(size_t size) { return (size + 15) / 16 * 16; }

    // One frame: the clock moves on, then the window input updates.
    void Frame(double seconds = 1.0 / 60.0) {
        // Both clocks take the same step, since Update gets its elapsed time from the frame clock
        // and samples get their age from ticks.
        clock_->time += SecondsToTime(seconds);
        AdvanceManualTicks(static_cast<uint64_t>(seconds * 1e9));
        input_->Update();
    }

    void SetTwoMonitors() {
        // Rectangles are left, top, right, bottom, so the second monitor is 4480 - 1920 = 2560
        // wide. The first has its corner at the origin, which is what makes it the primary one.
        PlatformMonitorSpec specs[] = {
            {{0, 0, 1920, 1080}, L"\\\\.\\DISPLAY1", L"Adapter One", {1920, 1080, 32, 60}},
            {{1920, 0, 4480, 1440}, L"\\\\.\\DISPLAY2", L"Adapter Two", {2560, 1440, 32, 144}},
        };
        PlatformWindow::SetMonitors(specs, 2);
    }

    std::unique_ptr<void, AlignedFree> inputBlock_, appBlock_, clockBlock_;
    WindowInput* input_ = nullptr;
    AppState* app_ = nullptr;
    FrameState* clock_ = nullptr;
};

TEST_F(WindowInputTest, ConstructionClearsEverythingAndMarksSamplesConsumed) {
    // -1 means never enumerated, as distinct from 0 for an empty list.
    EXPECT_EQ(input_->monitors.count, -1);
    EXPECT_EQ(input_->monitors.primaryIndex, 0);
    EXPECT_EQ(input_->window, 0u);
    EXPECT_EQ(input_->holdOff, 0);
    for (const InputSample& sample : input_->samples) {
        // A progress of 1 marks a slot as free, so a new input has no motion waiting to be
        // released.
        ASSERT_EQ(sample.progress, 1.0f);
        ASSERT_EQ(sample.fx, 0.0f);
    }
    // Before the first enumeration nothing matches.
    EXPECT_EQ(input_->GetMonitorIndex(), -1);

    ScopedAssertThrow throwing;
    // Turned into an exception by the scoped object; the count of -1 already fails the first check
    // in At.
    EXPECT_THROW(input_->monitors.At(0), AssertionFailure);
}

TEST_F(WindowInputTest, CreateMainWindowTakesTheHandleMonitorsAndState) {
    SetTwoMonitors();
    // This monitor belongs to no adapter. The enumeration walks adapters and looks for the monitor
    // of each, so the count below stays at 2.
    PlatformWindow::AddUnmatchedMonitor({-800, 0, 0, 600});
    CreateMainWindow(input_);
    EXPECT_EQ(input_->window, GetPlatformWindow());

    MonitorList list;
    input_->CopyMonitorList(&list);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.primaryIndex, 0);
    EXPECT_STREQ(list.description, L"Adapter One");
    // The height is printed first, so a mode of 1920 by 1080 reads the other way round.
    EXPECT_STREQ(list.displayMode, L"1080 x 1920, 32 bits, 60 Hz");

    WindowStateSnapshot snapshot;
    input_->GetStateSnapshot(&snapshot);
    EXPECT_EQ(snapshot.monitorIndex, 0);
    EXPECT_EQ(snapshot.width, 1920);
    EXPECT_EQ(snapshot.clientHeight, 1080);
    // The window starts with the popup style, which is what counts as borderless. Tests of a
    // framed window therefore call SetStyle(0) first.
    EXPECT_EQ(snapshot.borderless, 1);
    EXPECT_EQ(snapshot.showMode, 0);
}

TEST_F(WindowInputTest, EnumerationKeepsAtMostTwentyMonitors) {
    PlatformMonitorSpec specs[24];
    static wchar_t names[24][8];
    for (int i = 0; i < 24; ++i) {
        std::swprintf(names[i], 8, L"D%d", i);
        specs[i] = {{i * 100, 0, i * 100 + 100, 100}, names[i], L"adapter", {100, 100, 32, 60}};
    }
    PlatformWindow::SetMonitors(specs, 24);
    MonitorList list;
    input_->EnumerateMonitors(&list);
    // More monitors are offered than the list can hold; the surplus is dropped without an error
    // and the handles stay within their array.
    EXPECT_EQ(list.count, MonitorList::kCapacity);
}

TEST_F(WindowInputTest, MoveToMonitorRefusesBadOrCurrentTargetsWithoutMoving) {
    SetTwoMonitors();
    CreateMainWindow(input_);
    // Creating the window may move it, so the count is taken afterwards and compared, not expected
    // to be zero.
    int32_t moves = PlatformWindow::MoveCount();
    EXPECT_FALSE(input_->MoveToMonitor(2));
    EXPECT_FALSE(input_->MoveToMonitor(-1));
    EXPECT_FALSE(input_->MoveToMonitor(0));  // already there
    EXPECT_EQ(PlatformWindow::MoveCount(), moves);
}

TEST_F(WindowInputTest, FramedWindowKeepsItsOffsetOnTheNewMonitor) {
    SetTwoMonitors();
    CreateMainWindow(input_);
    // Without the popup style MoveToMonitor carries the offset over instead of keeping the
    // absolute position.
    input_->SetStyle(0);
    ASSERT_TRUE(input_->SetRect(100, 50, 800, 600));
    ASSERT_TRUE(input_->MoveToMonitor(1));
    CompactRect rect;
    ASSERT_TRUE(input_->GetWindowRect(&rect));
    // The offset of 100 from the first monitor's left edge is added to the second one's: 100 - 0 +
    // 1920 = 2020.
    EXPECT_EQ(rect.x, 2020);
    EXPECT_EQ(rect.y, 50);
    EXPECT_EQ(rect.width, 800);
    EXPECT_EQ(input_->GetMonitorIndex(), 1);
}

TEST_F(WindowInputTest, BorderlessWindowTakesTheDisplayManagersRectangle) {
    SetTwoMonitors();
    CreateMainWindow(input_);
    ASSERT_TRUE(input_->IsBorderless());
    ASSERT_TRUE(input_->MoveToMonitor(1));
    CompactRect rect;
    ASSERT_TRUE(input_->GetWindowRect(&rect));
    // The first attempt keeps the position at 0, 0, so the window is still on the old monitor.
    // That makes MoveToMonitor fall back on the display manager's rectangle, which also changes
    // the size.
    EXPECT_EQ(rect.x, 1920);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 2560);
    EXPECT_EQ(rect.height, 1440);
}

TEST_F(WindowInputTest, SetRectSkipsTheMoveWhenNothingChanges) {
    CreateMainWindow(input_);
    int32_t moves = PlatformWindow::MoveCount();
    // A window that already has the rectangle counts as success.
    EXPECT_TRUE(input_->SetRect(0, 0, 1920, 1080));
    EXPECT_EQ(PlatformWindow::MoveCount(), moves);
    // SetSize keeps the position and passes through SetRect, so it costs exactly one move.
    EXPECT_TRUE(input_->SetSize(1280, 720));
    EXPECT_EQ(PlatformWindow::MoveCount(), moves + 1);
}

TEST_F(WindowInputTest, StyleAndShowKinds) {
    CreateMainWindow(input_);
    input_->SetStyle(0);
    EXPECT_FALSE(input_->IsBorderless());
    EXPECT_EQ(g_windowChangedFlag.load(), 1);
    ClientSize outer = input_->OuterSizeForClient(1280, 720);
    // A framed style adds its borders and caption around the client area, while the popup style
    // further down adds nothing and gives 1280 back.
    EXPECT_GT(outer.width, 1280);
    EXPECT_GT(outer.height, 720);
    // Any kind other than 0 selects the popup style.
    input_->SetStyle(2);
    EXPECT_TRUE(input_->IsBorderless());
    EXPECT_EQ(input_->OuterSizeForClient(1280, 720).width, 1280);

    EXPECT_TRUE(input_->Show(2));
    EXPECT_TRUE(input_->IsMaximized());
    // Show and GetShowMode number things differently: Show(2) maximises, and a maximised window is
    // reported as 1.
    EXPECT_EQ(input_->GetShowMode(), 1);
    EXPECT_TRUE(input_->Show(0));
    EXPECT_FALSE(OsIsWindowVisible(input_->window));
    EXPECT_FALSE(input_->Show(3));
}

TEST_F(WindowInputTest, FirstCaptureFrameStartsTheHoldOffAndMotionPassesAfterIt) {
    CreateMainWindow(input_);
    PlatformInput::SetMouseCaptureWanted(true);
    // A thirty-second of the 1920-pixel viewport is 60 pixels, exactly representable.
    auto moveCursor = [] { PlatformMouse::SetCursorPosition(0.5f + 0.03125f, 0.5f); };

    moveCursor();
    // The first captured frame drops the motion and sets the hold-off. It does not recentre the
    // cursor yet, because the foreground flag is still 0 when it is tested and is set only at the
    // end of Update.
    Frame();
    EXPECT_EQ(input_->frameDx, 0);
    EXPECT_EQ(input_->movedByte, 1);
    EXPECT_GT(input_->holdOff, 0);

    // 0.1 s of hold-off is about six frames of discarded motion.
    int discarded = 0;
    // The limit of 20 ends the loop if the hold-off should fail to run out.
    while (input_->holdOff > 0 && discarded < 20) {
        moveCursor();
        Frame();
        EXPECT_EQ(input_->frameDx, 0);
        ++discarded;
    }
    // 0.1 s divided by 1/60 s is 6; one frame either way allows for rounding in the time
    // conversion.
    EXPECT_GE(discarded, 5);
    EXPECT_LE(discarded, 7);

    moveCursor();
    Frame();
    EXPECT_EQ(input_->frameDx, 60);
    EXPECT_EQ(input_->recordA.dx, 60);
    // The cursor went back to the middle.
    float x = 0, y = 0;
    PlatformMouse::GetCursorPosition(&x, &y);
    EXPECT_EQ(x, 0.5f);

    MouseInputRecord taken;
    input_->TakeInput(&taken);
    EXPECT_EQ(taken.dx, 60);
    // Taking the input empties the record, so the same motion is not handed out twice.
    EXPECT_EQ(input_->recordA.dx, 0);
}

TEST_F(WindowInputTest, DeviceAxesModeReadsTheMotionAxes) {
    CreateMainWindow(input_);
    PlatformInput::SetMouseCaptureWanted(true);
    g_mouseDeviceAxesMode = 1;
    PlatformMouse::SetAxis(PlatformMouse::kAxisMotionX, 3.7f);
    PlatformMouse::SetAxis(PlatformMouse::kAxisMotionY, -2.2f);
    Frame();
    // The axis values are cut towards zero, 3.7 to 3 and -2.2 to -2. This mode has no hold-off, so
    // the very first frame already counts.
    EXPECT_EQ(input_->frameDx, 3);
    EXPECT_EQ(input_->frameDy, -2);
    EXPECT_EQ(input_->movedByte, 1);
}

TEST_F(WindowInputTest, SmoothedMotionAddsUpToTheFramesMotion) {
    CreateMainWindow(input_);
    PlatformInput::SetMouseCaptureWanted(true);
    g_mouseDeviceAxesMode = 1;
    g_mouseSmoothingOn = 1;
    app_->smoothingDuration = 0.1f;

    PlatformMouse::SetAxis(PlatformMouse::kAxisMotionX, 10.0f);
    Frame();
    // The axis would be read again in each later frame, so it is cleared to leave one burst of 10.
    PlatformMouse::SetAxis(PlatformMouse::kAxisMotionX, 0.0f);
    int total = 0;
    int framesWithMotion = 0;
    for (int i = 0; i < 12; ++i) {
        MouseInputRecord taken;
        input_->TakeInput(&taken);
        total += taken.dx;
        framesWithMotion += taken.dx != 0 ? 1 : 0;
        Frame();
    }
    // Fractions are carried from one call to the next, so the whole counts released over several
    // frames add up to exactly the 10 that went in.
    EXPECT_EQ(total, 10);
    // More than one frame with motion proves that the burst was spread out and not passed straight
    // through.
    EXPECT_GT(framesWithMotion, 1);
    EXPECT_EQ(input_->smoothedTotals[0], 10);
    EXPECT_EQ(input_->rawTotals[0], 10);
}

TEST_F(WindowInputTest, WithoutCaptureTheCursorContextFollowsTheCursorMode) {
    // Update finds the context's name by its id and does nothing when there is none, so it has to
    // be registered first.
    GetInputContextManager()->Register("cursor", WindowInput::kCursorContextId, true);
    CreateMainWindow(input_);
    app_->cursorMode = 1;
    Frame();
    EXPECT_TRUE(GetInputContextManager()->IsActive(WindowInput::kCursorContextId));
    app_->cursorMode = 0;
    Frame();
    EXPECT_FALSE(GetInputContextManager()->IsActive(WindowInput::kCursorContextId));
}

TEST_F(WindowInputTest, ForegroundFlagsFollowTheForegroundWindow) {
    CreateMainWindow(input_);
    Frame();
    EXPECT_EQ(g_foregroundFlag.load(), 1);
    EXPECT_EQ(g_backgroundFlag.load(), 0);
    EXPECT_EQ(PlatformInput::ForegroundCount(), 1);
    Frame();
    EXPECT_EQ(PlatformInput::ForegroundCount(), 1);  // told only when it changes

    // Handle 0 stands for no window in front, so the comparison in Update fails and the two flags
    // swap.
    OsSetForegroundWindow(0);
    Frame();
    EXPECT_EQ(g_foregroundFlag.load(), 0);
    EXPECT_EQ(g_backgroundFlag.load(), 1);
}

TEST_F(WindowInputTest, MessagesAnswerAndActAsTheTableSays) {
    CreateMainWindow(input_);
    WindowHandle window = input_->window;
    struct Case {
        uint32_t message;
        uint64_t wParam;
        int64_t result;
        int32_t windowChanges;
    };
    // The last column counts calls to the display manager, not the global flag. Display-change and
    // sizing messages only raise the flag, so their count is 0. The enter row comes before the
    // exit row, which leaves the size-move flag at 0 for the check after the loop.
    const Case cases[] = {
        {kMsgDestroy, 0, 0, 0},
        {kMsgMove, 0, 0, 1},
        {kMsgStyleChanged, 0, 0, 1},
        {kMsgSize, 0, 1, 1},
        {kMsgSize, kSizeMinimized, 1, 0},
        {kMsgSetFocus, 0, 1, 0},
        {kMsgKillFocus, 0, 1, 0},
        {kMsgInputLangChange, 0, 1, 0},
        {kMsgDisplayChange, 0, 1, 0},
        {kMsgSizing, 0, 1, 0},
        {kMsgNcCreate, 0, 1, 0},
        {kMsgEnterSizeMove, 0, 0, 0},
        {kMsgExitSizeMove, 0, 0, 1},
        {kMsgSetCursor, 0, 1, 0},
        {kMsgClose, 0, 1, 0},
    };
    for (const Case& c : cases) {
        int32_t before = DisplayManager::WindowChangedCount();
        EXPECT_EQ(input_->HandleMessage(window, c.message, c.wParam, 0), c.result) << c.message;
        EXPECT_EQ(DisplayManager::WindowChangedCount() - before, c.windowChanges) << c.message;
    }
    EXPECT_TRUE(PlatformWindow::IsQuitPosted());
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(g_windowChangedFlag.load(), 1);
    EXPECT_EQ(g_inSizeMoveFlag.load(), 0);
    EXPECT_EQ(PlatformInput::FocusGainedCount(), 1);
    EXPECT_EQ(PlatformInput::LanguageChangeCount(), 1);
    EXPECT_EQ(PlatformWindow::NonClientScalingCount(), 1);
    EXPECT_FALSE(input_->IsMinimized());  // minimising on focus loss is off

    EXPECT_EQ(input_->HandleMessage(window, kMsgCreate, 0, 0x1234), 1);
    EXPECT_EQ(PlatformWindow::UserData(), 0x1234u);
    EXPECT_EQ(input_->HandleMessage(window, kMsgEnterSizeMove, 0, 0), 0);
    EXPECT_EQ(g_inSizeMoveFlag.load(), 1);

    // The message carries the address of this structure in its last parameter, and the handler
    // writes the minimum size into it.
    MinMaxInfo limits = {};
    EXPECT_EQ(input_->HandleMessage(window, kMsgGetMinMaxInfo, 0, reinterpret_cast<int64_t>(&limits)), 1);
    EXPECT_EQ(limits.minTrackSize.x, 320);
    EXPECT_EQ(limits.minTrackSize.y, 180);

    app_->minimiseOnFocusLoss = 1;
    input_->HandleMessage(window, kMsgKillFocus, 0, 0);
    EXPECT_TRUE(input_->IsMinimized());
}

TEST_F(WindowInputTest, ClosingThePlatformWindowAsksTheProgramToQuit) {
    // Messages are delivered to the shared input from GetWindowInput, so that one gets the window
    // here instead of the fixture's own.
    CreateMainWindow(GetWindowInput());
    PlatformWindow::Post(kMsgClose, 0, 0);
    PlatformWindow::Pump();
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_FALSE(PlatformWindow::IsDestroyed());  // the game quits on its own terms
}

TEST_F(WindowInputTest, ReleaseEmptiesTheMonitorListAndClosesTheWindow) {
    CreateMainWindow(input_);
    PlatformRect confine = {0, 0, 100, 100};
    // Confines the cursor first, so that there is something for Release to undo.
    OsClipCursor(&confine);
    input_->Release();
    EXPECT_EQ(input_->monitors.count, 0);
    EXPECT_FALSE(PlatformWindow::IsCursorConfined());
    // Release sends the close message instead of posting it, so the request is there without
    // pumping the queue.
    EXPECT_TRUE(IsQuitRequested());
}

TEST_F(WindowInputTest, ConsoleWindowVisibility) {
    // Hiding first makes the later show a real change of state.
    HideConsoleWindow();
    EXPECT_FALSE(IsConsoleWindowVisible());
    ShowConsoleWindow(true);
    EXPECT_TRUE(IsConsoleWindowVisible());
}

}  // namespace
