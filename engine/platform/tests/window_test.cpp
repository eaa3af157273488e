/*
 * Drives the simulated window through the Os calls and the PlatformWindow controls. Posted
 * messages wait in a queue until Pump hands them to the test's recording procedure, or to the
 * default handling when none is set. Some tests replace the monitors to check lookup and
 * enumeration, and others follow visibility, closing and input contexts. The window state and the
 * quit request are shared by the whole process, so the fixture resets both around each test.
 */
#include "engine/platform/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/quit.h"

namespace {

// The window procedure is a plain function pointer and cannot capture anything, so what it saw is
// kept in a global that SetUp clears.
std::vector<uint32_t> g_seen;

// Answers 7 or 1 and never 0, which is what the default handling returns, so a result can be
// traced to this procedure.
int64_t RecordingProc(WindowHandle, uint32_t message, uint64_t, int64_t) {
    g_seen.push_back(message);
    return message == kMsgClose ? 7 : 1;
}

class PlatformWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformWindow::Reset();
        ResetQuit();
        g_seen.clear();
    }
    void TearDown() override {
        PlatformWindow::Reset();
        ResetQuit();
    }
};

TEST_F(PlatformWindowTest, StartsAsOneFullHdWindowOnOnePrimaryMonitor) {
    WindowHandle window = GetPlatformWindow();
    ASSERT_NE(window, 0u);
    PlatformRect rect;
    ASSERT_TRUE(OsGetClientRect(window, &rect));
    // The window starts without a frame, so its client area equals its outer size; a frame would
    // take 16 from the width and 39 from the height.
    EXPECT_EQ(rect.right - rect.left, kPlatformWindowWidth);
    EXPECT_EQ(rect.bottom - rect.top, kPlatformWindowHeight);
    EXPECT_EQ(OsGetForegroundWindow(), window);

    MonitorInfo info = {};
    // The caller fills in the size, which selects the larger record with the device name.
    info.size = kMonitorInfoExSize;
    ASSERT_TRUE(OsGetMonitorInfo(OsMonitorFromWindow(window, kMonitorDefaultToNull), &info));
    EXPECT_EQ(info.flags, kMonitorInfoPrimary);
    EXPECT_EQ(info.monitor.right, kPlatformWindowWidth);
}

TEST_F(PlatformWindowTest, PumpDeliversQueuedMessagesInOrderToTheProcedure) {
    PlatformWindow::SetProc(&RecordingProc);
    PlatformWindow::Post(kMsgSetFocus, 0, 0);
    PlatformWindow::Post(kMsgSize, 0, 0);
    PlatformWindow::Post(kMsgClose, 0, 0);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(PlatformWindow::PendingCount(), 3u);

    EXPECT_EQ(PlatformWindow::Pump(), 3);
    EXPECT_EQ(g_seen, (std::vector<uint32_t>{kMsgSetFocus, kMsgSize, kMsgClose}));
    EXPECT_EQ(PlatformWindow::PendingCount(), 0u);
    // Send skips the queue and returns the procedure's own answer.
    EXPECT_EQ(PlatformWindow::Send(kMsgClose, 0, 0), 7);
    // The game's procedure decides what a close does; it asked for nothing here.
    EXPECT_FALSE(IsQuitRequested());
}

TEST_F(PlatformWindowTest, CloseWithoutAProcedureDestroysTheWindowAndAsksToQuit) {
    // The handle is taken before the close, because afterwards GetPlatformWindow gives 0; the old
    // handle must then be refused by the call below.
    WindowHandle window = GetPlatformWindow();
    PlatformWindow::Post(kMsgClose, 0, 0);
    PlatformWindow::Pump();
    EXPECT_TRUE(PlatformWindow::IsDestroyed());
    EXPECT_TRUE(PlatformWindow::IsQuitPosted());
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(GetPlatformWindow(), 0u);
    PlatformRect rect;
    EXPECT_FALSE(OsGetWindowRect(window, &rect));
}

TEST_F(PlatformWindowTest, MonitorLookupFallsBackAsAsked) {
    PlatformMonitorSpec specs[] = {
        {{0, 0, 1920, 1080}, L"A", L"Adapter A", {1920, 1080, 32, 60}},
        {{1920, 0, 4480, 1440}, L"B", L"Adapter B", {2560, 1440, 32, 144}},
    };
    PlatformWindow::SetMonitors(specs, 2);
    WindowHandle window = GetPlatformWindow();
    MonitorInfo info = {};
    info.size = kMonitorInfoSize;

    // Mostly on the second monitor: that one is nearest.
    ASSERT_TRUE(OsMoveWindow(window, 1800, 100, 800, 600, true));
    ASSERT_TRUE(OsGetMonitorInfo(OsMonitorFromWindow(window, kMonitorDefaultToNearest), &info));
    EXPECT_EQ(info.monitor.left, 1920);

    // Off every monitor: null, the primary, or the closest one.
    ASSERT_TRUE(OsMoveWindow(window, 5000, 0, 100, 100, true));
    EXPECT_EQ(OsMonitorFromWindow(window, kMonitorDefaultToNull), 0u);
    ASSERT_TRUE(OsGetMonitorInfo(OsMonitorFromWindow(window, kMonitorDefaultToPrimary), &info));
    EXPECT_EQ(info.monitor.left, 0);
    ASSERT_TRUE(OsGetMonitorInfo(OsMonitorFromWindow(window, kMonitorDefaultToNearest), &info));
    EXPECT_EQ(info.monitor.left, 1920);
    EXPECT_EQ(PlatformWindow::MoveCount(), 2);

    // Matches neither record size, so the call must refuse although the monitor exists.
    info.size = 12;
    EXPECT_FALSE(OsGetMonitorInfo(OsMonitorFromWindow(window, kMonitorDefaultToPrimary), &info));
}

TEST_F(PlatformWindowTest, AdaptersAndTheirMonitorsEnumerateByIndexAndName) {
    PlatformMonitorSpec specs[] = {
        {{0, 0, 1920, 1080}, L"A", L"Adapter A", {1920, 1080, 32, 60}},
        {{1920, 0, 4480, 1440}, L"B", L"Adapter B", {2560, 1440, 32, 144}},
    };
    PlatformWindow::SetMonitors(specs, 2);
    DisplayDevice device = {};
    device.size = kDisplayDeviceSize;
    // Without a name the index counts adapters. With a name, only index 0 finds something, as the
    // calls below show.
    ASSERT_TRUE(OsEnumDisplayDevices(nullptr, 1, &device));
    EXPECT_STREQ(device.name, L"B");
    EXPECT_FALSE(OsEnumDisplayDevices(nullptr, 2, &device));
    ASSERT_TRUE(OsEnumDisplayDevices(L"A", 0, &device));
    EXPECT_STREQ(device.description, L"Adapter A");
    EXPECT_FALSE(OsEnumDisplayDevices(L"missing", 0, &device));

    DisplayMode mode;
    ASSERT_TRUE(OsEnumDisplaySettings(L"B", &mode));
    EXPECT_EQ(mode.refreshRate, 144u);
    PlatformRect rect;
    ASSERT_TRUE(DisplayManager::GetMonitorRect(1, &rect));
    EXPECT_EQ(rect.right, 4480);
    EXPECT_FALSE(DisplayManager::GetMonitorRect(2, &rect));
}

TEST_F(PlatformWindowTest, ShowCommandsChangeVisibilityAndPlacement) {
    WindowHandle window = GetPlatformWindow();
    // The result tells whether the window was visible before the call, so hiding gives true and
    // the maximise after it gives false.
    EXPECT_TRUE(OsShowWindow(window, kShowHide));
    EXPECT_FALSE(OsIsWindowVisible(window));
    EXPECT_FALSE(OsShowWindow(window, kShowMaximize));
    EXPECT_TRUE(OsIsWindowVisible(window));
    EXPECT_EQ(OsGetWindowShowCmd(window), kShowMaximize);
    OsShowWindow(window, kShowMinimize);
    EXPECT_EQ(OsGetWindowShowCmd(window), kShowMinimized);

    WindowHandle console = GetConsolePlatformWindow();
    OsShowWindow(console, kShowHide);
    EXPECT_FALSE(OsIsWindowVisible(console));
}

TEST_F(PlatformWindowTest, InputContextsActivateByName) {
    InputContextManager* contexts = GetInputContextManager();
    ASSERT_TRUE(contexts->Register("cursor", 950, true));
    // A name can be registered once: the new id does not help, and 950 stays with "cursor".
    EXPECT_FALSE(contexts->Register("cursor", 951, true));
    // Being enabled at registration does not make a context active.
    EXPECT_FALSE(contexts->IsActive(950));
    EXPECT_TRUE(contexts->Activate("cursor"));
    EXPECT_TRUE(contexts->IsActive(950));
    EXPECT_TRUE(contexts->Deactivate("cursor"));
    EXPECT_FALSE(contexts->IsActive(950));
    EXPECT_FALSE(contexts->Activate("unknown"));
    EXPECT_STREQ(contexts->NameOf(950), "cursor");
}

}  // namespace
