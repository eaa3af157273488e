/*
 * Activates the two items of the props page and checks that each one changes its own global and
 * not the other.
 */
#include "debug/prop_options_menu.h"

#include <gtest/gtest.h>

#include "debug/debug_menu_builders.h"
#include "engine/core/assert.h"
#include "engine/menu/menu.h"
#include "entities/types/aiming_entity.h"
#include "entities/types/motion_warp_entity.h"

namespace {

TEST(PropOptionsMenu, ActivatingTheItemsSwitchesTheWarpModeAndTheAimingLines) {
    ScopedAssertThrow assertThrow;
    DebugMenu::ResetForTests();
    BuildDevelopmentDebugPage();
    MenuItem* warp = DebugMenu::FindByPath(DebugMenu::Root(), "Props/Motion warp mode");
    MenuItem* aim = DebugMenu::FindByPath(DebugMenu::Root(), "Props/Aiming lines");
    ASSERT_NE(warp, nullptr);
    ASSERT_NE(aim, nullptr);
    // The globals outlive a test, so both get a known start value.
    MotionWarpMode = 0;
    g_aimingDebugDraw = 0;
    DebugMenu::Activate(warp);
    EXPECT_EQ(MotionWarpMode, 1);
    EXPECT_EQ(g_aimingDebugDraw, 0);
    // From warp 1 and aim 0, these two activations give warp 0 and aim 1.
    DebugMenu::Activate(aim);
    DebugMenu::Activate(warp);
    EXPECT_EQ(MotionWarpMode, 0);
    EXPECT_EQ(g_aimingDebugDraw, 1);
    // The warp mode is already back at 0, so just the aiming lines need restoring.
    g_aimingDebugDraw = 0;
    DebugMenu::ResetForTests();
}

}  // namespace
