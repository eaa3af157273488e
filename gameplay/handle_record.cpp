#include "gameplay/handle_record.h"

#include "character/class/character.h"

bool HandleRecord::IsAvailable(const HandleRecord* record) {
    if (record->handle.Resolve() == nullptr || record->targetActive == 0) return false;
    const Character* linked = Character::Cast(record->linked.Resolve());
    return linked == nullptr || !linked->IsVetoedByLink();
}
