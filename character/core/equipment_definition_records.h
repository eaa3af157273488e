#pragma once

// The piece definitions of the start-up data: what a hit does to each kind of equipment piece
// (its category, the effects it plays, how far from the hit it may be and when it may come
// off). They make the table the hit responses look pieces up in, registered under its name.

#include <cstdint>

class PropertyTree;

namespace EquipmentDefinitionRecords {

// Reads one `pieceDefinitions` record: `category` (a key), the effects `hitEffect`,
// `hitAttachedEffect`, `detachEffect` and `detachAttachedEffect` (keys, none by default),
// `maxDistance` (metres within 1000, negative for any distance; -1 by default) and the flags
// `notForImpacts` and `lowLevelOnly` (false by default). False, with the reason, for a record
// that cannot be used; the table is left as it was then.
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
// Unregisters the table and forgets every definition.
void Reset();

}  // namespace EquipmentDefinitionRecords
