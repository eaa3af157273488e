#pragma once

// The entries one query layer of an interaction kind takes: layer 7 what the character's
// state object keeps (four points and their flags), layer 8 the distinguished character;
// the other layers bring no entries of their own.

#include <cstdint>

#include "engine/world/transform.h"

// The part of a character's state object that layer 7 reads.
struct InteractionLayerState {
    Vec4 points[4];
    uint8_t flags;  // 0: the object keeps no points
};

struct InteractionLayerEntry {
    Vec4 position;
    uint32_t flags;
};

struct InteractionLayerQuery {
    static constexpr int32_t kCapacity = 16;
    static constexpr int32_t kStateLayer = 7;
    static constexpr int32_t kDistinguishedLayer = 8;

    InteractionLayerEntry entries[kCapacity];
    int32_t count;

    // Fills `out` (at most `capacity` entries) for the layer; the entry count.
    static int32_t Fill(InteractionLayerQuery* query, int32_t layer, const InteractionLayerState* state,
                        InteractionLayerEntry* out, int32_t capacity);
};
