#include "tasks/character_reads.h"

#include "character/class/character.h"
#include "navigation/inventory.h"

HandleRecord* GetHandleRecord(const Character* character) {
    return character->handleRecord;
}

bool SitsInReadyContainer(const Character* /*character*/) {
    return false;
}

const SituationRecord* SituationRecordOf(const Character* character) {
    return character->situationRecord;
}

const void* CurrentTargetOf(const Character* character) {
    return character->GetCurrentTarget();
}

void* WeaponItemOf(const Character* character) {
    return character->GetWeaponItem();
}

int32_t OptionStatusOf(const Character* character) {
    return character->optionStatus;
}

InventoryItem* ReadyItemOf(const Character* character) {
    constexpr int32_t kReadyItemState = 8;
    if (character->inventory == nullptr) return nullptr;
    return Inventory::FindItemInState(character->inventory, kReadyItemState);
}
