#include "entities/types/player_entry_menu.h"

#include <cinttypes>
#include <cstdio>

#include "engine/world/entry_tables.h"
#include "engine/world/keyed_holder.h"
#include "engine/world/world.h"
#include "entities/types/definition_preloader.h"

uint8_t PlayerEntryMenuSwitchA = 0;
uint8_t PlayerEntryMenuSwitchB = 0;

namespace {

// The entity the player's character keeps under the key (touched), or null.
WorldEntity* KeyedEntity(uint64_t key) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return nullptr;
    return FindKeyedEntityByHook(player, key).ResolveAndTouch();
}

void DeleteItems(MenuGroup* group) {
    while (MenuItem* item = group->first) {
        MenuGroup::Remove(group, item);
        if (item->kind == MenuItemKind::kLink) {
            auto* page = static_cast<MenuLink*>(item)->page;
            DeleteItems(page);
            delete page;
        }
        delete item;
    }
}

// A group named after the key, linked from its parent.
MenuGroup* KeyGroup(MenuGroup* parent, uint64_t key) {
    char name[MenuItem::kNameCapacity];
    std::snprintf(name, sizeof(name), "0x%016" PRIx64, key);
    auto* group = new MenuGroup(name);
    MenuGroup::Append(parent, new MenuLink(name, group));
    return group;
}

const EntryListRecord* FindRecord(const EntryTableA* table, uint64_t key) {
    int32_t lo = 0;
    int32_t hi = table->count - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (table->keys[mid] == key) return table->records[mid];
        if (table->keys[mid] < key)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

}  // namespace

bool KeyedEntryItem::OnAction(int32_t action) {
    WorldEntity* entity = KeyedEntity(key);
    KeyedHolder* holder = Entity::CastToKeyedHolder(entity);
    if (holder == nullptr) return false;
    if (action == kMenuEventActivate) {
        if (KeyedHolder::Find(holder, entryId) != nullptr) {
            KeyedHolder::Remove(holder, entryId);
        } else {
            KeyedHolder::Add(holder, entryId, nullptr);
        }
    }
    return KeyedHolder::Find(holder, entryId) != nullptr;
}

bool LevelEntryItem::OnAction(int32_t action) {
    WorldEntity* entity = KeyedEntity(key);
    if (entity == nullptr) return false;
    const EntryLevelRecord* record = EntryTableB::GetLevelRecord(EntryTableB::Get(), key, entryId);
    if (action == kMenuEventActivate && record != nullptr) {
        shownLevel = shownLevel < record->largestLevel ? static_cast<uint8_t>(shownLevel + 1) : 0;
        Entity::SetEntryLevel(entity, entryId, shownLevel);
    }
    return Entity::GetEntryLevel(entity, entryId) > 0;
}

void LevelEntryItem::Label(char* out, int32_t size) const {
    std::snprintf(out, static_cast<size_t>(size), "%s: level %u", name, static_cast<unsigned>(shownLevel));
}

PlayerEntryPage::~PlayerEntryPage() {
    PlayerEntryMenu::Clear(this);
}

namespace PlayerEntryMenu {

void Clear(PlayerEntryPage* page) {
    DeleteItems(page);
}

void Build(PlayerEntryPage* page, const uint64_t* stamp) {
    Clear(page);
    MenuGroup::Append(page, new MenuBool("switch A", &PlayerEntryMenuSwitchA));
    MenuGroup::Append(page, new MenuBool("switch B", &PlayerEntryMenuSwitchB));
    auto* groupA = new MenuGroup("table A");
    MenuGroup::Append(page, new MenuLink("table A", groupA));
    if (const EntryTableA* a = EntryTableA::Get()) {
        for (int32_t i = 0; i < a->count; ++i) {
            MenuGroup* group = KeyGroup(groupA, a->keys[i]);
            const EntryListRecord* record = FindRecord(a, a->keys[i]);
            for (int32_t j = 0; record != nullptr && j < record->count; ++j) {
                char name[MenuItem::kNameCapacity];
                std::snprintf(name, sizeof(name), "0x%016" PRIx64, record->entryIds[j]);
                MenuGroup::Append(group, new KeyedEntryItem(name, a->keys[i], record->entryIds[j]));
            }
        }
    }
    auto* groupB = new MenuGroup("table B");
    MenuGroup::Append(page, new MenuLink("table B", groupB));
    if (const EntryTableB* b = EntryTableB::Get()) {
        for (int32_t i = 0; i < b->count; ++i) {
            const EntryTableB::Key& key = b->keys[i];
            MenuGroup* group = KeyGroup(groupB, key.key);
            const WorldEntity* entity = KeyedEntity(key.key);
            for (int32_t j = 0; j < key.entryCount; ++j) {
                if (key.entries[j].level == nullptr) continue;
                char name[MenuItem::kNameCapacity];
                std::snprintf(name, sizeof(name), "0x%016" PRIx64, key.entries[j].entryId);
                const int32_t level =
                    entity != nullptr ? Entity::GetEntryLevel(entity, key.entries[j].entryId) : 0;
                MenuGroup::Append(group, new LevelEntryItem(name, key.key, key.entries[j].entryId,
                                                            static_cast<uint8_t>(level)));
            }
        }
    }
    page->stamp = stamp != nullptr ? *stamp : Checksum();
}

uint64_t Checksum() {
    uint64_t sum = 0;
    if (const EntryTableA* a = EntryTableA::Get()) {
        for (int32_t i = 0; i < a->count; ++i) {
            sum += a->keys[i];
            const EntryListRecord* record = a->records[i];
            for (int32_t j = 0; record != nullptr && j < record->count; ++j) sum += record->entryIds[j];
        }
    }
    if (const EntryTableB* b = EntryTableB::Get()) {
        for (int32_t i = 0; i < b->count; ++i) {
            sum += b->keys[i].key;
            for (int32_t j = 0; j < b->keys[i].entryCount; ++j) {
                const EntryLevelRecord* level = b->keys[i].entries[j].level;
                if (level != nullptr)
                    sum += static_cast<uint64_t>(static_cast<int64_t>(level->firstValue)) +
                           static_cast<uint64_t>(static_cast<int64_t>(level->largestLevel));
            }
        }
    }
    return sum;
}

}  // namespace PlayerEntryMenu
