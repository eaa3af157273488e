#pragma once

// The keyed tracks of a clip: per named point, the point's transform at each key of the clip,
// filed beside the clip under its key. Warping props read a clip key by key and sample its
// named points between keys.

#include <cstdint>

#include "engine/animation/anim_clip.h"
#include "engine/world/transform.h"

// One point's keys, first to last; the caller keeps the key array alive while filed.
struct AnimKeyTrack {
    uint64_t name = 0;
    uint16_t keyCount = 0;
    const Transform* keys = nullptr;

    // out := key k; false (out kept) without a track or for a key outside it.
    static bool ReadKey(const AnimKeyTrack* track, int32_t key, Transform* out);
};

// The keyed tracks of one clip.
struct ClipKeyTrackSet {
    uint64_t clipKey = 0;
    const AnimKeyTrack* tracks = nullptr;
    int32_t count = 0;
};

namespace ClipKeyTracks {
// Files the set under its clip key (a later set of the same key replaces it); the caller keeps it
// alive while filed.
void File(const ClipKeyTrackSet* set);
void Remove(uint64_t clipKey);
void Reset();
// The clip's track of the point, or null (also without a clip or a filed set).
const AnimKeyTrack* FindTrack(const AnimClip* clip, uint64_t name);
// out := the point at normalised time `time` (clamped to [0, 1]): keys on either side of
// time x (key count - 1), blended (rotation by Slerp). False, out kept, without a clip, the
// track or a key.
bool SampleNamedPoint(const AnimClip* clip, uint64_t name, float time, Transform* out);
}  // namespace ClipKeyTracks
