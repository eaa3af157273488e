/*
 * Decides whether a record can be used, from its handle, its active flag and its linked character.
 */
#include "gameplay/handle_record.h"

#include "character/character_fwd.h"

bool HandleRecord::IsAvailable(const HandleRecord* record) {
    if (record->handle.Resolve() == nullptr || record->targetActive == 0) return false;
    const Character* linked = CastToCharacter(record->linked.Resolve());
    // With no linked character, nothing can veto.
    return linked == nullptr || !IsCharacterVetoedByLink(linked);
}
