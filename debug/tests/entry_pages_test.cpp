/*
 * Takes the entry pages through an inactive build, two active builds and a release, checking the
 * counts and the root's list at each stage.
 */
#include "debug/entry_pages.h"

#include <gtest/gtest.h>

#include "engine/menu/menu.h"

namespace {

TEST(EntryPages, BuiltOnlyWhileTheMenuIsActiveAttachedOnceAndTakenBack) {
    DebugMenu::ResetForTests();
    ResetEntryPageCounts();
    MenuGroup root("root");
    BuildEntryPages(&root);
    EXPECT_EQ(root.first, nullptr) << "an inactive menu builds nothing";
    EXPECT_EQ(GetEntryPageCounts().playerPageBuilds, 0);

    DebugMenu::SetActive(true);
    BuildEntryPages(&root);
    BuildEntryPages(&root);
    // The second build raises the run count, while the item count is replaced and stays at 4.
    EXPECT_EQ(GetEntryPageCounts().playerPageBuilds, 2);
    EXPECT_EQ(GetEntryPageCounts().playerPageItems, 4) << "no tables: the switches and the two table links";
    EXPECT_EQ(MenuGroup::Count(&root), 2) << "the player page and the definition page's link, once each";
    EXPECT_NE(DebugMenu::FindByPath(&root, "player entries/switch A"), nullptr);
    EXPECT_NE(DebugMenu::FindByPath(&root, "definition entries"), nullptr);

    // Has to happen while root is alive, since the pages are unlinked from it.
    ReleaseEntryPages();
    EXPECT_EQ(root.first, nullptr);
    DebugMenu::ResetForTests();
    ResetEntryPageCounts();
}

}  // namespace
