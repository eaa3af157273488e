/*
 * Plain functions that forward to a Character's fields and methods, so callers compile against a
 * forward declaration instead of the full class; each dereferences its pointer directly, so the
 * character must be non-null.
 */
#include "character/core/character_reads.h"

#include "character/class/character.h"

GameTime SpawnStampOf(const Character* character) {
    return character->spawnStamp;
}

const TuningRecord* TuningRecordOf(const Character* character) {
    return character->tuningRecord;
}

// Stores only the time; the entry count is raised separately, by CountStateEntryOf.
void SetStateEnteredAtOf(Character* character, GameTime at) {
    character->stateEnteredAt = at;
}

void CountStateEntryOf(Character* character) {
    ++character->stateEntries;
}

void CountStateStepOf(Character* character) {
    ++character->stateSteps;
}

bool CharacterNamedPointOf(const Character* character, uint64_t name, Vec4* out) {
    return character->GetNamedPoint(name, out);
}

// The caller's array needs room for max pointers.
uint32_t NearbyAlliesOf(Character* character, int32_t max, Character** out) {
    return character->GetNearbyAllies(max, out);
}

uint64_t TickerStepsOf(const Character* character) {
    return character->ticker.steps;
}

GameTime NearbyScanStampOf(const Character* character) {
    return character->nearbyScanStamp;
}

GameTime FactFrameOf(const Character* character) {
    return character->factFrame;
}
