#include <gtest/gtest.h>

#include "engine/menu/menu.h"

namespace {

uint8_t g_mark = 0;
int32_t g_activations = 0;

uint8_t Mark(MenuItem* item, int32_t event) {
    if (event == kMenuEventActivate) {
        ++g_activations;
        g_mark = static_cast<uint8_t>(item->argument);
    }
    return g_mark;
}

TEST(MenuItems, BoundItemsChangeOnActivationAndPrintTheirState) {
    uint8_t flag = 0;
    int32_t choice = 7;
    const MenuOption rows[] = {{"low", 1}, {"high", 7}, {nullptr, 0}};
    MenuGroup page("page");
    MenuBool toggle("toggle", &flag);
    MenuCheck check("check", &Mark, 1);
    MenuTestedAction tested("tested", &Mark);
    MenuOptionList options("options", &choice, rows);
    MenuSeparator separator;
    for (MenuItem* item :
         {static_cast<MenuItem*>(&toggle), static_cast<MenuItem*>(&check), static_cast<MenuItem*>(&tested),
          static_cast<MenuItem*>(&options), static_cast<MenuItem*>(&separator)})
        MenuGroup::Append(&page, item);
    g_mark = 0;
    g_activations = 0;
    EXPECT_EQ(DebugMenu::PrintTree(&page),
              "[bool] toggle = 0\n[check] check [ ]\n[tested action] tested (disabled)\n"
              "[options] options = high\n[separator] -\n");
    EXPECT_EQ(g_activations, 0) << "printing asks without activating";

    DebugMenu::Activate(&toggle);
    DebugMenu::Activate(&check);
    DebugMenu::Activate(&options);  // the last row wraps to the first
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(DebugMenu::PrintTree(&page),
              "[bool] toggle = 1\n[check] check [x]\n[tested action] tested (enabled)\n"
              "[options] options = low\n[separator] -\n");
    DebugMenu::Activate(&toggle);
    toggle.OnEvent(kMenuEventQuery);
    EXPECT_EQ(flag, 0) << "only activation switches it";

    choice = 5;  // a value no row holds moves to the first row
    DebugMenu::Activate(&options);
    EXPECT_EQ(choice, 1);
    EXPECT_EQ(MenuOptionList::CurrentText(&options), std::string("low"));
}

}  // namespace
