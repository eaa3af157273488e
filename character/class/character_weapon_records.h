#pragma once

#include <cstdint>

// A character's weapon record: the distances its weapon reaches.
struct CharacterWeaponRecord {
    float range = -1.0f;       // at or below 0: any distance
    float closeRange = -1.0f;  // below 0: no close-range limit
};
// The weapon definition the data-record registry's second table holds under a character's
// weapon key; its fourth word is the key a link motion reset takes.
struct CharacterWeaponDefinition {
    uint64_t words[4];
};
