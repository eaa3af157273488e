#pragma once

// What the character's own parts read and count of their owner beyond the slim header: its
// spawn stamp, tuning record, state counts, named points and nearby allies.

#include <cstdint>

#include "engine/core/game_time.h"

class Character;
struct TuningRecord;
struct Vec4;

// When the character was spawned.
GameTime SpawnStampOf(const Character* character);
// The character's tuning record, or null while it has none.
const TuningRecord* TuningRecordOf(const Character* character);

// The state bookkeeping its state handlers keep: when it entered its state, how often it
// entered one and how many steps it took in them.
void SetStateEnteredAtOf(Character* character, GameTime at);
void CountStateEntryOf(Character* character);
void CountStateStepOf(Character* character);

// out := the character's named point `name`; whether it has one (out unchanged without).
bool CharacterNamedPointOf(const Character* character, uint64_t name, Vec4* out);

// Writes at most `max` of the character's nearby allies (0 without its cache); how many.
uint32_t NearbyAlliesOf(Character* character, int32_t max, Character** out);
// How many steps the character's ticker took, and when it last scanned for nearby objects.
uint64_t TickerStepsOf(const Character* character);
GameTime NearbyScanStampOf(const Character* character);
// The frame of the character's last refresh of its facts (-1 before the first).
GameTime FactFrameOf(const Character* character);
