#pragma once

// What the tasks read of a character beyond its class's own operations.

#include <cstdint>

class Character;
class InventoryItem;
struct BehaviourStateRecord;
struct HandleRecord;
struct SituationRecord;

// The trigger object the character holds (its handle record), or null.
HandleRecord* GetHandleRecord(const Character* character);
// Whether it sits in a containing object in state 0 that the engine reports ready; this engine
// has no containing objects.
bool SitsInReadyContainer(const Character* character);
// The character's situation record, or null.
const SituationRecord* SituationRecordOf(const Character* character);
// The object the character targets now, or null.
const void* CurrentTargetOf(const Character* character);
// The item the character fights with, or null.
void* WeaponItemOf(const Character* character);
// The character's option status (an index of the statuses the situation counts).
int32_t OptionStatusOf(const Character* character);
// The inventory's item that is ready for use (item state 8), or null.
InventoryItem* ReadyItemOf(const Character* character);
