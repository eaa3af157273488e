#pragma once

// What a restored character (the entity a stored character is played by again, type
// 0x260eec394471560d) keeps for the character slots. The entity class holds the state; the
// slots reach it through the lookup that class registers.

#include <cstdint>

#include "options/restore_request.h"

class WorldEntity;

struct RestoredCharacterState {
    uint8_t slotStored;  // its slot holds it
    int32_t storedPriority;
    uint8_t restoredValueFlag;
    uint64_t restoredNameValue;
    uint8_t extraBlock[32];  // its first 8 bytes are the stored extra value
    uint32_t restoredTypeValue;
    uint8_t storeFlag;  // while set, storing all characters refreshes or adds its slot
    // Its spawn record: the request it was restored from (spawnKind 3), or none (0).
    int32_t spawnKind;
    RestoreRequest spawnRecord;

    // Takes the values the request restores: the spawn word, the body's flag A, effective name,
    // type value and extra value, and the request itself as the spawn record.
    static void TakeRequest(RestoredCharacterState* state, const RestoreRequest* request);
};

namespace RestoredCharacter {

constexpr uint64_t kTypeHash = 0x260eec394471560d;

using StateLookup = RestoredCharacterState* (*)(WorldEntity* entity);
// The entity class hands over its lookup once at start-up (tests may hand their own).
void SetStateLookup(StateLookup lookup);
// The state of a restored character; null for null, for another type or before a lookup is set.
RestoredCharacterState* StateOf(WorldEntity* entity);
bool IsRestored(const WorldEntity* entity);

}  // namespace RestoredCharacter
