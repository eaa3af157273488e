/*
 * Checks the developer-menu page that edits the world's far limits, in both directions: a changed
 * global shows in the printed tree, and a value set through an item lands in the global within the
 * item's range. The menu tree and the limits are global state, so the fixture resets both before
 * and after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "debug/debug_menu_builders.h"
#include "debug/world_limits_menu.h"
#include "engine/core/assert.h"
#include "engine/menu/menu.h"
#include "world/world_update.h"

namespace {

class WorldLimitsMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        DebugMenu::ResetForTests();
        WorldUpdate::ResetLimits();
    }
    void TearDown() override {
        DebugMenu::ResetForTests();
        WorldUpdate::ResetLimits();
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it covers both
    // resets as well as the test body.
    ScopedAssertThrow assertThrow_;
};

TEST_F(WorldLimitsMenuTest, DevelopmentPageMakesTheLimitsReachableOnce) {
    BuildDevelopmentDebugPage();
    // The second build must add nothing, so the root still counts 3 groups.
    BuildDevelopmentDebugPage();
    EXPECT_EQ(MenuGroup::Count(DebugMenu::Root()), 3) << "the world limits, the follow camera and the props";
    EXPECT_EQ(BuildWorldLimitsMenu(), BuildWorldLimitsMenu());
    ASSERT_NE(DebugMenu::FindByPath(DebugMenu::Root(), "World limits/Far limit distance"), nullptr);
    ASSERT_NE(DebugMenu::FindByPath(DebugMenu::Root(), "World limits/Far limit count"), nullptr);

    // Written straight to the global after the page was built, so the printed 7 shows that the
    // item reads the variable and not a copy.
    FarLimitCount = 7;
    const std::string tree = DebugMenu::PrintTree(DebugMenu::Root());
    EXPECT_NE(tree.find("[int] Far limit count = 7"), std::string::npos) << tree;
    EXPECT_NE(tree.find("[float] Far limit distance"), std::string::npos) << tree;
}

TEST_F(WorldLimitsMenuTest, ItemsWriteTheTuningGlobalsWithinTheirRanges) {
    MenuGroup* page = BuildWorldLimitsMenu();
    auto* count = static_cast<MenuInt*>(DebugMenu::FindByPath(page, "Far limit count"));
    auto* distance = static_cast<MenuFloat*>(DebugMenu::FindByPath(page, "Far limit distance"));
    ASSERT_EQ(count->kind, MenuItemKind::kInt);
    ASSERT_EQ(distance->kind, MenuItemKind::kFloat);

    struct CountCase {
        int32_t set;
        uint32_t stored;
    };
    // 13 stops at the upper bound 12 and -1 at 0; stored unclamped, -1 would read as 4294967295
    // through the unsigned count.
    for (const CountCase& c :
         {CountCase{5, 5}, CountCase{0, 0}, CountCase{12, 12}, CountCase{13, 12}, CountCase{-1, 0}}) {
        MenuInt::Set(count, c.set);
        EXPECT_EQ(FarLimitCount, c.stored) << c.set;
    }

    MenuFloat::Set(distance, 55.5f);
    EXPECT_EQ(FarLimitDistance, 55.5f);
    MenuFloat::Set(distance, -3.0f);
    EXPECT_EQ(FarLimitDistance, 0.0f);
    MenuFloat::Set(distance, 40.0f);
    // NaN compares false with both bounds; the earlier 40, which is neither bound, must survive.
    MenuFloat::Set(distance, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(FarLimitDistance, 40.0f);
}

}  // namespace
