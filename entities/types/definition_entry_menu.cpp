/*
 * Builds a menu page from the keys of one registered table and takes it down again. An activated
 * action passes its stored id to ApplyEntryToCharacter for whoever is the player at that moment.
 * ReleaseEntryMenu casts its argument to EntryPage without a check, so it must be given a page
 * that came from BuildEntryMenu.
 */
#include "entities/types/definition_entry_menu.h"

#include "engine/data/definition_table.h"
#include "engine/menu/menu.h"
#include "engine/world/world.h"
#include "entities/types/definition_preloader.h"

namespace {

// An entry's action: it keeps its own copy of the entry id and frees it with itself.
class EntryAction : public MenuAction {
public:
    EntryAction(const char* label, uint64_t id)
        : MenuAction(label, &ApplyToPlayer, 0), entryId(new uint64_t(id)) {}
    ~EntryAction() override { delete entryId; }

    static uint8_t ApplyToPlayer(MenuItem* item, int32_t event) {
        if (event != kMenuEventActivate) return 0;
        ApplyEntryToCharacter(GetPlayerCharacter(), *static_cast<EntryAction*>(item)->entryId);
        return 0;
    }

    uint64_t* entryId;
};

// The page keeps the link that leads to it, freed with it.
class EntryPage : public MenuGroup {
public:
    EntryPage() : MenuGroup("definition entries") {}
    MenuLink* link = nullptr;
};

}  // namespace

// A missing table gives an empty page, and a null parent gives a page without a link.
MenuGroup* BuildEntryMenu(MenuGroup* parent) {
    auto* page = new EntryPage;
    const auto* table = static_cast<const NameKeyList*>(NameRegistry::Get(kDefinitionEntryTable));
    for (int32_t i = 0; table != nullptr && i < table->count; ++i) {
        const DefinitionRecord* definition = DefinitionTable::Find(table->keys[i]);
        if (definition == nullptr) continue;
        // A labelId of 0 falls back to the definition's own key.
        const char* label =
            DefinitionIdToText(definition->labelId != 0 ? definition->labelId : definition->key);
        MenuGroup::Append(page, new EntryAction(label, table->keys[i]));
    }
    if (parent != nullptr) {
        page->link = new MenuLink("definition entries", page);
        MenuGroup::Append(parent, page->link);
    }
    return page;
}

void ReleaseEntryMenu(MenuGroup* group) {
    if (group == nullptr) return;
    auto* page = static_cast<EntryPage*>(group);
    if (page->link != nullptr) {
        // The link leaves the parent's list before it is deleted, so the parent keeps no pointer
        // to it.
        if (page->link->parent != nullptr) MenuGroup::Remove(page->link->parent, page->link);
        delete page->link;
    }
    // Remove has to come first: it moves group->first on, which is what ends the loop.
    while (MenuItem* item = group->first) {
        MenuGroup::Remove(group, item);
        delete item;
    }
    delete page;
}
