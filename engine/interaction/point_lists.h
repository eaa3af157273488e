#pragma once

// The interaction system's point lists: for each owner (a character's registry entry) up to 83
// numbered lists of interaction point ids, filed by whoever places the points and looked up by
// the world when a character asks to use one.

#include <cstdint>

struct InteractionPointList {
    static constexpr int32_t kCapacity = 8;
    static constexpr int32_t kListCount = 83;

    const void* owner;
    int32_t index;
    int32_t count;
    uint16_t points[kCapacity];
};

namespace InteractionPointLists {
// Files (or refiles) the list `index` of `owner`; at most kCapacity points are kept. False for
// an index outside 0..82 or when the system holds as many lists as it can.
bool File(const void* owner, int32_t index, const uint16_t* points, int32_t count);
// The list, or null when none is filed. The record stays valid until the next File or Reset.
const InteractionPointList* Find(const void* owner, int32_t index);
void Reset();
}  // namespace InteractionPointLists
