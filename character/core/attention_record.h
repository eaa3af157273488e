#pragma once

// What a character attends to for one kind of mark: how strongly and how far. Every record a
// character builds uses the identity transform and one channel.

#include <cstdint>

#include "engine/world/transform.h"

struct AttentionRecord {
    static constexpr uint64_t kMarkA = 0xf87f5f26c5ae955c;
    static constexpr uint64_t kMarkB = 0xe204acd1148f43c2;
    static constexpr uint64_t kPlain = 0x1ef2d34570fda3fc;
    static constexpr uint64_t kChannel = 0x3dd7943258a6a102;

    Transform transform;
    uint8_t flagA;
    uint64_t markKind;
    float weight;
    uint64_t channel;
    float range;
    float value;
    uint8_t flagB;
};
