/*
 * Tests the window's start by calling WindowThreadMain directly on the test's own thread, and the
 * one-time reveal of the main window. Both work on program-wide state, so the fixture resets it
 * before each test.
 */
#include "app/window_thread.h"

#include <gtest/gtest.h>

#include "app/program_main.h"
#include "engine/platform/window.h"
#include "engine/render/display.h"

namespace {

class WindowThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramStartState();
        ResetMainWindowRevealed();
        PlatformWindow::Reset();
        Display::Reset();
    }
};

TEST_F(WindowThreadTest, RecordsTheDisplayCheckAndThenReportsReady) {
    WindowThreadMain(nullptr);
    ProgramStartState& start = GetProgramStartState();
    EXPECT_EQ(start.windowCheckResult.load(), 1);
    EXPECT_EQ(start.windowReady.load(), 1);
    EXPECT_TRUE(Display::IsOutputAttached());
}

TEST_F(WindowThreadTest, RevealShowsTheWindowOnlyTheFirstTime) {
    // Hiding the window first means that the visibility check below can pass only through the
    // reveal.
    OsShowWindow(GetPlatformWindow(), kShowHide);
    RevealMainWindowOnce();
    RevealMainWindowOnce();
    EXPECT_TRUE(IsMainWindowRevealed());
    EXPECT_TRUE(OsIsWindowVisible(GetPlatformWindow()));
    EXPECT_EQ(Display::ShowCount(), 1);
}

}  // namespace
