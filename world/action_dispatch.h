#pragma once

// World actions requested during a frame and dispatched once at the world's phase-2 step:
// to one character chosen at random (weighted by a table of script ids) or to every
// character in distance order; and the other whole-world walks. The operations are declared
// with the manager.

#include <cstdint>

#include "world/world_entity_manager.h"

// The engine's registry of weight tables: sorted keys with a parallel array of tables.
constexpr uint64_t kWeightTableRegistryKey = 0xf9fcb10c35ede4e2;

struct WeightEntry {
    uint64_t scriptId;
    float weight;
};

struct WeightTable {
    int32_t count;
    const WeightEntry* entries;
};

struct WeightTableRegistry {
    int32_t count;
    const uint64_t* keys;  // ascending
    const WeightTable* const* tables;
};

// Broadcast actions that go out nearest first (bits 4 to 7 and 10 to 15).
constexpr uint32_t kDistanceOrderedActions = 0xfcf0;
// Sent to every character by WorldEntityManager::SendMessageToAllExcept.
constexpr uint64_t kWorldResetMessage = 0x9df212d89cab196d;

// Seconds a team relation must rest before IsRelationDelayOver answers true.
extern float RelationDelaySeconds;
// Seconds in one tick of the 32.32 clock.
constexpr float kSecondsPerTick = 1.0f / 4294967296.0f;
