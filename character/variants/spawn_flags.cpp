/*
 * Rewrites the six owned bits of a spawn flag byte, to the default or from a definition, and
 * starts a flagged word.
 */
#include "character/variants/spawn_flags.h"

#include "navigation/tick_profiles.h"

namespace {

constexpr uint8_t kOwnedBits = 0x3f;  // bits 0..5; 6 and 7 are kept

uint8_t Bit(uint8_t value, int32_t position) {
    return static_cast<uint8_t>((value & 1u) << position);
}

}  // namespace

namespace SpawnFlags {

void Clear(uint8_t* flags) {
    *flags = 0;
}

void SetDefault(uint8_t* flags) {
    *flags = static_cast<uint8_t>((*flags & ~kOwnedBits) | kDefault);
}

void CopyFrom(uint8_t* flags, const EventFlagDefinition* definition) {
    if (definition == nullptr) return;
    const uint8_t* d = definition->d;
    // d[1] is not read, and d[3] and d[4] cross over: {1, 0, 0, 1, 1} gives 0x3b, so a flag byte
    // of 0xc0 becomes 0xfb.
    const uint8_t copied = static_cast<uint8_t>(Bit(d[0], 0) | kFromDefinition | Bit(d[2], 2) | Bit(d[4], 3) |
                                                Bit(d[3], 4) | kDefault);
    *flags = static_cast<uint8_t>((*flags & ~kOwnedBits) | copied);
}

}  // namespace SpawnFlags

FlaggedWord* FlaggedWord::Init(FlaggedWord* record) {
    record->value = 0;
    record->flag = 1;
    return record;
}
