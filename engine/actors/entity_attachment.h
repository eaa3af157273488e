#pragma once

// An engine attachment: an 80-byte record bound to its owner under a key. The owner keeps it
// and releases it with itself.

#include <cstdint>

#include "engine/world/entity.h"

struct EntityAttachment {
    uint64_t key;
    EntityHandle owner;
    uint8_t data[56];

    // A zero-filled attachment from the current heap, or null when memory ran out.
    static EntityAttachment* Create();
    static void Release(EntityAttachment* attachment);
    static void Bind(EntityAttachment* attachment, const WorldEntity* owner, uint64_t key);
};
static_assert(sizeof(EntityAttachment) == 80);
