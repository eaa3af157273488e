#pragma once

// The record message 0x55359e1822896248 applies to a character: a key that names a record of
// the record registry, its kind, a byte the character keeps, a code for the equipment, a spawn
// flag and two values. Message 0x0663375e248663be builds two of them for the character itself.

#include <cstdint>

struct MessagePayloadRecord {
    static constexpr float kDefaultValue = 1.0f;
    static constexpr uint8_t kSpawnFlag = 0x40;

    uint64_t key;
    int32_t kind;
    uint8_t recordByte;
    int32_t code;
    uint8_t flags;  // kSpawnFlag
    float valueA;
    float valueB;
};
