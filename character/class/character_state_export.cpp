// What the engine's state machinery asks of a character: its state handlers and how long it has
// been in its state, its own slot-record binding and its state export.

#include "character/class/character.h"
#include "character/core/character_state_handlers.h"
#include "engine/actors/state_export_record.h"
#include "engine/world/entity_now.h"

const EntityStateHandlers* Character::GetStateHandlers() const {
    return CharacterStateHandlers::Base();
}

GameTime Character::GetElapsedTime() const {
    return NowOf(this) - stateEnteredAt;
}

void Character::BindSlotRecordsOrFallback(SpawnResult* out, int32_t flag) {
    const uint64_t own = tuningRecord != nullptr ? tuningRecord->tickProfileKey : 0;
    BindSlotRecords(out, this, own != 0 ? own : kDefaultTickProfileKey, flag);
}

void Character::CopyStateRecordsOut(const SpawnParameterSet* /*source*/, StateExportRecord* target,
                                    int32_t /*a*/) {
    if (target == nullptr) return;
    target->entityId = id;
    target->name = nameHash;
}
