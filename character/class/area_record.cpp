#include "character/class/area_record.h"

#include "character/class/character.h"
#include "engine/world/world.h"
#include "navigation/target_slots.h"

void AreaRecord::Bind(AreaRecord* record, Character* character, const SpawnParameterSet* description) {
    record->owner = character->GetHandle();
    record->targetIndex = -1;
    const bool keeps = SpawnParameterSet::GetBool(description, kKeepsTargetEntryKey, true);
    if (!keeps || character->targetSlots == nullptr) return;
    // Slots that hold the entry already keep it rather than take it twice.
    int32_t index = TargetSlots::Find(character->targetSlots, kTargetEntryKey);
    if (index < 0) index = TargetSlots::Add(character->targetSlots, kTargetEntryKey, 16, 1, nullptr, nullptr);
    if (index < 0) return;
    record->targetIndex = index;
    record->entryFlags = static_cast<int16_t>(record->entryFlags | kHoldsEntry);
}
