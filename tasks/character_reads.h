#pragma once

// What the item action task reads of a character beyond its class's own operations.

class Character;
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
