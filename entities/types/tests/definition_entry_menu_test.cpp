/*
 * Checks a menu page built from a table of keys: a key gets an item only if a definition is filed
 * for it, and activating an item hands its key to the apply hook together with the player. The
 * table, definitions, hook and player are all global and must be in place before the page is built
 * or used.
 */
#include "entities/types/definition_entry_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/definition_table.h"
#include "engine/menu/menu.h"
#include "engine/world/world.h"
#include "entities/types/definition_preloader.h"

namespace {

// The hook is a plain function pointer and cannot carry a context, so the applied keys are
// collected in a global.
std::vector<uint64_t> g_applied;
void RecordApply(WorldEntity*, uint64_t entry) {
    g_applied.push_back(entry);
}

TEST(DefinitionEntryMenu, ListsTheEntriesWithADefinitionAndAppliesTheChosenOneToThePlayer) {
    DefinitionTable::Reset();
    const DefinitionNameRecord label{"first entry"};
    DefinitionRecord first{};
    first.key = 0xe1;
    first.name = &label;
    DefinitionRecord third{};
    third.key = 0xe3;
    DefinitionTable::File(&first);
    DefinitionTable::File(&third);
    const uint64_t keys[] = {0xe1, 0xe2, 0xe3};
    NameKeyList table{3, keys};
    NameRegistry::Register(kDefinitionEntryTable, &table);
    RegisterPreloaderHooks(PreloaderHooks{nullptr, &RecordApply});
    WorldEntity player;
    SetPlayerCharacter(&player);
    g_applied.clear();

    MenuGroup parent("options");
    MenuGroup* page = BuildEntryMenu(&parent);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(MenuGroup::Count(&parent), 1) << "the link to the page";
    ASSERT_EQ(MenuGroup::Count(page), 2) << "0xe2 has no definition";
    EXPECT_STREQ(page->first->name, "first entry");
    // This definition has no name record, so the item shows its key as text.
    EXPECT_STREQ(page->last->name, "0xe3");
    page->last->OnEvent(kMenuEventActivate);
    // Only activation applies: the query leaves the list at the single 0xe3.
    page->last->OnEvent(kMenuEventQuery);
    EXPECT_EQ(g_applied, (std::vector<uint64_t>{0xe3}));

    // Without a player nothing is applied.
    SetPlayerCharacter(nullptr);
    page->first->OnEvent(kMenuEventActivate);
    EXPECT_EQ(g_applied.size(), 1u);

    ReleaseEntryMenu(page);
    EXPECT_EQ(MenuGroup::Count(&parent), 0);
    NameRegistry::Unregister(kDefinitionEntryTable);
    DefinitionTable::Reset();
}

}  // namespace
