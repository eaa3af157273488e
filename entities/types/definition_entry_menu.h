#pragma once

// The developer page that lists the entries of the keyed parameter table and applies the chosen
// one to the player's character.

#include <cstdint>

class MenuGroup;

constexpr uint64_t kDefinitionEntryTable = 0x1abb6fe4f994b89a;

// A page of one action per table entry that has a definition, linked from the parent; null
// when memory ran out. The page and its items belong to the caller until ReleaseEntryMenu.
MenuGroup* BuildEntryMenu(MenuGroup* parent);
// Takes the page out of its parent and frees it with its items and their id copies.
void ReleaseEntryMenu(MenuGroup* page);
