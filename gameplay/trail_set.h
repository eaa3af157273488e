#pragma once

// Point trails: the trail set takes the trail arguments that game code leaves pending and
// applies them once per frame; the trails of up to 64 owners are reset together.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct TrailArguments {
    float width;
    float lifetime;
    uint32_t colour;
};

// One segment of a trail.
struct TrailEntry {
    Vec4 from;
    Vec4 to;
};

struct TrailSet {
    static constexpr int32_t kEntryCapacity = 64;

    // The tail step of the world update job: takes the pending arguments under the set's
    // lock (shared) and clears the stamped counter.
    static void FrameStep(TrailSet* set);
    // The developer view of the set: each entry drawn as a line in the current colour.
    static void DebugDraw(TrailSet* set);

    RwLock lock;
    TrailArguments pending;
    TrailArguments current;
    int32_t stampedCount;
    int32_t entryCount;
    TrailEntry entries[kEntryCapacity];
};

struct Trails {
    static constexpr int32_t kOwnerCount = 64;

    // Resets the trail of every owner whose entity still resolves; stale owners keep theirs.
    static void ResetAll(Trails* trails);

    EntityHandle owners[kOwnerCount];
    int32_t pointCounts[kOwnerCount];
};

// The game's trail set.
TrailSet* GetTrailSet();

// The trails of the world's owners.
Trails* GetTrails();
