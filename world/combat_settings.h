#pragma once

// The global combat settings service: the distance bands of each character's current combat
// record and the attack-slot request of the combat selector's attack step.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/location_ref.h"

class Character;

// {count, low, high}: a band of distances to the target.
struct CombatRange {
    uint32_t count = 0;
    float low = 0.0f;
    float high = 0.0f;
};

// Mode 1 keeps the fixed band, mode 2 the first band, mode 3 the second.
struct CombatRecord {
    int32_t mode = 1;
    CombatRange rangeA;
    CombatRange rangeB;
};

class CombatSettings {
public:
    static constexpr float kFixedLow = 2.0f;

    static CombatSettings* Get();

    // Hands out no slot: every request is refused and nothing is written.
    static bool RequestAttackSlot(CombatSettings* service, const EntityHandle& character,
                                  LocationRef* location, int32_t* index);
    // Zeros when the character has no combat record.
    static CombatRange* GetCombatRangeA(CombatSettings* service, CombatRange* out,
                                        const Character* character);
    static CombatRange* GetCombatRangeB(CombatSettings* service, CombatRange* out,
                                        const Character* character);
    // The band the record's mode chooses; {3, kFixedLow} for mode 1 and without a record.
    static CombatRange* GetSelectedCombatRange(CombatSettings* service, CombatRange* out,
                                               const Character* character);

    uint32_t refusedSlotRequests = 0;
};
