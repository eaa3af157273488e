#pragma once

// The developer page that lists the engine's two tables of keyed entries for the player's
// character: an item per entry that toggles it on the entity the character keeps under the
// entry's key, and an item per levelled entry that cycles its level.

#include <cstdint>

#include "engine/menu/menu.h"

// The page's two switches.
extern uint8_t PlayerEntryMenuSwitchA;
extern uint8_t PlayerEntryMenuSwitchB;

class KeyedEntryItem : public MenuCustomItem {
public:
    KeyedEntryItem(const char* name, uint64_t key, uint64_t entryId)
        : MenuCustomItem(name), key(key), entryId(entryId) {}
    void OnEvent(int32_t event) override { OnAction(event); }
    MenuItem* Clone() const override;
    // Action 5 toggles the entry on the entity; every action answers whether it holds it now.
    bool OnAction(int32_t action);

    uint64_t key;
    uint64_t entryId;
};

class LevelEntryItem : public MenuCustomItem {
public:
    LevelEntryItem(const char* name, uint64_t key, uint64_t entryId, uint8_t shownLevel)
        : MenuCustomItem(name), key(key), entryId(entryId), shownLevel(shownLevel) {}
    void OnEvent(int32_t event) override { OnAction(event); }
    MenuItem* Clone() const override;
    // Its label and level, after the class's margin.
    void Draw(float x, float y) const override;
    // Action 5 moves the level on, back to 0 after the largest; answers whether the entity's level
    // of the entry is above 0.
    bool OnAction(int32_t action);
    // The item's text: its label and the level shown.
    void Label(char* out, int32_t size) const;

    uint64_t key;
    uint64_t entryId;
    uint8_t shownLevel;
    static constexpr float kMargin = 12.0f;
};

// The page: a group that owns the items and groups it builds (from the development menu's heap).
class PlayerEntryPage : public MenuGroup {
public:
    static constexpr int32_t kHeapId = 17;

    explicit PlayerEntryPage(const char* name = "player entries") : MenuGroup(name) {}
    ~PlayerEntryPage() override;
    // A page of the same name, with a copy of every item and the stamp.
    MenuItem* Clone() const override;
    uint64_t stamp = 0;
};

namespace PlayerEntryMenu {
// Rebuilds the page's items from the two tables while the developer menu is active; the stamp
// is *stamp or the tables' checksum.
void Build(PlayerEntryPage* page, const uint64_t* stamp);
uint64_t Checksum();
// Frees everything the page's builds made.
void Clear(PlayerEntryPage* page);
}  // namespace PlayerEntryMenu
