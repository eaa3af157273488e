/*
 * Checks the menu's items from outside: what a printed tree shows, what activation changes, what a
 * group's copy shares with its original, and where a page's texts are drawn. Items built as locals
 * are bound to locals, so an effect can be read directly, while the copying test uses heap items
 * because it frees whole trees. The mark and activation count are shared by the callback items,
 * and the drawing test resets the menu's global state before and after.
 */
#include <gtest/gtest.h>

#include "engine/menu/menu.h"

namespace {

uint8_t g_mark = 0;
int32_t g_activations = 0;

// Only activation stores the item's argument, so a query reads the mark unchanged. Activating an
// item with argument 1 sets the mark to 1; one with argument 0 would clear it.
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
    // The check's activation left 1 in the shared mark, so the tested action also prints as
    // enabled although it was never activated.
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

TEST(MenuItems, AGroupCopyHasItsOwnPagesAndSkipsItemsThatAreNotCopied) {
    uint8_t flag = 0;
    MenuGroup* group = DebugMenu::MakeItem<MenuGroup>("top");
    MenuGroup* page = DebugMenu::MakeItem<MenuGroup>("inner");
    MenuGroup::Append(page, DebugMenu::MakeItem<MenuBool>("flag", &flag));
    MenuGroup::Append(group, DebugMenu::MakeItem<MenuLink>("inner", page));
    MenuGroup::Append(group, DebugMenu::MakeItem<MenuSeparator>());
    MenuItem::SetAttribute(group->first, 9);

    auto* copy = static_cast<MenuGroup*>(group->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(MenuGroup::Count(copy), 1) << "the separator has no copy";
    auto* link = static_cast<MenuLink*>(copy->first);
    // The copy needs a page of its own: both trees are freed below together with the pages their
    // links lead to, and a shared page would be freed twice.
    EXPECT_NE(link->page, page);
    EXPECT_EQ(MenuItem::GetAttribute(link), 9u);
    DebugMenu::Activate(DebugMenu::FindByPath(copy, "inner/flag"));
    EXPECT_EQ(flag, 1) << "a copied bool is bound to the same byte";

    for (MenuGroup* root : {group, copy}) {
        // The items go first, while the group can still reach them; the group survives this call
        // and is then freed itself.
        DebugMenu::FreeItemsOf(root);
        EXPECT_EQ(root->first, nullptr);
        DebugMenu::FreeItem(root);
    }
}

TEST(MenuItems, APageIsDrawnALineApartInTheItemsColoursAndOnlyAnActiveMenuSaysSo) {
    DebugMenu::ResetForTests();
    EXPECT_FALSE(DebugMenu::IsActive());
    DebugMenu::SetActive(true);
    EXPECT_TRUE(DebugMenu::IsActive());
    DebugMenu::SetTextScale(0.5f);
    MenuGroup group("page");
    MenuSeparator first;
    MenuSeparator second;
    second.indentation = 2;
    second.selected = 1;
    MenuGroup::Append(&group, &first);
    MenuGroup::Append(&group, &second);
    EXPECT_EQ(DebugMenu::DrawPage(&group, 10.0f, 20.0f), 2);
    const auto drawn = DebugMenu::DrawnTexts();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(drawn[0].x, 10.0f);
    // Two levels at scale 0.5 shift x by 0.5 * 10 * 2 = 10, to 20; the second line sits 0.5 * 16 =
    // 8 lower, at 28.
    EXPECT_FLOAT_EQ(drawn[1].x, 10.0f + 0.5f * 10.0f * 2);
    EXPECT_FLOAT_EQ(drawn[1].y, 20.0f + 0.5f * 16.0f);
    EXPECT_EQ(drawn[0].colour, MenuItem::kNormalColour);
    EXPECT_EQ(drawn[1].colour, MenuItem::kSelectedColour);
    EXPECT_EQ(drawn[1].text, "-");
    DebugMenu::ResetForTests();
    EXPECT_FALSE(DebugMenu::IsActive());
    EXPECT_TRUE(DebugMenu::DrawnTexts().empty());
    EXPECT_FLOAT_EQ(DebugMenu::TextScale(), 1.0f);
    MenuGroup::Remove(&group, &first);
    MenuGroup::Remove(&group, &second);
}

}  // namespace
