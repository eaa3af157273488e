/*
 * Answers two lookups for a character: its placement record, found by stored index, and the
 * location of its probe position.
 */
#include "character/class/character.h"
#include "engine/world/placement_table.h"

const PlacementRecord* Character::GetIndexedRecord(const Character* character) {
    return PlacementTable::GetRecord(character->indexedRecordIndex);
}

LocationRef* Character::GetProbeLocation(LocationRef* out) const {
    Vec4 probe;
    GetProbePosition(&probe);
    *out = LocationRef::FromPoint(probe);
    return out;
}
