/*
 * Builds and runs a debug page that shows two entry tables and changes the matching entries on
 * entities the player's character keeps by key. Building the page clears it, adds two switches,
 * then one group per table with a subgroup per key and an item per entry. The items store keys and
 * ids, not entity pointers, and look the entity up again on each action. A stamp, given by the
 * caller or summed from the tables, records which table contents the page was built from.
 */
#include "entities/types/player_entry_menu.h"

#include <cinttypes>
#include <cstdio>

#include "engine/core/fixed_string.h"
#include "engine/memory/memory.h"
#include "engine/players/entry_tables.h"
#include "engine/world/keyed_holder.h"
#include "engine/world/world.h"
#include "entities/types/definition_preloader.h"

// The page's switch items are given the addresses of these two bytes, so they need static storage.
uint8_t PlayerEntryMenuSwitchA = 0;
uint8_t PlayerEntryMenuSwitchB = 0;

namespace {

// The entity the player's character keeps under the key (touched), or null.
WorldEntity* KeyedEntity(uint64_t key) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return nullptr;
    return FindKeyedEntityByHook(player, key).ResolveAndTouch();
}

// A group linked from its parent under the name, or null when there is no memory for it.
MenuGroup* AppendPageGroup(MenuGroup* parent, const char* name) {
    auto* group = DebugMenu::MakeItem<MenuGroup>(name);
    if (group == nullptr) return nullptr;
    MenuLink* link = DebugMenu::MakeItem<MenuLink>(name, group);
    if (link == nullptr) {
        DebugMenu::FreeItem(group);
        return nullptr;
    }
    MenuGroup::Append(parent, link);
    return group;
}

// A group named after the key, linked from its parent.
MenuGroup* KeyGroup(MenuGroup* parent, uint64_t key) {
    alignas(FixedString128) char storage[sizeof(FixedString128)];
    // Zero-padded to 16 digits: key 0x1f becomes 0x000000000000001f.
    const FixedString128* name = FixedString128::ConstructFormatted(storage, "0x%016" PRIx64, key);
    return AppendPageGroup(parent, name->Text());
}

// Binary search, so the table's keys must be in ascending order. For keys 2, 5, 9 and key 9 it
// tries index 1, then 2. An empty table starts with hi at -1 and gives null.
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

void AppendSwitches(MenuGroup* page) {
    if (MenuBool* a = DebugMenu::MakeItem<MenuBool>("switch A", &PlayerEntryMenuSwitchA))
        MenuGroup::Append(page, a);
    if (MenuBool* b = DebugMenu::MakeItem<MenuBool>("switch B", &PlayerEntryMenuSwitchB))
        MenuGroup::Append(page, b);
}

void EntryName(char (&name)[MenuItem::kNameCapacity], uint64_t entryId) {
    std::snprintf(name, sizeof(name), "0x%016" PRIx64, entryId);
}

void AppendTableA(MenuGroup* groupA) {
    const EntryTableA* a = EntryTableA::Get();
    if (a == nullptr) return;
    for (int32_t i = 0; i < a->count; ++i) {
        // A key without a record still gets its group, which then stays empty.
        MenuGroup* group = KeyGroup(groupA, a->keys[i]);
        const EntryListRecord* record = FindRecord(a, a->keys[i]);
        for (int32_t j = 0; group != nullptr && record != nullptr && j < record->count; ++j) {
            char name[MenuItem::kNameCapacity];
            EntryName(name, record->entryIds[j]);
            if (auto* item = DebugMenu::MakeItem<KeyedEntryItem>(name, a->keys[i], record->entryIds[j]))
                MenuGroup::Append(group, item);
        }
    }
}

void AppendTableB(MenuGroup* groupB) {
    const EntryTableB* b = EntryTableB::Get();
    if (b == nullptr) return;
    for (int32_t i = 0; i < b->count; ++i) {
        const EntryTableB::Key& key = b->keys[i];
        MenuGroup* group = KeyGroup(groupB, key.key);
        const WorldEntity* entity = KeyedEntity(key.key);
        for (int32_t j = 0; group != nullptr && j < key.entryCount; ++j) {
            // Entries without a level record get no item.
            if (key.entries[j].level == nullptr) continue;
            char name[MenuItem::kNameCapacity];
            EntryName(name, key.entries[j].entryId);
            // Read once while building. Afterwards the item's shown level changes only through its
            // own action, not when the entity's level changes elsewhere.
            const int32_t level =
                entity != nullptr ? Entity::GetEntryLevel(entity, key.entries[j].entryId) : 0;
            if (auto* item = DebugMenu::MakeItem<LevelEntryItem>(name, key.key, key.entries[j].entryId,
                                                                 static_cast<uint8_t>(level)))
                MenuGroup::Append(group, item);
        }
    }
}

}  // namespace

// Activation toggles the entry; any other action only reports. The result is whether the holder
// has the entry now, looked up again after the change, so an addition that did not take effect is
// reported as absent.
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
        KeyedHolder::NotifyChanged(holder);
    }
    return KeyedHolder::Find(holder, entryId) != nullptr;
}

bool LevelEntryItem::OnAction(int32_t action) {
    WorldEntity* entity = KeyedEntity(key);
    if (entity == nullptr) return false;
    const EntryLevelRecord* record = EntryTableB::GetLevelRecord(EntryTableB::Get(), key, entryId);
    if (action == kMenuEventActivate && record != nullptr) {
        // Counts up and wraps to zero: with a largest level of 3, activations go 0, 1, 2, 3, 0.
        // The step starts from the shown level, not from the one the entity has.
        shownLevel = shownLevel < record->largestLevel ? static_cast<uint8_t>(shownLevel + 1) : 0;
        Entity::SetEntryLevel(entity, entryId, shownLevel);
    }
    return Entity::GetEntryLevel(entity, entryId) > 0;
}

void LevelEntryItem::Label(char* out, int32_t size) const {
    alignas(FixedString64) char storage[sizeof(FixedString64)];
    const FixedString64* label =
        FixedString64::ConstructFormatted(storage, "%s: level %u", name, static_cast<unsigned>(shownLevel));
    // Cuts the text to the caller's buffer and terminates it. The size must not be negative, as
    // the cast would turn it into a huge one.
    std::snprintf(out, static_cast<size_t>(size), "%s", label->Text());
}

void LevelEntryItem::Draw(float x, float y) const {
    char label[64];
    Label(label, sizeof(label));
    const float scale = DebugMenu::TextScale();
    // Each indentation step is 10 units times the text scale: at scale 1 and indentation 2 the
    // text starts 20 units plus the margin right of x.
    DebugMenu::DrawText(x + scale * (10.0f * indentation + kMargin), y, label, DrawColour(this), scale);
}

MenuItem* KeyedEntryItem::Clone() const {
    return DebugMenu::MakeItem<KeyedEntryItem>(name, key, entryId);
}

MenuItem* LevelEntryItem::Clone() const {
    return DebugMenu::MakeItem<LevelEntryItem>(name, key, entryId, shownLevel);
}

PlayerEntryPage::~PlayerEntryPage() {
    PlayerEntryMenu::Clear(this);
}

MenuItem* PlayerEntryPage::Clone() const {
    PlayerEntryPage* copy = DebugMenu::MakeItem<PlayerEntryPage>(name);
    if (copy == nullptr) return nullptr;
    CloneChildren(this, copy);
    // The copy shows the same table contents, so it carries the same stamp.
    copy->stamp = stamp;
    return copy;
}

namespace PlayerEntryMenu {

void Clear(PlayerEntryPage* page) {
    DebugMenu::FreeItemsOf(page);
}

// With the debug menu inactive, the page and its stamp stay untouched.
void Build(PlayerEntryPage* page, const uint64_t* stamp) {
    if (!DebugMenu::IsActive()) return;
    // Clearing and building both happen inside this heap scope; a return added before the Pop
    // would leave the scope pushed.
    HeapScope::Push(&PlayerEntryPage::kHeapId);
    Clear(page);
    AppendSwitches(page);
    if (MenuGroup* groupA = AppendPageGroup(page, "table A")) AppendTableA(groupA);
    if (MenuGroup* groupB = AppendPageGroup(page, "table B")) AppendTableB(groupB);
    HeapScope::Pop();
    page->stamp = stamp != nullptr ? *stamp : Checksum();
}

// A plain sum that wraps on overflow, so the order of entries does not affect it: key 2 with ids 3
// and 4 gives 9. Null records add nothing beyond their key.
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
                // Levels are widened with their sign first, so a first value of -1 lowers the sum
                // by one.
                if (level != nullptr)
                    sum += static_cast<uint64_t>(static_cast<int64_t>(level->firstValue)) +
                           static_cast<uint64_t>(static_cast<int64_t>(level->largestLevel));
            }
        }
    }
    return sum;
}

}  // namespace PlayerEntryMenu
