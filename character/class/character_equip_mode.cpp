// How a character takes up an equip mode: the mode gives a mode code and whether an item
// belongs in hand; an equip then takes a suitable item or puts the held one away.

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/players/play_mode.h"
#include "navigation/inventory.h"

namespace {

constexpr int32_t kCarriedKind = 4;

struct EquipModeCode {
    bool known;  // false: nothing is done
    int32_t code;
    bool wantItem;
};

// The play mode decides mode 0: plain play (0, 1) has no item in hand, the other modes one.
EquipModeCode CodeOf(const Character* character, int32_t mode) {
    const int32_t play = GetPlayMode();
    Check(play >= 0 && play <= 4, "play >= 0 && play <= 4", "play mode out of range");
    switch (mode) {
        case 0:
            if (play <= 1) return {true, 0, false};
            if (character->eventTracker != nullptr) return {true, 1, true};
            return {false, 0, false};
        case 1:
            return {true, 0, false};
        case 2:
            return {true, 0, true};
        case 3:
            return {true, 5, true};
        case 4:
            return {true, 1, true};
        case 5:
            return {true, 1, false};
        default:
            return {false, 0, false};
    }
}

}  // namespace

bool Character::EquipUsableItem(Character* character, int32_t flag) {
    return EquipItem(character, FindUsableItem(character), flag);
}

bool Character::EquipReadyItemOfKind4(Character* character, int32_t flag) {
    return EquipItem(character, FindReadyItemOfKind4(character), flag);
}

bool Character::EquipFirstItemOfKind2(Character* character, int32_t flag) {
    Inventory* inventory = character->inventory;
    if (inventory == nullptr) return false;
    return EquipItem(character, Inventory::GetItem(inventory, Inventory::FindIndexOfKind(inventory, 2)),
                     flag);
}

void Character::SetEquipMode(Character* character, int32_t mode, bool equip, bool preferUsable) {
    if (character->IsSequenceOverridden()) return;
    // Scripts hand their own mode over: one outside the table is reported and changes nothing.
    if (mode < 0 || mode > 5) {
        AssertReport("mode >= 0 && mode <= 5", "equip mode out of range");
        return;
    }
    const EquipModeCode code = CodeOf(character, mode);
    if (!code.known) return;
    RequestEquipMode(character, code.code, -1);
    if (!equip || character->IsEquipLocked()) return;
    if (!code.wantItem) {
        RequestItem(character, 0, 1, nullptr);
        return;
    }
    InventoryItem* item = nullptr;
    if (mode == 0) {
        if (character->IsStateFlagE() || character->inventory == nullptr) return;
        item = Inventory::GetItem(character->inventory,
                                  Inventory::FindIndexOfKind(character->inventory, kCarriedKind));
    } else {
        item = preferUsable ? FindUsableItem(character) : FindReadyItemOfKind4(character);
    }
    EquipItem(character, item, 1);
}
