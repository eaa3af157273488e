#pragma once

// The 1,456-byte description a replacement character is spawned from: its source, what the
// retiring character could take and carried, and where it stood.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct TargetEvalRecord {
    EntityHandle source;
    Transform transform;
    Vec4 heldPosition;
    uint64_t stateData;
    uint64_t attachedValue;
    uint64_t bindingValue;
    int32_t engineValues[3];  // the engine's values 4, 5 and 6 of the source
    uint8_t canTakeBinding;
    uint8_t hasHeldPosition;
    uint8_t visible;
    // What the character says of itself: the selectable answer, its kind and class, its linked
    // engine object's value (0 without one), its instance words, type code, the set byte, team.
    uint8_t selectable;
    uint64_t kindId;
    uint64_t classWord;
    uint64_t linkedValue;
    int32_t instanceWords[2];
    int32_t typeCode;
    uint8_t set;
    uint8_t team;
    uint8_t reserved[1314];

    // Constructs the empty description: no source, identity transform, everything else zero.
    static void Init(TargetEvalRecord* record);
};
static_assert(sizeof(TargetEvalRecord) == 1456);
