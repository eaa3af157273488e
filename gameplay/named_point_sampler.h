#pragma once

// The world's point sampler: it holds its provider table through a small holder, queues the
// entities whose sample sets are due and counts the entities it has sampled and handed over.

#include <cstdint>

#include "engine/world/entity.h"

struct PointSamplerHolder {
    const void* table;
};

struct NamedPointSampler {
    static constexpr int32_t kHolderTag = 94;
    static constexpr int32_t kQueueCapacity = 20;

    // An empty sampler: no holder, an empty queue, counters at zero.
    static void Construct(NamedPointSampler* member);
    // Allocates the 8-byte holder of the static provider table (heap tag 94) and clears the
    // counters; false when the allocation fails (the sampler then has no holder).
    static bool Init(NamedPointSampler* member);
    // Clears the counters and the queue; the holder stays.
    static void Reset(NamedPointSampler* member);
    // Frees the holder.
    static void Release(NamedPointSampler* member);
    // Queues an entity for sampling; false for an empty handle or a full queue.
    static bool Queue(NamedPointSampler* member, const EntityHandle& handle);
    // One step: the next queued entity that still exists becomes the current one (stale
    // entries are dropped); false, with no current entity, when none is left.
    static bool Step(NamedPointSampler* member);

    int32_t count;  // queued entities
    EntityHandle queue[kQueueCapacity];
    EntityHandle current;
    PointSamplerHolder* holder;
    int32_t sampledCount;
    int32_t handedOverCount;
};

// The provider table the holder points at.
const void* GetPointSamplerTable();
