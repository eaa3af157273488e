#pragma once

// Point trails: the trail set takes the trail arguments that game code leaves pending and
// applies them once per frame; the trails of up to 64 owners are reset together.

#include <cstdint>

#include "engine/entity.h"
#include "engine/sync.h"

struct TrailArguments {
    float width;
    float lifetime;
    uint32_t colour;
};

struct TrailSet {
    // The tail step of the world update job: takes the pending arguments under the set's
    // lock (shared) and clears the stamped counter.
    static void FrameStep(TrailSet* set);

    RwLock lock;
    TrailArguments pending;
    TrailArguments current;
    int32_t stampedCount;
};

struct Trails {
    static constexpr int32_t kOwnerCount = 64;

    // Resets the trail of every owner whose entity still resolves; stale owners keep theirs.
    static void ResetAll(Trails* trails);

    EntityHandle owners[kOwnerCount];
    int32_t pointCounts[kOwnerCount];
};

// The trails of the world's owners.
Trails* GetTrails();
