/*
 * Tracks hits as a bare count and cues as a small unordered list without duplicates, which PlayCue
 * ensures by looking before it adds.
 */
#include "engine/effects/end_hit_object.h"

void EndHitObject::EndHits(EndHitObject* object, const void* filter) {
    if (filter == nullptr) object->activeHits = 0;
}

bool EndHitObject::PlayCue(EndHitObject* object, uint64_t cue) {
    if (IsCuePlaying(object, cue) || object->cueCount == kMaxCues) return false;
    object->cues[object->cueCount++] = cue;
    return true;
}

void EndHitObject::ReleaseCue(EndHitObject* object, uint64_t cue) {
    for (int32_t i = 0; i < object->cueCount; ++i) {
        if (object->cues[i] != cue) continue;
        // The last cue fills the gap, so order is not kept: releasing the first of A, B, C leaves
        // C, B.
        object->cues[i] = object->cues[--object->cueCount];
        object->cues[object->cueCount] = 0;
        return;
    }
}

bool EndHitObject::IsCuePlaying(const EndHitObject* object, uint64_t cue) {
    for (int32_t i = 0; i < object->cueCount; ++i) {
        if (object->cues[i] == cue) return true;
    }
    return false;
}
