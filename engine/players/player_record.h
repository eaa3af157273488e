#pragma once

// The attached state of the distinguished character: where others look when they look at it,
// and the script-visible id of the character it stands for.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class PlayerRecord : public AttachedState {
public:
    PlayerRecord();
    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
    // The record when the state is one, else null.
    static const PlayerRecord* Cast(const AttachedState* state);

    Vec4 focusPoints[2];
    uint64_t entityId = 0;
    // The player's two loot options: the first lets a tier pick drop its lowest amount, the
    // second turns any valid loot down.
    uint8_t lootOptions[2] = {};
};
