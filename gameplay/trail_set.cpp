/*
 * Copies the pending trail arguments into the current ones each frame, draws the entries, and
 * zeroes point counts for owners that still resolve.
 */
#include "gameplay/trail_set.h"

#include <algorithm>

#include "engine/render/debug_draw.h"

void TrailSet::FrameStep(TrailSet* set) {
    set->lock.LockShared();
    TrailArguments pending = set->pending;
    set->lock.UnlockShared();
    set->current = pending;
    set->stampedCount = 0;
}

void TrailSet::DebugDraw(TrailSet* set) {
    set->lock.LockShared();
    // Holding the count to 0 to 64 keeps the loop inside entries even if entryCount is out of
    // range.
    const int32_t count = std::clamp(set->entryCount, 0, kEntryCapacity);
    for (int32_t i = 0; i < count; ++i)
        ::DebugDraw::Line(set->entries[i].from, set->entries[i].to, set->current.colour);
    set->lock.UnlockShared();
}

void Trails::ResetAll(Trails* trails) {
    for (int32_t i = 0; i < kOwnerCount; ++i) {
        if (trails->owners[i].Resolve() != nullptr) trails->pointCounts[i] = 0;
    }
}

TrailSet* GetTrailSet() {
    static TrailSet set{};
    return &set;
}

Trails* GetTrails() {
    static Trails trails{};
    return &trails;
}
