#pragma once

// The spawn flag byte of a character's base part, into which a spawn copies the five-byte
// event-flag definition of its tick profile. Bits 6 and 7 belong to others and are never
// touched here.

#include <cstdint>

struct EventFlagDefinition;  // navigation/tick_profiles.h

namespace SpawnFlags {

constexpr uint8_t kFromDefinition = 0x02;  // bit 1: a definition was copied in
constexpr uint8_t kDefault = 0x20;         // bit 5

void Clear(uint8_t* flags);
// Bits 0..4 cleared, bit 5 set.
void SetDefault(uint8_t* flags);
// Bit 0 := d0, bit 2 := d2, bit 3 := d4, bit 4 := d3 (bit 0 of each), bits 1 and 5 set. No
// definition changes nothing.
void CopyFrom(uint8_t* flags, const EventFlagDefinition* definition);

}  // namespace SpawnFlags

// A 64-bit value with a flag byte; a character starts with {0, 1}.
struct FlaggedWord {
    uint64_t value;
    uint8_t flag;

    static FlaggedWord* Init(FlaggedWord* record);
};
