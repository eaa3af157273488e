#pragma once

// Animation clips as movers ask about them: a clip's duration and where a character must
// stand for the clip to end on a given transform. Clips are filed by key in one library that
// every animation component reads; a clip handle resolves while its clip is filed.

#include <cstdint>

#include "engine/world/transform.h"

struct AnimClip {
    uint64_t key = 0;
    float duration = 0.0f;  // seconds at play rate 1
    // Where the clip starts, in the frame of where it ends; kept only when hasStart is set.
    Transform startOffset;
    uint8_t hasStart = 0;

    static float GetDuration(const AnimClip* clip) { return clip->duration; }
    // out := the start relative to the end transform's frame; false when the clip has none.
    // The rig, play rate, variant and flag choose among a clip's variants, which the
    // library's clips do not have.
    static bool ComputeStartTransform(uint32_t rigId, const AnimClip* clip, float playRate, const Transform* end,
                                      uint64_t variantKey, Transform* out, bool flag);
};

// A component's reference to a clip by key.
struct ClipHandle {
    uint64_t key = 0;
};

namespace ResourceHandle {
// The clip the handle names while it is filed, else null.
const AnimClip* Resolve(const ClipHandle* handle);
}  // namespace ResourceHandle

namespace AnimClips {
// Files the clip under its key (the caller keeps it alive while filed).
void File(const AnimClip* clip);
void Remove(uint64_t key);
void Reset();
}  // namespace AnimClips
