#pragma once

// The channel set attached to a character: the animation channels it drives, each with the
// byte its rig gave it, and a flag word.

#include <cstdint>

#include "engine/world/entity.h"

struct ChannelSet {
    static constexpr int32_t kCapacity = 15;
    static constexpr uint32_t kFlagBit1 = 0x02;
    struct Entry {
        int32_t index;
        uint8_t byte;
        uint8_t zeros[3];
        uint64_t words[2];
    };

    EntityHandle owner;
    Entry entries[kCapacity];
    int32_t count;
    uint32_t flags;

    // Zero-filled from the current heap and bound to the owner, or null.
    static ChannelSet* Create(const WorldEntity* owner);
    static void Release(ChannelSet* set);
    // Takes {index, byte, zeros}; false when full.
    static bool Add(ChannelSet* set, int32_t index, uint8_t byte);
};
