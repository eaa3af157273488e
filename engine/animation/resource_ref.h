#pragma once

// A component's reference to an animation resource by its key, as components keep them for
// their clips: the current, first, reserved and requested words, then the handle part the
// engine resolves (the clip handle and the clip it resolved to).

#include <cstdint>

#include "engine/animation/anim_clip.h"

struct ResourceRef {
    uint64_t currentKey = 0;
    uint64_t firstKey = 0;
    uint64_t reserved = 0;
    uint64_t requestedKey = 0;
    ClipHandle handle;
    const AnimClip* resource = nullptr;

    // Empties the reference: every word 0 and no resource.
    static void Reset(ResourceRef* ref);
    // Makes the reference ask for `key`: a reference that names another key is emptied first.
    static void Set(ResourceRef* ref, uint64_t key);
};
