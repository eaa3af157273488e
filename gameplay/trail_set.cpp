#include "gameplay/trail_set.h"

void TrailSet::FrameStep(TrailSet* set) {
    set->lock.LockShared();
    TrailArguments pending = set->pending;
    set->lock.UnlockShared();
    set->current = pending;
    set->stampedCount = 0;
}

void Trails::ResetAll(Trails* trails) {
    for (int32_t i = 0; i < kOwnerCount; ++i) {
        if (trails->owners[i].Resolve() != nullptr) trails->pointCounts[i] = 0;
    }
}

Trails* GetTrails() {
    static Trails trails{};
    return &trails;
}
