#include "character/character_ops.h"

#include "character/class/character.h"

bool IsCharacterPointBlocked(const Character* character, const Vec4& point, float radius) {
    return Character::IsPointBlocked(character, point, radius);
}

const CharacterAttachedRecord* AttachedRecordOf(const Character* character) {
    return character->attachedRecord;
}

HandleRecord* GetHandleRecord(const Character* character) {
    return character->handleRecord;
}

bool PassesActionGateA(const Character* character) {
    return character->ActionGateA();
}

Inventory* CharacterInventoryOf(const Character* character) {
    return character->inventory;
}

InventoryItem* CurrentItemOf(const Character* character) {
    return character->GetCurrentItem();
}

InventoryItem* ReadyItemOfKind4Of(const Character* character) {
    return Character::FindReadyItemOfKind4(character);
}

InventoryItem* UsableItemOf(const Character* character) {
    return Character::FindUsableItem(character);
}
