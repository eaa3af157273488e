/*
 * Finds the follow camera page's items by path under the menu root and sends them events, watching
 * the bytes behind them. The fixture resets the menu and the camera globals around the test, as
 * the checks need every switch to start at 0.
 */
#include "debug/follow_camera_menu.h"

#include <gtest/gtest.h>

#include "camera/follow/follow_camera.h"
#include "debug/debug_menu_builders.h"
#include "engine/menu/menu.h"

namespace {

class FollowCameraMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        DebugMenu::ResetForTests();
        FollowCameraGlobals::Reset();
    }
    void TearDown() override {
        DebugMenu::ResetForTests();
        FollowCameraGlobals::Reset();
    }
};

// Each item of the page turns its own switch over on activation and leaves the others; other
// events change nothing.
TEST_F(FollowCameraMenuTest, EachItemTurnsItsSwitchOver) {
    // Attaches the page to the root, which is why the paths below begin with the page's name.
    BuildDevelopmentDebugPage();
    struct Case {
        const char* path;
        uint8_t* value;
    };
    const Case cases[] = {
        {"Follow camera/Collision offset without its spring", &FollowCameraGlobals::offsetWithoutSpring},
        {"Follow camera/Collision offset without probes", &FollowCameraGlobals::offsetWithoutProbes},
        {"Follow camera/World up only", &FollowCameraGlobals::worldUpOnly},
        {"Follow camera/Hold the boom goal", &FollowCameraGlobals::holdBoomGoal},
        {"Follow camera/Settings from this page", &FollowCameraSettingsPage::Get()->enabled},
        {"Follow camera/Reset the settings page", &FollowCameraSettingsPage::Get()->resetRequested},
        {"Follow camera/Slow input response", &FollowCameraGlobals::slowInputResponse},
        {"Follow camera/Log each evaluation", &FollowCameraGlobals::logEvaluation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MenuItem* item = DebugMenu::FindByPath(DebugMenu::Root(), c.path);
        // Stops the test here, before a missing item is dereferenced.
        ASSERT_NE(item, nullptr);
        // An event other than activation must leave the byte at 0.
        item->OnEvent(kMenuEventActivate - 1);
        EXPECT_EQ(*c.value, 0);
        item->OnEvent(kMenuEventActivate);
        EXPECT_EQ(*c.value, 1);
        int32_t set = 0;
        // With each byte at 0 or 1, a sum of 1 together with the check above shows that the other
        // seven are still 0.
        for (const Case& other : cases) set += *other.value;
        EXPECT_EQ(set, 1) << "only its own switch";
        // Turns the switch off again, so the next case also starts from all zeros and its sum
        // holds.
        item->OnEvent(kMenuEventActivate);
        EXPECT_EQ(*c.value, 0);
    }
}

}  // namespace
