#pragma once

// The part of a character's definition record that the core accessors and gates read.

#include <cstdint>

struct CharacterDefinition {
    uint64_t key;
    uint8_t flagBytes[8];  // bytes 3 and 4 are read by the team rule and the feature test
    uint8_t auxOption;
    uint8_t debugEvents;  // a developer event for each stimulus the character perceives
    uint32_t secondFlagWord;  // non-zero: the item action may go on without a fresh record
};
